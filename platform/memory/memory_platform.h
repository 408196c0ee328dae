// The in-memory platform the tests link instead of the terminal: a display
// of cells, a scripted keyboard, scripted standard input and captured
// standard output.  Tests set it up with memory_reset() and read it back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/cell_screen.h"
#include "platform/platform.h"

namespace velq::platform {

// process_exit() throws this instead of ending the test program.
struct ProcessExit {
    int status;
};

using MemoryCell = ScreenCell;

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

// The display is the shared cell screen (width, height, cells, the console's
// cursor), kept as it is: nothing is sent anywhere.
struct MemoryPlatform : CellScreen {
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

    MemoryCell& cell(int row, int col) { return at(row, col); }
    // The text of one row, trailing blanks kept.
    std::string row_text(int row) const;
};

extern MemoryPlatform memory;

// Blank display of this size, no keys, no input, nothing written.
void memory_reset(int width = 80, int height = 25);

// Queues the bytes of text as typed characters.
void memory_type(const std::string& text);

}  // namespace velq::platform
