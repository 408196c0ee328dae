// The few Win32 console functions the Windows platform uses, behind plain
// records and free functions.  The console logic (display.cpp,
// keyboard.cpp) is written against these only, so it builds anywhere: on
// Windows console_win32.cpp implements them on the real console, and the
// Linux tests link a small fake console instead.
//
// Coordinates are those of the screen buffer (0-based, x across, y down),
// and the numeric values of attributes, key codes and modifier bits are the
// Win32 ones, so the records convert one to one.
#pragma once

#include <cstdint>

namespace velq::platform::windows {

// CHAR_INFO: a UTF-16 character and its attribute.
struct ConsoleCell {
    char16_t ch = u' ';
    std::uint16_t attr = 0x07;
    bool operator==(const ConsoleCell&) const = default;
};

// SMALL_RECT: both corners inclusive.
struct ConsoleRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// CONSOLE_SCREEN_BUFFER_INFO, the parts we use.
struct ConsoleScreenInfo {
    int buffer_width = 0;
    int buffer_height = 0;
    ConsoleRect window;  // the visible part of the buffer
    int cursor_x = 0;
    int cursor_y = 0;
    std::uint16_t attributes = 0x07;
};

// CONSOLE_CURSOR_INFO: size in percent of the cell (1..100), visibility.
struct ConsoleCursorInfo {
    int size = 25;
    bool visible = true;
};

// KEY_EVENT_RECORD.
struct KeyEvent {
    bool key_down = true;
    std::uint16_t repeat = 1;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    char16_t ch = 0;
    std::uint32_t control_keys = 0;
};

// One INPUT_RECORD: a key event, a change of the buffer's size, or one of
// the others (mouse, focus, menu), which the keyboard skips.
enum class InputKind : std::uint8_t { Key, Resize, Other };
struct InputEvent {
    InputKind kind = InputKind::Other;
    KeyEvent key;
};

// ---- the display (the console's screen buffer; all no-ops without one)

bool console_screen_info(ConsoleScreenInfo& info);
// WriteConsoleOutputW: count cells of one row from (x, y) on.
void console_write_cells(int x, int y, const ConsoleCell* cells, int count);
// ScrollConsoleScreenBufferW: moves the rectangle so that its top-left
// corner lands on (dest_x, dest_y); nothing outside clip changes, and the
// part of the rectangle left uncovered is filled with fill.
void console_scroll(const ConsoleRect& rect, const ConsoleRect& clip, int dest_x, int dest_y, ConsoleCell fill);
void console_set_cursor_position(int x, int y);
bool console_cursor_info(ConsoleCursorInfo& info);
void console_set_cursor_info(const ConsoleCursorInfo& info);
// SetConsoleTextAttribute: what the console's own text output uses.
void console_set_text_attribute(std::uint16_t attr);
// Sounds the bell (BEL through the console's processed output).
void console_bell();

// ---- the keyboard (the console's input buffer)

// PeekConsoleInputW / ReadConsoleInputW for one record.  peek answers
// false when the buffer is empty; read waits for a record and answers
// false only when the console is gone.
bool console_peek_input(InputEvent& event);
bool console_read_input(InputEvent& event);
// FlushConsoleInputBuffer.
void console_flush_input();

}  // namespace velq::platform::windows
