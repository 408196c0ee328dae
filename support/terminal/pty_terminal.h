// A real terminal for tests: a program runs on a pseudo-terminal, and what
// it writes is fed into libvterm, whose screen the test reads back.  The
// program is the foreground job of its own session, under a small parent
// that stands in for the shell, so that job control (a stop from outside)
// works as it does for a user.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace velq::terminal_test {

struct PtyTerminal {
    int master = -1;
    int slave = -1;           // kept open, so the terminal's modes can be read
    std::string slave_name;
    pid_t shell = -1;         // the stand-in shell (what waitpid sees)
    pid_t program = -1;       // the program itself (what signals go to)
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 25;
    int cols = 80;
    bool cursor_visible = true;
    int cursor_shape = 1;     // VTERM_PROP_CURSORSHAPE_*
    bool cursor_blink = false;
    int bells = 0;
    int erase_char = -1;      // set before pty_start: the tty's VERASE
    std::string stty_at_start;      // the modes before the program ran
    std::size_t bytes_written = 0;  // everything the program wrote
    std::string output;             // and the bytes themselves
    bool exited = false;
    int status = 0;           // as waitpid reports it for the shell

    PtyTerminal() = default;
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;
    ~PtyTerminal();
};

// Starts argv[0] with these extra environment settings ("NAME=value";
// "NAME=" removes NAME).  False when no pseudo-terminal can be had.
bool pty_start(PtyTerminal& t, const std::vector<std::string>& argv, const std::vector<std::string>& env,
               int rows = 25, int cols = 80);

// Reads the program's output into the screen until done() holds (checked
// after each read) or timeout_ms passes; returns done().
bool pty_pump_until(PtyTerminal& t, const std::function<bool()>& done, int timeout_ms = 10000);

// Pumps until the program has ended and its output is all read.
bool pty_wait_exit(PtyTerminal& t, int timeout_ms = 10000);

// Types bytes on the terminal's keyboard.
void pty_send(PtyTerminal& t, const std::string& bytes);

// Writes bytes to the screen as if another program had (the shell while
// ours is stopped).
void pty_scribble(PtyTerminal& t, const std::string& bytes);

// One row as UTF-8, trailing blanks kept; rows and columns from 1.
std::string pty_row(const PtyTerminal& t, int row);
std::u32string pty_row32(const PtyTerminal& t, int row);
bool pty_reverse(const PtyTerminal& t, int row, int col);
void pty_cursor(const PtyTerminal& t, int& row, int& col);

// The terminal's modes, as `stty -g` prints them, and as the structure.
std::string pty_stty(const PtyTerminal& t);
struct termios pty_modes(const PtyTerminal& t);

// True while the program is stopped (job control).
bool pty_program_stopped(const PtyTerminal& t);

}  // namespace velq::terminal_test
