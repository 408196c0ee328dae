// The teletype path of console_output, for a standard output that is the
// display: the bytes are shown at the console's cursor, which follows;
// CR, LF, BEL and backspace act, every other code is a glyph, and a new
// line on the bottom row scrolls the whole screen.  Sent at once, after the
// pending differences, so that the order of everything shown is kept.
#include "platform/posix/display_state.h"
#include "platform/posix/terminal.h"

namespace velq::platform::posix {

void display_teletype(const std::uint8_t* bytes, std::size_t count) {
    emit_diff();
    reset_region();
    for (std::size_t i = 0; i < count; ++i) {
        const TeletypeStep step = cell_screen_teletype_step(d, bytes[i]);
        if (step.bell) {
            start();
            d.out += d.caps.bel;
        }
        // A clipped window gets the glyph at the next flush.
        if (step.glyph && !d.clipped() && !skipped(step.row, step.col)) {
            start();
            move_to(step.row, step.col);
            put_cell(step.row, step.col, d.at(step.row, step.col));
        }
        if (step.scroll) scroll(1, d.height, 0x07);
    }
    snapshot_cursor();
}

}  // namespace velq::platform::posix
