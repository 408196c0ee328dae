// The screen as cells, shared by every platform: the program's picture of
// the display (a code of the PC character set and an attribute per cell),
// the console's cursor, and the rules that change them.  Each platform keeps
// one of these records and sends what changed its own way (the terminal
// diffs it against what it has shown, the Win32 console paints the changed
// cells, the web page and the tests just read the cells).
//
// Rows and columns are counted from 1, as in platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velq::platform {

struct ScreenCell {
    std::uint8_t code = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const ScreenCell&) const = default;
};
inline constexpr ScreenCell kBlankCell{' ', 0x07};

struct CellScreen {
    int width = 80;
    int height = 25;
    std::vector<ScreenCell> cells;  // row-major, width * height
    int cursor_row = 1;             // the console's cursor
    int cursor_col = 1;

    ScreenCell& at(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * width + (col - 1))]; }
    const ScreenCell& at(int row, int col) const {
        return cells[static_cast<std::size_t>((row - 1) * width + (col - 1))];
    }
};

// Makes the screen width x height blank cells; the cursor is left as it is.
void cell_screen_open(CellScreen& screen, int width, int height);

// The columns first..last of one row that a write or fill changed; none
// when first > last (the call lay wholly off the screen).
struct CellSpan {
    int first = 1;
    int last = 0;
    bool empty() const { return first > last; }
};

// Writes count cells of row from col on, all with attribute attr; the part
// off the screen is dropped.
CellSpan cell_screen_write(CellScreen& screen, int row, int col, const std::uint8_t* codes, int count,
                           std::uint8_t attr);
// The same with one code for every cell.
CellSpan cell_screen_fill(CellScreen& screen, int row, int col, int count, std::uint8_t code, std::uint8_t attr);

// Cuts rows top..bottom to the screen; false when nothing of them is left.
bool cell_screen_clip_rows(const CellScreen& screen, int& top, int& bottom);

// Moves rows top+1..bottom up by one; row bottom becomes blank with attr.
// The rows must be on the screen, top <= bottom.
void cell_screen_scroll_up(CellScreen& screen, int top, int bottom, std::uint8_t attr);

// One byte of teletype output at the console's cursor: BEL rings, BS goes
// left (not past column 1), CR goes to column 1, LF goes down a row; every
// other code is a glyph with attribute 07h, after which the cursor moves
// right and wraps at the last column.  Going down from the bottom row
// scrolls the whole screen, which is left to the caller (step.scroll), so
// that it can send the scroll along with the cells.
struct TeletypeStep {
    bool bell = false;   // sound the bell
    bool glyph = false;  // a glyph was put at (row, col)
    int row = 0;
    int col = 0;
    bool scroll = false;  // now scroll rows 1..height up, the new row blank with 07h
};
TeletypeStep cell_screen_teletype_step(CellScreen& screen, std::uint8_t code);

}  // namespace velq::platform
