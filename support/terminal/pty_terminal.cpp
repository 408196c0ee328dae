#include "support/terminal/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/posix/cp437.h"

namespace velq::terminal_test {

namespace {

int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto& t = *static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) t.cursor_visible = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) t.cursor_shape = val->number;
    if (prop == VTERM_PROP_CURSORBLINK) t.cursor_blink = val->boolean != 0;
    return 1;
}

int on_bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells;
    return 1;
}

const VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr};

void answer_terminal(PtyTerminal& t) {
    char buf[256];
    std::size_t n;
    while ((n = vterm_output_read(t.vt, buf, sizeof buf)) > 0) {
        if (write(t.master, buf, n) < 0) break;
    }
}

// Reads what is there within wait_ms; false when nothing came.
bool read_some(PtyTerminal& t, int wait_ms) {
    struct pollfd p {t.master, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(t.master, buf, sizeof buf);
    if (n <= 0) return false;
    t.bytes_written += static_cast<std::size_t>(n);
    t.output.append(buf, static_cast<std::size_t>(n));
    vterm_input_write(t.vt, buf, static_cast<std::size_t>(n));
    answer_terminal(t);
    return true;
}

void check_exit(PtyTerminal& t) {
    if (t.exited || t.shell < 0) return;
    int status = 0;
    if (waitpid(t.shell, &status, WNOHANG) == t.shell) {
        t.exited = true;
        t.status = status;
    }
}

// The stand-in shell: puts the program into a process group of its own in
// the foreground, waits for it and ends the way it ended.
[[noreturn]] void run_shell(int slave, int report, const std::vector<std::string>& argv) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        tcsetpgrp(slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        dup2(slave, 0);
        dup2(slave, 1);
        if (slave > 2) close(slave);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(program, program);
    tcsetpgrp(slave, program);
    if (write(report, &program, sizeof program) < 0) _exit(126);
    close(report);
    int status = 0;
    while (waitpid(program, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

}  // namespace

PtyTerminal::~PtyTerminal() {
    if (program > 0 && !exited) kill(program, SIGKILL);
    if (shell > 0 && !exited) {
        kill(shell, SIGKILL);
        int ended = 0;
        waitpid(shell, &ended, 0);
    }
    if (vt != nullptr) vterm_free(vt);
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

bool pty_start(PtyTerminal& t, const std::vector<std::string>& argv, const std::vector<std::string>& env, int rows,
               int cols) {
    t.rows = rows;
    t.cols = cols;
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    char name[256] = {};
    if (openpty(&t.master, &t.slave, name, nullptr, &size) != 0) return false;
    t.slave_name = name;
    if (t.erase_char >= 0) {
        struct termios modes {};
        tcgetattr(t.slave, &modes);
        modes.c_cc[VERASE] = static_cast<cc_t>(t.erase_char);
        tcsetattr(t.slave, TCSANOW, &modes);
    }
    t.vt = vterm_new(rows, cols);
    vterm_set_utf8(t.vt, 1);
    t.screen = vterm_obtain_screen(t.vt);
    vterm_screen_set_callbacks(t.screen, &kCallbacks, &t);
    vterm_screen_reset(t.screen, 1);

    t.stty_at_start = pty_stty(t);
    int report[2];
    if (pipe(report) != 0) return false;
    t.shell = fork();
    if (t.shell == 0) {
        close(t.master);
        close(report[0]);
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            const std::string key = e.substr(0, eq);
            const std::string value = e.substr(eq + 1);
            if (value.empty()) unsetenv(key.c_str());
            else setenv(key.c_str(), value.c_str(), 1);
        }
        run_shell(t.slave, report[1], argv);
    }
    close(report[1]);
    pid_t program = -1;
    const bool got = read(report[0], &program, sizeof program) == static_cast<ssize_t>(sizeof program);
    close(report[0]);
    t.program = got ? program : -1;
    return got;
}

bool pty_pump_until(PtyTerminal& t, const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        read_some(t, 10);
        check_exit(t);
        if (t.exited) {
            while (read_some(t, 50)) {
            }
            return done();
        }
    }
    return true;
}

bool pty_wait_exit(PtyTerminal& t, int timeout_ms) {
    return pty_pump_until(t, [&] { return t.exited; }, timeout_ms);
}

void pty_send(PtyTerminal& t, const std::string& bytes) {
    if (write(t.master, bytes.data(), bytes.size()) < 0) std::perror("pty_send");
}

void pty_scribble(PtyTerminal& t, const std::string& bytes) { vterm_input_write(t.vt, bytes.data(), bytes.size()); }

std::u32string pty_row32(const PtyTerminal& t, int row) {
    std::u32string s;
    for (int col = 0; col < t.cols; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(t.screen, VTermPos{row - 1, col}, &cell);
        s.push_back(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    return s;
}

std::string pty_row(const PtyTerminal& t, int row) {
    std::string s;
    for (char32_t ch : pty_row32(t, row)) velq::platform::posix::append_utf8(s, ch);
    return s;
}

bool pty_reverse(const PtyTerminal& t, int row, int col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(t.screen, VTermPos{row - 1, col - 1}, &cell);
    return cell.attrs.reverse != 0;
}

void pty_cursor(const PtyTerminal& t, int& row, int& col) {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(t.vt), &pos);
    row = pos.row + 1;
    col = pos.col + 1;
}

std::string pty_stty(const PtyTerminal& t) {
    const std::string command = "stty -g < " + t.slave_name;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "?";
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n);
}

struct termios pty_modes(const PtyTerminal& t) {
    struct termios modes {};
    tcgetattr(t.slave, &modes);
    return modes;
}

bool pty_program_stopped(const PtyTerminal& t) {
    std::ifstream stat("/proc/" + std::to_string(t.program) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close_paren = line.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] == 'T';
}

}  // namespace velq::terminal_test
