// Placeholder until the text screen lands.
#include "console/output/text_screen.h"
namespace velq {
TextScreen text_screen;
void screen_open(bool) {}
void clear_screen() {}
void set_key_line(bool) {}
void print_text(std::string_view, Ending) {}
void print_number(Single, Ending) {}
void write_text(std::string_view) {}
void put_char(std::uint8_t) {}
void screen_put_char(std::uint8_t) {}
void end_input_line() {}
void beep() {}
void get_cursor(int& r, int& c) { r = c = 1; }
void set_cursor(int, int) {}
void show_cursor(platform::CursorShape) {}
void hide_cursor() {}
}  // namespace velq
