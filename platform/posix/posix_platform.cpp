// Placeholder until this platform lands.
#include <cstdlib>
#include "platform/platform.h"
namespace velq::platform {
void system_open() {}
bool stdin_is_console() { return false; }
bool stdout_is_console() { return false; }
void stdout_write(const std::uint8_t*, std::size_t) {}
void console_output(const std::uint8_t*, std::size_t) {}
int stdin_read_byte() { return -1; }
void pause_briefly() {}
void process_exit(int status) { std::exit(status); }
DisplaySize display_size() { return {80, 25}; }
void display_start_cursor(int& r, int& c) { r = c = 1; }
void display_write(int, int, const std::uint8_t*, int, std::uint8_t) {}
void display_fill(int, int, int, std::uint8_t, std::uint8_t) {}
void display_scroll_up(int, int, std::uint8_t) {}
void display_move_cursor(int, int) {}
void display_cursor_position(int& r, int& c) { r = c = 1; }
void display_set_cursor(CursorShape) {}
void display_flush() {}
void display_restore() {}
bool keyboard_key_waiting() { return false; }
KeyPress keyboard_read() { return {KeyName::EndOfInput, 0}; }
void keyboard_discard_typeahead() {}
}  // namespace velq::platform
