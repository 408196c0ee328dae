// The display's state, shared by the files that make up the terminal
// display: terminal_caps.cpp (what the terminal's description offers),
// cursor_motion.cpp (moving the real cursor and sending cells),
// screen_diff.cpp (the cell copies and the flush that sends their
// differences), teletype.cpp (console output at the console's cursor),
// restore_bytes.cpp (what a signal handler writes to give the terminal
// back) and display.cpp (the functions of platform.h).  Internal to
// platform/posix.
//
// The program's screen is the shared cell screen (cell_screen.h) that
// Display extends: its cells are what we want shown; what we believe the
// terminal shows is kept in `have` (unknown cells until we have drawn
// them).  Writing cells only changes the wanted cells; a flush sends the
// differences, row by row, into one output buffer that goes out in one
// write.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell_screen.h"
#include "platform/platform.h"

namespace velq::platform::posix {

using Cell = ScreenCell;
inline constexpr Cell kBlank = kBlankCell;
inline constexpr Cell kUnknown{0, 0xFF};  // in `have`: we do not know what is shown

struct Caps {
    std::string cup, csr, ind, clear, el, rev, sgr0, civis, cnorm, bel;
    // Showing the cursor again after civis: plain DECTCEM when civis is
    // plain DECTCEM (the shape then stays as it was), cnorm otherwise.
    std::string show;
    bool show_keeps_shape = false;
    std::string shape_underline, shape_half, shape_reset;
    std::string wrap_off, wrap_on;
    bool skip_last_cell = false;  // the last cell would scroll the screen
};

// The inherited cells are the screen we want shown, of the window's size at
// start, kept for the whole run; cursor_row and cursor_col are the
// console's cursor.
struct Display : CellScreen {
    int fd = -1;
    bool addressable = false;
    bool utf8 = false;
    bool lf_returns = false;  // the tty turns LF into CR LF
    // The window's size now.  While it is smaller than the screen, it shows
    // the part of the screen from row view_top on, cut at its right edge,
    // moved so that the cursor stays in it ("clipped"); otherwise the
    // screen stands at its top left corner, as at start.
    int term_rows = 25;
    int term_cols = 80;
    int view_top = 1;
    bool clipped() const { return term_rows < height || term_cols < width; }
    Caps caps;
    std::vector<Cell> have;
    std::string out;

    // The terminal as we left it (0 / -1: not known).
    int real_row = 0;
    int real_col = 0;
    int real_attr = -1;     // 0 normal, 1 reverse
    int real_visible = -1;  // 0 hidden, 1 shown
    int real_shape = -1;    // the CursorShape last set, when shown
    bool region_full = false;
    int region_top = 0;
    int region_bottom = 0;
    bool started = false;   // something has been sent since open/restore
    bool clear_pending = false;  // the next flush starts from a clear window

    CursorShape shape = CursorShape::Hidden;
    int start_row = 1;
    int start_col = 1;

    Cell& have_at(int row, int col) { return have[static_cast<std::size_t>((row - 1) * width + (col - 1))]; }
};

extern Display d;

// ---- terminal_caps.cpp
// Fills d.caps from the terminal's description (loaded: there is one).
void load_caps(bool loaded);
std::string cup_string(int row, int col);
std::string csr_string(int top, int bottom);
std::string shape_string(CursorShape shape);

// ---- cursor_motion.cpp
void hide_real_cursor();
void set_attr(std::uint8_t attr);
void emit_cup(int row, int col);
// Moves the real cursor the cheapest way we know to be safe.
void move_to(int row, int col);
// Sends one cell at the real cursor, which must stand on (row, col).
void put_cell(int row, int col, Cell cell);
void reset_region();

// ---- screen_diff.cpp
void invalidate();
// Acts on a continue or a resize noted by a signal handler.
void check_resumed();
// The window's size, read again; a clipped view follows the cursor.
void read_window_size();
// Marks that we have changed the terminal's state (autowrap off).
void start();
bool skipped(int row, int col);
void emit_diff();
void send();
void scroll(int top, int bottom, std::uint8_t attr);

// ---- restore_bytes.cpp
void build_restore_bytes();
// Keeps the position a signal handler leaves the cursor at current.
void snapshot_cursor();
// The terminal is in our state (something was sent since the last
// restore) / a scroll region other than the whole screen may be set.
extern volatile std::sig_atomic_t g_active;
extern volatile std::sig_atomic_t g_region_set;
extern volatile std::sig_atomic_t g_resumed;
extern volatile std::sig_atomic_t g_resized;

}  // namespace velq::platform::posix
