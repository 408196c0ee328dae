// What the display may send to the terminal.  Where the terminal's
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
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/display_state.h"
#include "platform/posix/terminfo.h"

namespace velq::platform::posix {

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

bool starts_with(const char* s, const char* prefix) { return s != nullptr && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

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

void load_caps(bool loaded) {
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
}

}  // namespace velq::platform::posix
