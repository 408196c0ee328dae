// A small program on the terminal platform that the real-terminal tests
// run inside a pseudo-terminal.
//   terminal_probe screen   the display operations of screen_script.cpp
//   terminal_probe wait     shows READY, waits for one key, ends
//   terminal_probe keys     shows every key it reads, one per row, until q
//   terminal_probe start    shows where the cursor was at start and the size
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/terminal/screen_script.h"

namespace {

using namespace velq::platform;

void text(int row, int col, const std::string& s) {
    display_write(row, col, reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<int>(s.size()), 0x07);
}

std::string describe(KeyPress k) {
    static const char* const names[] = {"Character", "Home",     "End",       "Left",     "Right",
                                        "Up",        "Down",     "Insert",    "Delete",   "CtrlLeft",
                                        "CtrlRight", "CtrlEnd",  "CtrlHome",  "CtrlPgDn", "CtrlBreak",
                                        "Function",  "BellOnly", "Dropped",   "EndOfInput"};
    return std::string(names[static_cast<int>(k.name)]) + " " + std::to_string(k.code);
}

}  // namespace

int main(int argc, char** argv) {
    system_open();
    const char* mode = argc > 1 ? argv[1] : "screen";
    if (std::strcmp(mode, "screen") == 0) {
        velq::terminal_test::run_screen_script();
    } else if (std::strcmp(mode, "wait") == 0) {
        const DisplaySize size = display_size();
        for (int row = 1; row <= size.height; ++row) display_fill(row, 1, size.width, ' ', 0x07);
        display_scroll_up(1, size.height - 1, 0x07);
        text(1, 1, "READY");
        display_move_cursor(2, 3);
        display_set_cursor(argc > 2 && std::strcmp(argv[2], "insert") == 0 ? CursorShape::HalfBlock : CursorShape::Underline);
        const KeyPress k = keyboard_read();
        display_set_cursor(CursorShape::Hidden);
        text(3, 1, describe(k));
        display_move_cursor(4, 1);
    } else if (std::strcmp(mode, "start") == 0) {
        int row = 0;
        int col = 0;
        display_start_cursor(row, col);
        const DisplaySize size = display_size();
        text(1, 1, "start " + std::to_string(row) + " " + std::to_string(col) + " size " + std::to_string(size.width) +
                       " " + std::to_string(size.height) + " ");
        display_move_cursor(row, col);
    } else if (std::strcmp(mode, "keys") == 0) {
        const DisplaySize size = display_size();
        for (int row = 1; row <= size.height; ++row) display_fill(row, 1, size.width, ' ', 0x07);
        text(1, 1, "KEYS");
        for (int row = 2;; ++row) {
            if (row > size.height) row = 2;
            const KeyPress k = keyboard_read();
            text(row, 1, describe(k) + "        ");
            if (k.name == KeyName::EndOfInput || (k.name == KeyName::Character && k.code == 'q')) break;
        }
        display_move_cursor(size.height, 1);
    }
    process_exit(0);
}
