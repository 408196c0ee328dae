// Moving the terminal's real cursor and sending cells at it.  The real
// cursor goes wherever drawing takes it; what we know of where it stands,
// of the attribute and of the scroll region is kept in the display state
// (0 / -1: not known), so that a move is sent only when needed, in its
// cheapest safe form.
#include <algorithm>

#include "platform/posix/cp437.h"
#include "platform/posix/display_state.h"

namespace velq::platform::posix {

void hide_real_cursor() {
    if (d.real_visible != 0) {
        d.out += d.caps.civis;
        d.real_visible = 0;
    }
}

void set_attr(std::uint8_t attr) {
    // Any background makes reverse video; attribute 7 is the terminal's
    // normal colours.
    const int reverse = (attr & 0x70) != 0 ? 1 : 0;
    if (d.real_attr == reverse) return;
    d.out += reverse ? d.caps.rev : d.caps.sgr0;
    d.real_attr = reverse;
}

void emit_cup(int row, int col) {
    // Screen rows are shown view_top - 1 rows higher in the window.
    d.out += cup_string(row - d.view_top + 1, col);
    d.real_row = row;
    d.real_col = col;
}

void move_to(int row, int col) {
    if (d.real_row == row && d.real_col == col) return;
    const bool known = d.real_row != 0 && d.real_col != 0;
    if (known && col == 1 && row == d.real_row) {
        d.out += '\r';
    } else if (known && col == 1 && row > d.real_row && row - d.real_row <= 3 && row - d.view_top < d.term_rows &&
               (d.region_full || d.real_row > d.region_bottom || row <= d.region_bottom)) {
        // A few rows down to column 1 by LF, which scrolls only from the
        // bottom row of the scroll region, never passed here.
        if (!d.lf_returns) d.out += '\r';
        d.out.append(static_cast<std::size_t>(row - d.real_row), '\n');
    } else if (known && row == d.real_row && col > d.real_col && col - d.real_col <= 4 && d.real_attr >= 0) {
        // Sending the few cells in between again is shorter than a move.
        const int expect_attr = d.real_attr;
        bool same = true;
        for (int c = d.real_col; c < col && same; ++c) {
            const Cell& h = d.have_at(row, c);
            same = h.attr != kUnknown.attr && ((h.attr & 0x70) != 0 ? 1 : 0) == expect_attr;
        }
        if (!same) {
            emit_cup(row, col);
            return;
        }
        for (int c = d.real_col; c < col; ++c) append_glyph(d.out, d.have_at(row, c).code, d.utf8);
    } else {
        emit_cup(row, col);
        return;
    }
    d.real_row = row;
    d.real_col = col;
}

void put_cell(int row, int col, Cell cell) {
    set_attr(cell.attr);
    append_glyph(d.out, cell.code, d.utf8);
    d.have_at(row, col) = cell;
    // After the last column the terminal's cursor may be waiting to wrap;
    // the next move is an absolute one.
    d.real_col = col == std::min(d.width, d.term_cols) ? 0 : col + 1;
    if (d.real_col == 0) d.real_row = 0;
}

void reset_region() {
    if (d.region_full) return;
    d.out += csr_string(1, d.term_rows);
    d.region_full = true;
    d.region_top = 1;
    d.region_bottom = d.term_rows;
    // csr homes the cursor on most terminals.
    d.real_row = d.real_col = 0;
}

}  // namespace velq::platform::posix
