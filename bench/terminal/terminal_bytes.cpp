// How many bytes the program sends to a terminal for what the user gets to
// see: the worked-example run typed key by key and typed ahead, a full
// screen of text, and 255 characters pasted into an empty entry (with the
// editor's redraws).  Prints the figures; there is nothing to time.
//
//   bench_terminal_output [TERM]     (default xterm-256color)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process/built_program.h"
#include "support/terminal/pty_terminal.h"

using namespace velq::terminal_test;

namespace {

std::string term = "xterm-256color";

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Visible {
    std::size_t cells = 0;      // up to the last non-blank cell of each row
    std::size_t non_blank = 0;  // the cells that are not blank
};

Visible visible(const PtyTerminal& t) {
    Visible v;
    for (int row = 1; row <= t.rows; ++row) {
        const std::u32string r = pty_row32(t, row);
        std::size_t end = r.size();
        while (end > 0 && r[end - 1] == U' ') --end;
        v.cells += end;
        for (std::size_t i = 0; i < end; ++i) v.non_blank += r[i] != U' ';
    }
    return v;
}

void report(const char* what, std::size_t bytes, Visible v) {
    std::printf("%-44s %6zu bytes  %5zu visible  %.3f bytes/visible  (%.3f per non-blank)\n", what, bytes, v.cells,
                v.cells ? static_cast<double>(bytes) / static_cast<double>(v.cells) : 0.0,
                v.non_blank ? static_cast<double>(bytes) / static_cast<double>(v.non_blank) : 0.0);
}

void pause(PtyTerminal& t, int ms) { pty_pump_until(t, [] { return false; }, ms); }

bool worked_example(bool key_by_key) {
    PtyTerminal t;
    if (!pty_start(t, velq::test::program_command(VELQ_BINARY), {"TERM=" + term, "LC_ALL=C.UTF-8"})) return false;
    if (!pty_pump_until(t, [&] { return trimmed(pty_row(t, 3)) == "Frequency (Mhz):"; })) return false;
    const std::string answers = "7.15\r.064\r70\r50\r";
    if (key_by_key) {
        for (char c : answers) {
            pty_send(t, std::string(1, c));
            pause(t, 5);
        }
    } else {
        pty_send(t, answers);
    }
    if (!pty_wait_exit(t)) return false;
    if (std::getenv("VELQ_BENCH_DUMP")) std::fwrite(t.output.data(), 1, t.output.size(), stderr);
    report(key_by_key ? "worked example, typed key by key" : "worked example, answers typed ahead", t.bytes_written,
           visible(t));
    return true;
}

bool full_screen() {
    PtyTerminal t;
    if (!pty_start(t, {VELQ_EDITOR_PROBE, "text"}, {"TERM=" + term, "LC_ALL=C.UTF-8"})) return false;
    if (!pty_wait_exit(t)) return false;
    report("full screen of text (24 rows x 79)", t.bytes_written, visible(t));
    return true;
}

bool paste() {
    PtyTerminal t;
    if (!pty_start(t, {VELQ_EDITOR_PROBE, "redraws"}, {"TERM=" + term, "LC_ALL=C.UTF-8"})) return false;
    if (!pty_pump_until(t, [&] { return trimmed(pty_row(t, 1)) == "?" && t.cursor_visible; })) return false;
    pause(t, 50);
    const std::size_t before = t.bytes_written;
    std::string text;
    for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>('a' + i % 26));
    pty_send(t, text);
    // The entry takes rows 1 to 4 (2 + 255 cells); wait until it is all shown.
    if (!pty_pump_until(t, [&] { return trimmed(pty_row(t, 4)).size() == 257 - 240; })) return false;
    pause(t, 100);
    const std::size_t bytes = t.bytes_written - before;
    if (std::getenv("VELQ_BENCH_DUMP")) std::fwrite(t.output.data() + before, 1, bytes, stderr);
    pty_send(t, "\r");
    if (!pty_wait_exit(t)) return false;
    int redraws = -1;
    for (int row = 1; row <= t.rows; ++row)
        if (std::sscanf(pty_row(t, row).c_str(), "redraws %d", &redraws) == 1) break;
    std::printf("%-44s %6zu bytes  %5d chars    %.3f bytes/char  %d redraws\n", "paste of 255 characters", bytes, 255,
                static_cast<double>(bytes) / 255.0, redraws);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) term = argv[1];
    std::printf("TERM=%s, 80 x 25\n", term.c_str());
    const bool ok = worked_example(true) && worked_example(false) && full_screen() && paste();
    if (!ok) std::printf("a run did not finish as expected\n");
    return ok ? 0 : 1;
}
