// The teletype path of console_output, for a standard output that is the
// display: the bytes are shown at the console's cursor, which follows;
// CR, LF, BEL and backspace act, every other code is a glyph, and a new
// line on the bottom row scrolls the whole screen.  Sent at once, after the
// pending differences, so that the order of everything shown is kept.
#include <algorithm>

#include "platform/posix/display_state.h"
#include "platform/posix/terminal.h"

namespace velq::platform::posix {

void display_teletype(const std::uint8_t* bytes, std::size_t count) {
    emit_diff();
    reset_region();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[i];
        d.cursor_row = std::clamp(d.cursor_row, 1, d.height);
        d.cursor_col = std::clamp(d.cursor_col, 1, d.width);
        switch (c) {
            case 7:
                start();
                d.out += d.caps.bel;
                break;
            case 8:
                if (d.cursor_col > 1) --d.cursor_col;
                break;
            case 10:
                if (d.cursor_row < d.height) ++d.cursor_row;
                else scroll(1, d.height, 0x07);  // the whole screen, as a teletype does
                break;
            case 13:
                d.cursor_col = 1;
                break;
            default:
                d.want_at(d.cursor_row, d.cursor_col) = Cell{c, 0x07};
                // A clipped window gets the cells at the next flush.
                if (!d.clipped() && !skipped(d.cursor_row, d.cursor_col)) {
                    start();
                    move_to(d.cursor_row, d.cursor_col);
                    put_cell(d.cursor_row, d.cursor_col, Cell{c, 0x07});
                }
                if (++d.cursor_col > d.width) {
                    d.cursor_col = 1;
                    if (d.cursor_row < d.height) ++d.cursor_row;
                    else scroll(1, d.height, 0x07);
                }
        }
    }
    snapshot_cursor();
}

}  // namespace velq::platform::posix
