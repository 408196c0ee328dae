// A terminal that cannot place its cursor (TERM=dumb, or a description
// without cup) still shows what is typed: the row the cursor is on is sent
// as a plain stream of characters, with backspaces to go left (a deleted
// character is BS blank BS; Esc blanks what it can).  Only the cells from
// where the cursor stood when the row was first flushed on are sent: that
// is where the answer begins.  The dialogue itself reaches such a terminal
// as standard output, written as a stream; before any of it, the echo is
// taken back, so that what stays on the terminal is that stream alone.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/cp437.h"
#include "platform/posix/display_state.h"
#include "platform/posix/terminal.h"

namespace velq::platform::posix {

namespace {

struct StreamEcho {
    int row = 0;       // the row being echoed (0: none)
    int base = 1;      // its first echoed column
    int real = 1;      // the column the terminal's cursor stands on
    std::vector<Cell> shown;  // what the terminal shows from base on
};

StreamEcho e;

// Moves the terminal's cursor to column col, by BS to the left or by
// sending again what is shown to the right.
void stream_move(std::string& out, int col) {
    for (; e.real > col; --e.real) out.push_back('\b');
    for (; e.real < col; ++e.real) {
        const std::size_t i = static_cast<std::size_t>(e.real - e.base);
        append_glyph(out, i < e.shown.size() ? e.shown[i].code : ' ', d.utf8);
        if (i >= e.shown.size()) e.shown.push_back(kBlank);
    }
}

}  // namespace

void stream_echo_flush() {
    if (d.fd < 0 || d.addressable || !in_foreground(d.fd)) return;
    std::string out;
    const int row = std::max(1, std::min(d.cursor_row, d.height));
    const int cursor = std::max(1, std::min(d.cursor_col, d.width));
    if (row != e.row) {
        // The echo left on the old row stays; the terminal goes on below.
        if (e.row != 0 && !e.shown.empty()) out += "\r\n";
        e = StreamEcho{};
        e.row = row;
        e.base = cursor;
        e.real = cursor;
    }
    if (cursor < e.base) {
        // Before the start of the answer: nothing of ours is there.
        stream_move(out, e.base);
    }
    int last = e.base + static_cast<int>(e.shown.size()) - 1;
    for (int col = e.base; col <= d.width; ++col)
        if (!(d.at(row, col) == kBlank)) last = std::max(last, col);
    for (int col = e.base; col <= last; ++col) {
        const std::size_t i = static_cast<std::size_t>(col - e.base);
        const Cell want = d.at(row, col);
        if (i < e.shown.size() && e.shown[i].code == want.code) continue;
        stream_move(out, col);
        append_glyph(out, want.code, d.utf8);
        if (i < e.shown.size()) e.shown[i] = want;
        else e.shown.push_back(want);
        ++e.real;
    }
    stream_move(out, std::max(cursor, e.base));
    write_all(d.fd, out.data(), out.size());
}

void stream_echo_retract(std::string& out) {
    if (e.row == 0) return;
    bool any = false;
    for (const Cell& c : e.shown) any = any || !(c == kBlank);
    if (any) {
        stream_move(out, e.base);
        for (std::size_t i = 0; i < e.shown.size(); ++i) out.push_back(' ');
        e.real += static_cast<int>(e.shown.size());
        for (std::size_t i = 0; i < e.shown.size(); ++i) out.push_back('\b');
        e.real -= static_cast<int>(e.shown.size());
    }
    e = StreamEcho{};
}

}  // namespace velq::platform::posix
