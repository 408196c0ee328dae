// The in-memory platform the tests link instead of the terminal: a display
// of cells, a scripted keyboard, scripted standard input and captured
// standard output.  Tests set it up with memory_reset() and read it back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velq::platform {

// process_exit() throws this instead of ending the test program.
struct ProcessExit {
    int status;
};

struct MemoryCell {
    std::uint8_t code = ' ';
    std::uint8_t attr = 0x07;
};

// A pause marker in the key script: keyboard_key_waiting() answers false
// once when it reaches one (as if the typist stopped for a moment), and
// keyboard_discard_typeahead() throws away the keys up to it.
inline constexpr KeyPress kKeyPause{KeyName::Dropped, 0xFF};

// Where the console's cursor stood, and how it looked, when the program
// waited for a key.
struct KeyWait {
    int row;
    int col;
    CursorShape shape;
};

struct MemoryPlatform {
    int width = 80;
    int height = 25;
    std::vector<MemoryCell> cells;  // row-major, width * height
    int cursor_row = 1;             // the console's cursor
    int cursor_col = 1;
    CursorShape cursor_shape = CursorShape::Hidden;
    bool stdin_console = false;
    bool stdout_console = false;
    std::deque<KeyPress> keys;      // the scripted keyboard
    std::string stdin_bytes;        // scripted standard input
    std::size_t stdin_pos = 0;
    std::string stdout_bytes;       // everything written to standard output
    std::vector<std::string> environment;  // entries as NAME=value
    int bells = 0;                  // BEL codes that reached the console
    int restores = 0;               // display_restore() calls
    int discards = 0;               // keyboard_discard_typeahead() calls
    int display_writes = 0;         // display_write() and display_fill() calls
    int scrolls = 0;                // display_scroll_up() calls
    int bad_calls = 0;              // display calls outside the screen (ignored)
    std::vector<KeyWait> waits;     // one for each keyboard_read()

    MemoryCell& cell(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * width + (col - 1))]; }
    // The text of one row, trailing blanks kept.
    std::string row_text(int row) const;
};

extern MemoryPlatform memory;

// Blank display of this size, no keys, no input, nothing written.
void memory_reset(int width = 80, int height = 25);

// Queues the bytes of text as typed characters.
void memory_type(const std::string& text);

}  // namespace velq::platform
