// A console screen buffer and input buffer in memory, behind the console
// functions the Windows platform calls (platform/windows/console_api.h),
// with the Win32 rules for what each call changes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/windows/console_api.h"

namespace velq::platform::windows {

struct FakeConsole {
    bool present = true;
    int buffer_width = 0;
    int buffer_height = 0;
    ConsoleRect window;
    std::vector<ConsoleCell> buffer;
    int cursor_x = 0;
    int cursor_y = 0;
    ConsoleCursorInfo cursor;
    std::uint16_t text_attribute = 0x07;
    std::deque<InputEvent> input;
    int bells = 0;
    int cursor_moves = 0;
    int cursor_info_sets = 0;
    int writes_outside = 0;  // cells written outside the buffer (a fault)

    ConsoleCell& at(int x, int y) { return buffer[static_cast<std::size_t>(y * buffer_width + x)]; }
    // count characters of buffer row y from x on, as UTF-16.
    std::u16string text(int x, int y, int count);
};

extern FakeConsole fake;

// A buffer of this size filled with '.' in attribute 1Eh, so that every
// cell the platform writes stands out; the window shows the given part.
void fake_reset(int buffer_width, int buffer_height, ConsoleRect window);

}  // namespace velq::platform::windows
