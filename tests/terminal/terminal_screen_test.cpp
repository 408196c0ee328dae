// The terminal display against the in-memory one, and the terminal given
// back as it was found however the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "platform/posix/cp437.h"
#include "support/process/built_program.h"
#include "support/terminal/pty_terminal.h"
#include "tests/terminal/screen_script.h"

namespace velq::terminal_test {
namespace {

using velq::platform::memory;

const char* const kProbe = VELQ_TERMINAL_PROBE;

// What a terminal shows for a cell code.
char32_t shown(std::uint8_t code, bool utf8) {
    std::string bytes;
    velq::platform::posix::append_glyph(bytes, code, utf8);
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return b0;
    char32_t ch = b0 & (0x3F >> (bytes.size() - 1));
    for (std::size_t i = 1; i < bytes.size(); ++i) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return ch;
}

std::string utf8_of(const std::u32string& s) {
    std::string r;
    for (char32_t ch : s) velq::platform::posix::append_utf8(r, ch);
    return r;
}

struct Variant {
    const char* term;    // "" for no TERM at all
    const char* locale;
    bool utf8;
    // A terminal that scrolls when its last cell is written and cannot
    // have autowrap switched off: that cell is never written.
    bool skips_last_cell = false;
};

TEST(TerminalScreen, ShowsWhatTheInMemoryDisplayHolds) {
    // The expected screen: the same operations on the in-memory platform.
    velq::platform::memory_reset(kWidth, kHeight);
    memory.stdout_console = true;
    run_screen_script();

    const Variant variants[] = {
        {"xterm-256color", "C.UTF-8", true},
        {"xterm-256color", "C", false},
        {"linux", "C.UTF-8", true},
        {"vt100", "C", false},  // padding in its strings, no Ss
        {"", "C.UTF-8", true},  // no description: the ANSI forms
        {"ansi", "C", false, true},  // no scroll region in its entry, no xenl
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string("TERM=") + v.term + " LC_ALL=" + v.locale);
        PtyTerminal t;
        ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"screen"}), {std::string("TERM=") + v.term, std::string("LC_ALL=") + v.locale}));
        ASSERT_TRUE(pty_wait_exit(t));
        ASSERT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0) << t.status;
        for (int row = 1; row <= kHeight; ++row) {
            std::u32string want;
            for (int col = 1; col <= kWidth; ++col) want.push_back(shown(memory.cell(row, col).code, v.utf8));
            if (v.skips_last_cell && row == kHeight) want.back() = U' ';
            EXPECT_EQ(utf8_of(pty_row32(t, row)), utf8_of(want)) << "row " << row;
            for (int col = 1; col <= kWidth; ++col)
                EXPECT_EQ(pty_reverse(t, row, col), (memory.cell(row, col).attr & 0x70) != 0) << row << "," << col;
        }
        // Given back: the cursor shown where the console's cursor is.
        int row = 0;
        int col = 0;
        pty_cursor(t, row, col);
        EXPECT_EQ(row, memory.cursor_row);
        EXPECT_EQ(col, memory.cursor_col);
        EXPECT_TRUE(t.cursor_visible);
    }
}

// The console's cursor at start is where the terminal's cursor stood; the
// terminal is asked, and keys typed before the answer stay typed.
TEST(TerminalScreen, StartsWhereTheCursorStood) {
    PtyTerminal t;
    ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"start"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
    pty_scribble(t, "\x1b[12;7H");  // before the program's question is read
    ASSERT_TRUE(pty_wait_exit(t));
    EXPECT_EQ(pty_row(t, 1).substr(0, 24), "start 12 7 size 80 25   ");
    int row = 0;
    int col = 0;
    pty_cursor(t, row, col);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(col, 7);

    // The size is the terminal's.
    PtyTerminal wide;
    ASSERT_TRUE(pty_start(wide, test::program_command(kProbe, {"start"}), {"TERM=xterm-256color"}, 30, 100));
    ASSERT_TRUE(pty_wait_exit(wide));
    EXPECT_EQ(pty_row(wide, 1).substr(0, 22), "start 1 1 size 100 30 ");

    // A position answer with a digit run no number can hold: the program
    // neither overflows nor fails, and takes the largest row it can.
    PtyTerminal long_answer;
    ASSERT_TRUE(pty_start(long_answer, test::program_command(kProbe, {"start"}), {"TERM=xterm-256color"}));
    pty_send(long_answer, "\x1b[" + std::string(40, '9') + ";7R");  // ahead of the terminal's own
    ASSERT_TRUE(pty_wait_exit(long_answer));
    EXPECT_TRUE(WIFEXITED(long_answer.status) && WEXITSTATUS(long_answer.status) == 0) << long_answer.status;
    EXPECT_EQ(pty_row(long_answer, 1).substr(0, 22), "start 25 7 size 80 25 ");

    PtyTerminal typed_ahead;
    ASSERT_TRUE(pty_start(typed_ahead, test::program_command(kProbe, {"wait"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
    pty_send(typed_ahead, "x");
    ASSERT_TRUE(pty_wait_exit(typed_ahead));
    EXPECT_EQ(pty_row(typed_ahead, 3).substr(0, 13), "Character 120");
}

// How one run ends.
struct Ending {
    const char* name;
    int signal;  // 0: a key press ends it normally
};

TEST(TerminalModes, AreGivenBackHoweverTheProgramEnds) {
    // Every signal whose default action ends the process, the program's own
    // faults (SIGABRT: a failed assertion, an uncaught exception) included.
    const Ending endings[] = {{"key", 0},           {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},
                              {"SIGQUIT", SIGQUIT}, {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},
                              {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},   {"SIGILL", SIGILL},
                              {"SIGABRT", SIGABRT}, {"SIGXCPU", SIGXCPU}, {"SIGVTALRM", SIGVTALRM}};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        PtyTerminal t;
        ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"wait"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
        const std::string before = t.stty_at_start;
        ASSERT_TRUE(pty_pump_until(t, [&] { return pty_row(t, 1).rfind("READY", 0) == 0 && t.cursor_visible; }));
        // Raw while it runs; the cursor an underline where it was put.
        const struct termios raw = pty_modes(t);
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR), 0u);
        EXPECT_NE(pty_stty(t), before);
        EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
        int row = 0;
        int col = 0;
        pty_cursor(t, row, col);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(col, 3);

        if (e.signal == 0) pty_send(t, "x");
        else kill(t.program, e.signal);
        ASSERT_TRUE(pty_wait_exit(t));
        if (e.signal == 0) {
            EXPECT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0) << t.status;
            EXPECT_EQ(pty_row(t, 3).substr(0, 13), "Character 120");
        } else {
            EXPECT_TRUE(WIFSIGNALED(t.status) && WTERMSIG(t.status) == e.signal) << t.status;
        }
        EXPECT_EQ(pty_stty(t), before);
        EXPECT_TRUE(t.cursor_visible);
        EXPECT_NE(t.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
}

TEST(TerminalModes, StopAndContinueGiveBackAndTakeAgain) {
    PtyTerminal t;
    ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"wait", "insert"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
    const std::string before = t.stty_at_start;
    ASSERT_TRUE(pty_pump_until(t, [&] { return pty_row(t, 1).rfind("READY", 0) == 0 && t.cursor_visible; }));
    EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    const std::string raw = pty_stty(t);

    kill(t.program, SIGTSTP);
    ASSERT_TRUE(pty_pump_until(t, [&] { return pty_program_stopped(t); }));
    EXPECT_EQ(pty_stty(t), before);
    // The shell draws over the screen meanwhile.
    pty_scribble(t, "\x1b[H\x1b[2J$ fg\r\n");

    kill(t.program, SIGCONT);
    ASSERT_TRUE(pty_pump_until(t, [&] { return pty_row(t, 1).rfind("READY", 0) == 0 && t.cursor_visible; }));
    EXPECT_EQ(pty_stty(t), raw);
    EXPECT_EQ(pty_row(t, 2).substr(0, 5), "     ");
    EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    int row = 0;
    int col = 0;
    pty_cursor(t, row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);

    pty_send(t, "\r");
    ASSERT_TRUE(pty_wait_exit(t));
    EXPECT_EQ(pty_row(t, 3).substr(0, 12), "Character 13");
    EXPECT_EQ(pty_stty(t), before);
}

}  // namespace
}  // namespace velq::terminal_test

namespace velq::terminal_test {
namespace {

// The terminal goes away (the window is closed) while a key is awaited:
// the program ends instead of waiting for ever.
TEST(TerminalModes, HangUpEndsTheProgram) {
    PtyTerminal t;
    ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"wait"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(pty_pump_until(t, [&] { return pty_row(t, 1).rfind("READY", 0) == 0 && t.cursor_visible; }));
    close(t.slave);
    t.slave = -1;
    close(t.master);
    t.master = -1;
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(t.program, 0) != 0;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
    int status = 0;
    EXPECT_EQ(waitpid(t.shell, &status, 0), t.shell);
    t.exited = true;
}

}  // namespace
}  // namespace velq::terminal_test

namespace velq::terminal_test {
namespace {

// The cursor's style as the user had it (here a steady bar) is what the
// end gives back, not the terminal's default; the terminal is asked for it
// at start, with the question for the cursor's place.
TEST(TerminalModes, TheCursorStyleAtStartIsGivenBack) {
    for (int signal_number : {0, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        PtyTerminal t;
        ASSERT_TRUE(pty_start(t, test::program_command(kProbe, {"wait"}), {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
        pty_scribble(t, "\x1b[6 q");  // before the program's question is read
        ASSERT_TRUE(pty_pump_until(t, [&] { return pty_row(t, 1).rfind("READY", 0) == 0 && t.cursor_visible; }));
        EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
        if (signal_number == 0) pty_send(t, "x");
        else kill(t.program, signal_number);
        ASSERT_TRUE(pty_wait_exit(t));
        EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_BAR_LEFT);
        EXPECT_FALSE(t.cursor_blink);
        EXPECT_TRUE(t.cursor_visible);
    }
}

std::string file_text(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// velq started from an interactive shell with its standard handles closed
// or redirected.  Nothing may hang, the terminal's modes come back, and a
// terminal that is neither handle is left alone.
TEST(TerminalHandles, ClosedAndRedirectedStandardHandles) {
    struct Run {
        const char* what;
        const char* command;   // %V: velq, %O: an output file
        const char* typed;     // keys typed once it runs
        bool terminal_untouched;
        const char* in_file;   // what the output file must hold (a part of it)
        const char* on_screen; // a row that must be shown ("" none)
        const char* never_on_screen;
    };
    const Run runs[] = {
        {"both redirected", "printf '7.15\\r.064\\r70\\r50\\r' | %V > %O", "", true,
         "Coil reactance, ohms:  455.0437 \r\n\r\n", "", "Program calculates"},
        {"input closed, output to a file", "%V <&- > %O", "", true,
         "Frequency (Mhz): \r\nInput past end of file in module VELQ", "", "Program calculates"},
        {"input closed, output the terminal", "%V <&-", "", false, "", "Input past end of file", ""},
        {"output closed", "%V >&-", "7.15\r.064\r70\r50\r", false, "", "", "Program calculates"},
        {"output closed, input from a file", "printf '7.15\\r.064\\r70\\r50\\r' | %V >&-", "", true, "", "",
         "Program calculates"},
        {"error output closed", "%V 2>&-", "7.15\r.064\r70\r50\r", false, "", "Coil reactance, ohms:  455.0437", ""},
    };
    char dir_template[] = "/tmp/velq_handles_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string out = std::string(dir_template) + "/out";
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        std::remove(out.c_str());
        std::string command = r.command;
        for (std::size_t at; (at = command.find("%V")) != std::string::npos;) command.replace(at, 2, test::program_shell_command(VELQ_BINARY));
        for (std::size_t at; (at = command.find("%O")) != std::string::npos;) command.replace(at, 2, out);
        PtyTerminal t;
        ASSERT_TRUE(pty_start(t, {"/bin/sh", "-c", command}, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}));
        if (*r.typed != '\0') {
            ASSERT_TRUE(pty_pump_until(t, [&] { return t.cursor_visible && t.bytes_written > 0; }));
            for (const char* c = r.typed; *c != '\0'; ++c) {
                pty_send(t, std::string(1, *c));
                pty_pump_until(t, [] { return false; }, 5);
            }
        }
        ASSERT_TRUE(pty_wait_exit(t, 60000)) << "still running: " << pty_row(t, 1);
        EXPECT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0) << t.status;
        EXPECT_EQ(pty_stty(t), t.stty_at_start);
        if (r.terminal_untouched) {
            EXPECT_EQ(t.bytes_written, 0u) << t.output;
        }
        const std::string written = file_text(out);
        EXPECT_NE(written.find(r.in_file), std::string::npos) << written;
        std::string screen;
        for (int row = 1; row <= t.rows; ++row) screen += pty_row(t, row) + "\n";
        EXPECT_NE(screen.find(r.on_screen), std::string::npos) << screen;
        if (*r.never_on_screen != '\0') {
            EXPECT_EQ(screen.find(r.never_on_screen), std::string::npos) << screen;
        }
    }
    std::remove(out.c_str());
    rmdir(dir_template);
}

}  // namespace
}  // namespace velq::terminal_test
