// The operating-system side of the terminal platform: the standard
// handles, standard output, the end of the process, and the signals that
// must not leave the terminal in our modes.
//
// Standard output that is not the display is buffered and written in large
// writes: when the program is about to wait for input, at the end of the
// run, and from the signal handlers (the buffer is plain bytes, written
// with write(), so that a handler can send what was put in it before).
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/terminal.h"

extern char** environ;

namespace velq::platform {

namespace posix {

namespace {

bool stdin_console = false;
bool stdout_console = false;
bool utf8_locale = false;
// Standard output is a terminal that cannot place its cursor: it gets the
// dialogue as a stream, and the display echoes what is typed on it.
bool stdout_stream_terminal = false;

// Standard output's buffer.  Bytes are copied in first and counted after,
// so a handler that writes [0, g_out_len) sends only whole bytes.
char g_out[1 << 16];
volatile std::sig_atomic_t g_out_len = 0;
// Standard output's reader has gone (EPIPE): nothing more is written.
volatile std::sig_atomic_t g_out_gone = 0;

// Async-signal-safe.
void write_out_buffer() {
    const std::size_t n = static_cast<std::size_t>(g_out_len);
    if (n == 0) return;
    g_out_len = 0;
    if (g_out_gone) return;
    if (!write_all(1, g_out, n) && errno == EPIPE) g_out_gone = 1;
}

// The same from a signal handler that ends the run: a reader that takes
// nothing for a second does not keep the process from ending.
void write_out_buffer_from_signal() {
    std::size_t n = static_cast<std::size_t>(g_out_len);
    if (n == 0 || g_out_gone) return;
    g_out_len = 0;
    const int flags = fcntl(1, F_GETFL);
    if (flags < 0) return;
    fcntl(1, F_SETFL, flags | O_NONBLOCK);
    const char* at = g_out;
    bool waited = false;
    while (n > 0) {
        const ssize_t w = write(1, at, n);
        if (w > 0) {
            at += w;
            n -= static_cast<std::size_t>(w);
            waited = false;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waited) {
            struct pollfd p {1, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) {
                waited = true;
                continue;
            }
        }
        break;
    }
    fcntl(1, F_SETFL, flags);
}

// Nobody will ever read standard output again: the run is over.  Ends it
// at once, the terminal given back, with status 0.
[[noreturn]] void end_for_gone_reader() {
    display_flush();
    display_restore();
    keyboard_release();
    _exit(0);
}

void flush_out_buffer() {
    write_out_buffer();
    if (g_out_gone) end_for_gone_reader();
}

void buffered_stdout_write(const char* bytes, std::size_t count) {
    if (g_out_gone) return;
    if (static_cast<std::size_t>(g_out_len) + count > sizeof g_out) flush_out_buffer();
    if (count >= sizeof g_out) {
        if (!write_all(1, bytes, count) && errno == EPIPE) {
            g_out_gone = 1;
            end_for_gone_reader();
        }
        return;
    }
    std::memcpy(g_out + g_out_len, bytes, count);
    g_out_len = static_cast<std::sig_atomic_t>(g_out_len + static_cast<std::sig_atomic_t>(count));
}

// Whether the user's locale encodes text as UTF-8.  The program itself
// keeps the "C" locale, so nothing else changes behaviour with it.
bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

void set_handler(int sig, void (*handler)(int), int flags = SA_RESTART) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART: a call interrupted by a signal we handle (a resize, a
    // continue) goes on.  The waits for input are polls, which a handled
    // signal always interrupts, so that they can redraw.
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Async-signal-safe: everything written so far goes out, and the terminal
// gets its modes and its display state back.
void restore_terminal_from_signal() {
    write_out_buffer_from_signal();
    display_signal_restore();
    keyboard_restore_mode();
}

// Ends the process by the same signal, so that the parent sees why.
void fatal_signal(int sig) {
    restore_terminal_from_signal();
    set_handler(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void stop_signal(int) {
    const int saved_errno = errno;
    restore_terminal_from_signal();
    set_handler(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    set_handler(SIGTSTP, stop_signal);
    keyboard_reapply_mode();
    display_note_resumed();
    errno = saved_errno;
}

void continue_signal(int) {
    const int saved_errno = errno;
    // Stopped by SIGSTOP, which cannot be caught, or continued in the
    // background: the shell may have set its own modes and drawn on the
    // screen meanwhile.  The modes are taken again only in the foreground.
    keyboard_reapply_mode();
    display_note_resumed();
    errno = saved_errno;
}

void resize_signal(int) { display_note_resized(); }

// A fault in the program itself may be a stack overflow: its handler runs
// on a stack of its own.
alignas(16) char g_fault_stack[1 << 16];

void install_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    stack_t stack {};
    stack.ss_sp = g_fault_stack;
    stack.ss_size = sizeof g_fault_stack;
    const bool alt_stack = sigaltstack(&stack, nullptr) == 0;
    // Every signal whose default action ends the process.  What the parent
    // chose to ignore (nohup, a background job) stays ignored.
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                    SIGXFSZ, SIGSYS, SIGTRAP, SIGPOLL, SIGTSTP}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        set_handler(sig, sig == SIGTSTP ? stop_signal : fatal_signal);
    }
    // Faults of the program itself (an assertion or an uncaught exception
    // ends in SIGABRT).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        set_handler(sig, fatal_signal, alt_stack ? SA_ONSTACK : 0);
    set_handler(SIGCONT, continue_signal);
    set_handler(SIGWINCH, resize_signal);
}

// Standard handles that are closed get a stand-in first, so that nothing
// opened later (the terminal) lands on one of them: a closed standard input
// is one that has ended, a closed standard output one that refuses every
// write.
void fill_closed_standard_handles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int stand_in = fd == 0 ? open("/dev/null", O_RDONLY) : open("/dev/full", O_WRONLY);
        if (stand_in < 0 && fd != 0) stand_in = open("/dev/null", O_WRONLY);
        if (stand_in >= 0 && stand_in != fd) {
            dup2(stand_in, fd);
            close(stand_in);
        }
    }
}

void raw_stdout_write(const std::uint8_t* bytes, std::size_t count) {
    if (stdout_stream_terminal) {
        std::string back;
        stream_echo_retract(back);
        if (!back.empty()) buffered_stdout_write(back.data(), back.size());
    }
    buffered_stdout_write(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever gave it to us, and
            // a slow reader: wait until it takes the bytes.
            struct pollfd p {fd, POLLOUT, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            continue;
        }
        // A full disk, a closed pipe, a terminal that is gone: the bytes
        // are lost (errno says why).
        return false;
    }
    return true;
}

void flush_before_wait() {
    flush_out_buffer();
    display_flush();
}

bool in_foreground(int fd) {
    const pid_t group = tcgetpgrp(fd);
    // Not our controlling terminal (or no terminal at all): nobody else
    // draws on it by job control.
    return group < 0 || group == getpgrp();
}

}  // namespace posix

void system_open() {
    using namespace posix;
    fill_closed_standard_handles();
    install_signals();
    stdin_console = isatty(0) != 0;
    stdout_console = isatty(1) != 0;
    utf8_locale = locale_is_utf8();
    // The display: standard output when it is the terminal; the controlling
    // terminal when only standard input is (the user sees the echo of what
    // is typed); none when neither handle is a terminal, so that a script
    // run from an interactive shell leaves that shell's screen alone.
    int fd = -1;
    if (stdout_console) fd = 1;
    else if (stdin_console) fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    display_open(fd, utf8_locale);
    // A terminal that cannot place its cursor (TERM=dumb) cannot show the
    // screen; it gets the dialogue as a stream, as a file would.
    if (stdout_console && !display_addressable()) {
        stdout_console = false;
        stdout_stream_terminal = true;
    }
    keyboard_open(utf8_locale);
    // The console's cursor at start, when the terminal can tell us.
    int row = 0;
    int col = 0;
    int style = -1;
    if (display_addressable() && stdin_console && in_foreground(0) &&
        keyboard_query_start(display_fd(), display_can_ask_style(), row, col, style)) {
        display_set_start_cursor(row, col);
        display_set_start_style(style);
    }
}

bool stdin_is_console() { return posix::stdin_console; }
bool stdout_is_console() { return posix::stdout_console; }

void stdout_write(const std::uint8_t* bytes, std::size_t count) {
    using namespace posix;
    // On the console, bytes for standard output go where the console
    // shows them, so that the display keeps track of what is on it.
    if (stdout_console) {
        console_output(bytes, count);
        return;
    }
    // The common case of a script, straight into the buffer: a script that
    // is asked again and again makes half a dozen of these per answer.
    const auto used = static_cast<std::size_t>(g_out_len);
    if (!stdout_stream_terminal && count <= sizeof g_out - used) {
        std::memcpy(g_out + used, bytes, count);
        g_out_len = static_cast<std::sig_atomic_t>(used + count);
        return;
    }
    raw_stdout_write(bytes, count);
}

void console_output(const std::uint8_t* bytes, std::size_t count) {
    using namespace posix;
    // A console that cannot place its cursor was turned into a stream at
    // system_open, so a console here can always be addressed.
    if (stdout_console) display_teletype(bytes, count);
    else raw_stdout_write(bytes, count);
}

std::optional<std::string> environment_value(std::string_view name) {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=')
            return std::string(text.substr(name.size() + 1));
    }
    return std::nullopt;
}

void pause_briefly() {
    posix::flush_before_wait();
    struct timespec wait {0, 100 * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void process_exit(int status) {
    posix::flush_out_buffer();
    display_flush();
    display_restore();
    posix::keyboard_release();
    std::exit(status);
}

}  // namespace velq::platform
