// The display on a POSIX terminal.
//
// The program's screen is kept as cells (code and attribute) in `want`;
// what we believe the terminal shows is kept in `have` (unknown cells
// until we have drawn them).  Writing cells only changes `want`; a flush
// sends the differences, row by row, into one output buffer that goes out
// in one write.  Scrolling and the teletype output of console_output are
// sent at once (in order with everything else in the buffer) and applied to
// both copies, so pending differences survive them.  The console's cursor
// is a recorded position; the terminal's real cursor goes wherever drawing
// takes it and is put on the console's cursor only when the cursor is
// shown, when the display is given back, and for teletype output.  Showing
// and hiding are sent at a flush, and the cursor is hidden while an update
// covers more than one row; a small change (the echo of a key) goes out
// with the cursor on, in the one write that also puts it back in place.
//
// Everything this file may send to the terminal.  Where the terminal's
// description (terminfo) has the capability its string is used, with any
// padding "$<..>" removed; the ANSI/xterm form in brackets stands in for a
// capability the description lacks (or for every one of them when there is
// no description of $TERM at all):
//
//   cup    move the cursor to row, column          [CSI row ; col H]
//   CR     cursor to column 1 of its row           (byte 13)
//   LF     cursor one row down, to column 1 when the tty adds CR
//          (used only when that cannot scroll)     (byte 10)
//   csr    set the scroll region to rows a..b      [CSI a ; b r]
//   ind    scroll the region up one row, at its bottom row   [LF]
//   clear  clear the whole screen, cursor home     [CSI H CSI 2 J]
//   el     clear from the cursor to the row's end  [CSI K]
//   rev    reverse video (attribute 70h)           [CSI 7 m]
//   sgr0   normal video (attribute 7)              [CSI m]
//   civis  hide the cursor                         [CSI ? 25 l]
//   cnorm  show the cursor in its normal form      [CSI ? 25 h]
//   CSI ? 25 h  show it again after a civis that is exactly CSI ? 25 l, so
//          that the shape set before stays (cnorm may reset it)
//   bel    the bell, for BEL in console output     [BEL]
//   rmam / smam   autowrap off at the first output and back on when the
//          display is given back; only on a terminal that would scroll
//          when its last column is written (am without xenl)
//   Cursor shapes.  A terminal has no "bottom scan line" or "lower half"
//   cursor; the nearest it offers are a blinking underline (overtype) and
//   a blinking block (insert) -- blinking, as the PC's cursor does:
//     the Linux console:  CSI ? 2 c underline, CSI ? 4 c lower half
//                         (it has that one), CSI ? 0 c its default
//     others:  Ss with 3 (blinking underline) and 1 (blinking block), Se to
//              give the terminal its default back   [CSI 3 SP q,
//              CSI 1 SP q, CSI 0 SP q: DECSCUSR]
//   CSI 6 n  (sent by keyboard.cpp at start-up, when the keyboard is the same
//          terminal) asks where the cursor is; the answer CSI row ; col R is
//          taken out of the keyboard's input
//   Text: printable ASCII, and in a UTF-8 locale the UTF-8 form of the code
//   page 437 glyphs (see cp437.h); never a control byte.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminfo.h"

namespace velq::platform {

namespace posix {

namespace {

struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};
constexpr Cell kBlank{' ', 0x07};
constexpr Cell kUnknown{0, 0xFF};  // in `have`: we do not know what is shown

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

struct Display {
    int fd = -1;
    bool addressable = false;
    bool utf8 = false;
    bool lf_returns = false;  // the tty turns LF into CR LF
    int width = 80;
    int height = 25;
    Caps caps;
    std::vector<Cell> want;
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

    // The console's cursor.
    int cursor_row = 1;
    int cursor_col = 1;
    CursorShape shape = CursorShape::Hidden;
    int start_row = 1;
    int start_col = 1;

    Cell& want_at(int row, int col) { return want[static_cast<std::size_t>((row - 1) * width + (col - 1))]; }
    Cell& have_at(int row, int col) { return have[static_cast<std::size_t>((row - 1) * width + (col - 1))]; }
};

Display d;

// What a signal handler writes: prepared at open, plain bytes.
char g_restore[512];
std::size_t g_restore_len = 0;
char g_restore_plain[512];
std::size_t g_restore_plain_len = 0;
volatile std::sig_atomic_t g_region_set = 1;  // a region may be set
char g_cup[2][64];
std::size_t g_cup_len[2] = {0, 0};
volatile std::sig_atomic_t g_cup_index = 0;
volatile std::sig_atomic_t g_active = 0;   // the terminal is in our state
volatile std::sig_atomic_t g_resumed = 0;

}  // namespace

volatile std::sig_atomic_t g_in_signal_handler = 0;

namespace {

std::string strip_padding(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            const std::size_t end = s.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        r.push_back(s[i]);
    }
    return r;
}

std::string cap_or(const char* name, const char* fallback, bool loaded) {
    std::string s = loaded ? strip_padding(terminfo_string(name)) : std::string{};
    return s.empty() ? std::string{fallback} : s;
}

std::string cup_string(int row, int col) {
    if (!d.caps.cup.empty()) return strip_padding(terminfo_param(d.caps.cup, row - 1, col - 1));
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1B[%d;%dH", row, col);
    return buf;
}

std::string csr_string(int top, int bottom) {
    if (!d.caps.csr.empty()) return strip_padding(terminfo_param(d.caps.csr, top - 1, bottom - 1));
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1B[%d;%dr", top, bottom);
    return buf;
}

std::string shape_string(CursorShape shape) {
    return shape == CursorShape::HalfBlock ? d.caps.shape_half : d.caps.shape_underline;
}

// The cursor position a signal handler leaves the cursor at, kept current
// in the slot the handler does not read.
void snapshot_cursor() {
    if (!d.addressable) return;
    const int row = std::clamp(d.cursor_row, 1, d.height);
    const int col = std::clamp(d.cursor_col, 1, d.width);
    const std::string s = cup_string(row, col);
    const int slot = 1 - g_cup_index;
    const std::size_t n = std::min(s.size(), sizeof g_cup[0]);
    std::memcpy(g_cup[slot], s.data(), n);
    g_cup_len[slot] = n;
    g_cup_index = slot;
}

void invalidate() {
    std::fill(d.have.begin(), d.have.end(), kUnknown);
    d.real_row = d.real_col = 0;
    d.real_attr = d.real_visible = d.real_shape = -1;
    d.region_full = false;
    g_region_set = 1;
    d.started = false;
}

void check_resumed() {
    if (g_resumed) {
        g_resumed = 0;
        invalidate();
    }
}

void start() {
    if (d.started) return;
    d.started = true;
    d.out += d.caps.wrap_off;
    g_active = 1;
}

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
    d.out += cup_string(row, col);
    d.real_row = row;
    d.real_col = col;
}

// Moves the real cursor the cheapest way we know to be safe.
void move_to(int row, int col) {
    if (d.real_row == row && d.real_col == col) return;
    const bool known = d.real_row != 0 && d.real_col != 0;
    if (known && col == 1 && row == d.real_row) {
        d.out += '\r';
    } else if (known && col == 1 && row > d.real_row && row - d.real_row <= 3 && row <= d.height &&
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

// Sends one cell at the real cursor, which must stand on (row, col).
void put_cell(int row, int col, Cell cell) {
    set_attr(cell.attr);
    append_glyph(d.out, cell.code, d.utf8);
    d.have_at(row, col) = cell;
    // After the last column the terminal's cursor may be waiting to wrap;
    // the next move is an absolute one.
    d.real_col = col == d.width ? 0 : col + 1;
    if (d.real_col == 0) d.real_row = 0;
}

bool skipped(int row, int col) { return d.caps.skip_last_cell && row == d.height && col == d.width; }

bool changed(int row, int col) { return !skipped(row, col) && !(d.want_at(row, col) == d.have_at(row, col)); }

void reset_region() {
    if (d.region_full) return;
    d.out += csr_string(1, d.height);
    d.region_full = true;
    d.region_top = 1;
    d.region_bottom = d.height;
    // csr homes the cursor on most terminals.
    d.real_row = d.real_col = 0;
}

void emit_row(int row) {
    int first = 0;
    int last = 0;
    for (int col = 1; col <= d.width; ++col) {
        if (changed(row, col)) {
            if (first == 0) first = col;
            last = col;
        }
    }
    if (first == 0) return;
    start();
    // A blank tail is cleared with one el instead of blanks.
    int tail = d.width + 1;
    if (!d.caps.el.empty()) {
        while (tail > 1 && d.want_at(row, tail - 1) == kBlank) --tail;
        bool worth = false;
        for (int col = tail; col <= d.width; ++col) worth = worth || changed(row, col);
        if (!worth || d.width + 1 - tail < 4) tail = d.width + 1;
    }
    for (int col = first; col <= std::min(last, tail - 1); ++col) {
        if (!changed(row, col)) continue;
        move_to(row, col);
        put_cell(row, col, d.want_at(row, col));
    }
    if (tail <= d.width) {
        move_to(row, tail);
        set_attr(0x07);
        d.out += d.caps.el;
        for (int col = tail; col <= d.width; ++col) d.have_at(row, col) = kBlank;
    }
}

void emit_diff() {
    if (!d.addressable) return;
    check_resumed();
    // Mostly blanking: clear the screen and draw what is left.
    std::size_t blanking = 0;
    for (std::size_t i = 0; i < d.want.size(); ++i)
        if (d.want[i] == kBlank && !(d.have[i] == kBlank)) ++blanking;
    if (!d.caps.clear.empty() && blanking > d.want.size() / 2) {
        start();
        hide_real_cursor();
        set_attr(0x07);
        d.out += d.caps.clear;
        std::fill(d.have.begin(), d.have.end(), kBlank);
        d.real_row = d.real_col = 1;
    }
    // A change within one row goes out with the cursor left on: it is a
    // single write, so the terminal shows no cursor wandering over it, and
    // an echoed key costs its glyph alone.  Anything larger hides it.
    int rows_changed = 0;
    for (int row = 1; row <= d.height && rows_changed < 2; ++row)
        for (int col = 1; col <= d.width; ++col)
            if (changed(row, col)) {
                ++rows_changed;
                break;
            }
    if (rows_changed > 1) hide_real_cursor();
    for (int row = 1; row <= d.height; ++row) emit_row(row);
}

void send() {
    if (d.out.empty()) return;
    write_all(d.fd, d.out.data(), d.out.size());
    d.out.clear();
    // Only now has the terminal seen the region reset.
    if (d.region_full) g_region_set = 0;
}

void shift_up(std::vector<Cell>& cells, int top, int bottom, Cell fill) {
    const auto w = static_cast<std::size_t>(d.width);
    auto first = cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(top - 1) * w);
    auto last = cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(bottom) * w);
    std::move(first + static_cast<std::ptrdiff_t>(w), last, first);
    std::fill(last - static_cast<std::ptrdiff_t>(w), last, fill);
}

void scroll(int top, int bottom, std::uint8_t attr) {
    if (d.addressable) {
        check_resumed();
        start();
        hide_real_cursor();
        set_attr(0x07);
        if (d.region_full ? !(top == 1 && bottom == d.height) : !(d.region_top == top && d.region_bottom == bottom)) {
            d.out += csr_string(top, bottom);
            d.region_full = top == 1 && bottom == d.height;
            if (!d.region_full) g_region_set = 1;
            d.region_top = top;
            d.region_bottom = bottom;
            d.real_row = d.real_col = 0;
        }
        if (d.real_row != bottom || d.real_col == 0) emit_cup(bottom, 1);
        d.out += d.caps.ind;
        // LF may or may not return the carriage; IND never does.
        const bool returns = d.caps.ind == "\n" && d.lf_returns;
        if (!returns && d.real_col != 1) d.real_row = d.real_col = 0;
        else d.real_col = 1;
        // The terminal fills the new row with its normal colours.
        shift_up(d.have, top, bottom, kBlank);
    }
    shift_up(d.want, top, bottom, Cell{' ', attr});
}

// Two versions: with the scroll region reset, for a signal that comes
// while a region is set, and without, for every other moment.
void build_restore_bytes() {
    const std::string tail = d.caps.cnorm + d.caps.shape_reset + d.caps.wrap_on;
    const std::string with_region = d.caps.sgr0 + csr_string(1, d.height) + tail;
    const std::string without = d.caps.sgr0 + tail;
    g_restore_len = std::min(with_region.size(), sizeof g_restore);
    std::memcpy(g_restore, with_region.data(), g_restore_len);
    g_restore_plain_len = std::min(without.size(), sizeof g_restore_plain);
    std::memcpy(g_restore_plain, without.data(), g_restore_plain_len);
}

bool starts_with(const char* s, const char* prefix) { return s != nullptr && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

void display_open(int fd, bool utf8) {
    d = Display{};
    d.fd = fd;
    d.utf8 = utf8;
    if (fd >= 0) {
        const bool loaded = terminfo_load(fd);
        // A description without cursor addressing (TERM=dumb) means we
        // cannot place anything; such a display is treated as absent.
        d.addressable = !loaded || !terminfo_string("cup").empty();
        Caps& c = d.caps;
        c.cup = loaded ? terminfo_string("cup") : std::string{};
        c.csr = loaded ? terminfo_string("csr") : std::string{};
        c.ind = cap_or("ind", "\n", loaded);
        c.clear = cap_or("clear", "\x1B[H\x1B[2J", loaded);
        c.el = cap_or("el", "\x1B[K", loaded);
        c.rev = cap_or("rev", "\x1B[7m", loaded);
        c.sgr0 = cap_or("sgr0", "\x1B[m", loaded);
        c.civis = cap_or("civis", "\x1B[?25l", loaded);
        c.cnorm = cap_or("cnorm", "\x1B[?25h", loaded);
        c.bel = cap_or("bel", "\a", loaded);
        c.show_keeps_shape = c.civis == "\x1B[?25l";
        c.show = c.show_keeps_shape ? std::string{"\x1B[?25h"} : c.cnorm;
        if (starts_with(std::getenv("TERM"), "linux")) {
            c.shape_underline = "\x1B[?2c";
            c.shape_half = "\x1B[?4c";
            c.shape_reset = "\x1B[?0c";
        } else {
            const std::string ss = loaded ? terminfo_string("Ss") : std::string{};
            c.shape_underline = ss.empty() ? "\x1B[3 q" : strip_padding(terminfo_param(ss, 3));
            c.shape_half = ss.empty() ? "\x1B[1 q" : strip_padding(terminfo_param(ss, 1));
            c.shape_reset = cap_or("Se", "\x1B[0 q", loaded);
        }
        if (loaded && terminfo_flag("am") && !terminfo_flag("xenl")) {
            c.wrap_off = strip_padding(terminfo_string("rmam"));
            c.wrap_on = strip_padding(terminfo_string("smam"));
            if (c.wrap_off.empty() || c.wrap_on.empty()) {
                c.wrap_off.clear();
                c.wrap_on.clear();
                c.skip_last_cell = true;
            }
        }
        struct termios modes {};
        if (tcgetattr(fd, &modes) == 0)
            d.lf_returns = (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
        struct winsize size {};
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            d.width = std::clamp<int>(size.ws_col, 1, 1000);
            d.height = std::clamp<int>(size.ws_row, 2, 1000);
        }
    }
    const auto cells = static_cast<std::size_t>(d.width * d.height);
    d.want.assign(cells, kBlank);
    d.have.assign(cells, kUnknown);
    // A terminal is taken to have no scroll region set when we start.
    d.region_full = true;
    g_region_set = 0;
    d.region_top = 1;
    d.region_bottom = d.height;
    d.start_row = d.height;
    d.start_col = 1;
    d.cursor_row = d.start_row;
    d.cursor_col = d.start_col;
    if (d.addressable) {
        build_restore_bytes();
        snapshot_cursor();
    }
}

bool display_addressable() { return d.addressable; }
int display_fd() { return d.fd; }

void display_set_start_cursor(int row, int col) {
    d.start_row = std::clamp(row, 1, d.height);
    d.start_col = std::clamp(col, 1, d.width);
    d.cursor_row = d.start_row;
    d.cursor_col = d.start_col;
    snapshot_cursor();
}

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
                if (!skipped(d.cursor_row, d.cursor_col)) {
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

void display_signal_restore() {
    if (!g_active || d.fd < 0) return;
    if (g_region_set) write_all(d.fd, g_restore, g_restore_len);
    else write_all(d.fd, g_restore_plain, g_restore_plain_len);
    const int slot = g_cup_index;
    write_all(d.fd, g_cup[slot], g_cup_len[slot]);
}

void display_note_resumed() { g_resumed = 1; }
bool display_resumed_pending() { return g_resumed != 0; }

}  // namespace posix

using posix::d;

DisplaySize display_size() { return {d.width, d.height}; }

void display_start_cursor(int& row, int& col) {
    row = d.start_row;
    col = d.start_col;
}

void display_write(int row, int col, const std::uint8_t* codes, int count, std::uint8_t attr) {
    if (row < 1 || row > d.height) return;
    for (int i = 0; i < count; ++i) {
        const int c = col + i;
        if (c >= 1 && c <= d.width) d.want_at(row, c) = {codes[i], attr};
    }
}

void display_fill(int row, int col, int count, std::uint8_t code, std::uint8_t attr) {
    if (row < 1 || row > d.height) return;
    for (int c = std::max(col, 1); c < col + count && c <= d.width; ++c) d.want_at(row, c) = {code, attr};
}

void display_scroll_up(int top, int bottom, std::uint8_t attr) {
    top = std::max(top, 1);
    bottom = std::min(bottom, d.height);
    if (top > bottom) return;
    if (top == bottom) {
        display_fill(top, 1, d.width, ' ', attr);
        return;
    }
    posix::scroll(top, bottom, attr);
}

void display_move_cursor(int row, int col) {
    d.cursor_row = row;
    d.cursor_col = col;
    posix::snapshot_cursor();
}

void display_cursor_position(int& row, int& col) {
    row = d.cursor_row;
    col = d.cursor_col;
}

void display_set_cursor(CursorShape shape) {
    // Sent at the next flush: the cursor hidden and shown again between
    // two waits for a key never reaches the terminal.
    d.shape = shape;
}

void display_flush() {
    if (!d.addressable) {
        d.out.clear();
        return;
    }
    posix::emit_diff();
    posix::reset_region();
    if (d.shape != CursorShape::Hidden) {
        posix::start();
        posix::move_to(std::clamp(d.cursor_row, 1, d.height), std::clamp(d.cursor_col, 1, d.width));
        if (d.real_visible != 1) {
            d.out += d.caps.show;
            d.real_visible = 1;
            // cnorm may reset the shape (the Linux console's does).
            if (!d.caps.show_keeps_shape) d.real_shape = -1;
        }
        if (d.real_shape != static_cast<int>(d.shape)) {
            d.out += posix::shape_string(d.shape);
            d.real_shape = static_cast<int>(d.shape);
        }
    } else if (d.started) {
        posix::hide_real_cursor();
    }
    posix::send();
}

void display_restore() {
    if (!d.addressable) return;
    // In a signal handler the buffer may be half-built: only the prepared
    // bytes go out then.
    if (!posix::g_in_signal_handler) {
        posix::emit_diff();
        posix::send();
    }
    if (!posix::g_active) return;
    posix::display_signal_restore();
    posix::g_active = 0;
    // A handler leaves our records alone; after a stop the next flush
    // starts from nothing known anyway.
    if (posix::g_in_signal_handler) return;
    d.started = false;
    d.real_attr = 0;
    d.real_visible = 1;
    d.real_shape = -1;
    d.region_full = true;
    posix::g_region_set = 0;
    d.region_top = 1;
    d.region_bottom = d.height;
    d.real_row = std::clamp(d.cursor_row, 1, d.height);
    d.real_col = std::clamp(d.cursor_col, 1, d.width);
}

}  // namespace velq::platform
