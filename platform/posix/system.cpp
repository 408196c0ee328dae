// The operating-system side of the terminal platform: the standard
// handles, standard output, the end of the process, and the signals that
// must not leave the terminal in our modes.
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

void set_handler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for a key comes back after a stop, to redraw.
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

void restore_terminal_from_signal() {
    g_in_signal_handler = 1;
    display_restore();
    keyboard_restore_mode();
    g_in_signal_handler = 0;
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
    // Stopped by SIGSTOP, which cannot be caught: the shell may have set
    // its own modes meanwhile.
    keyboard_reapply_mode();
    display_note_resumed();
    errno = saved_errno;
}

void install_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // What the parent chose to ignore (nohup, a background job) stays
        // ignored.
        if (old.sa_handler == SIG_IGN) continue;
        set_handler(sig, sig == SIGTSTP ? stop_signal : fatal_signal);
    }
    set_handler(SIGCONT, continue_signal);
}

void raw_stdout_write(const std::uint8_t* bytes, std::size_t count) {
    write_all(1, reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

void write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p {fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) continue;
        }
        // A full disk, a closed pipe, a terminal that is gone: the bytes
        // are lost.
        return;
    }
}

}  // namespace posix

void system_open() {
    using namespace posix;
    install_signals();
    stdin_console = isatty(0) != 0;
    stdout_console = isatty(1) != 0;
    utf8_locale = locale_is_utf8();
    int fd = -1;
    if (stdout_console) fd = 1;
    else fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    display_open(fd, utf8_locale);
    // A terminal that cannot place its cursor (TERM=dumb) cannot show the
    // screen; it gets the dialogue as a stream, as a file would.
    if (stdout_console && !display_addressable()) stdout_console = false;
    keyboard_open(utf8_locale);
    // The console's cursor at start, when the terminal can tell us.
    int row = 0;
    int col = 0;
    if (display_addressable() && stdin_console && keyboard_query_cursor(display_fd(), row, col))
        display_set_start_cursor(row, col);
}

bool stdin_is_console() { return posix::stdin_console; }
bool stdout_is_console() { return posix::stdout_console; }

void stdout_write(const std::uint8_t* bytes, std::size_t count) {
    // On the console, bytes for standard output go where the console
    // shows them, so that the display keeps track of what is on it.
    if (posix::stdout_console) console_output(bytes, count);
    else posix::raw_stdout_write(bytes, count);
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
    display_flush();
    struct timespec wait {0, 100 * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void process_exit(int status) {
    display_flush();
    display_restore();
    posix::keyboard_release();
    std::exit(status);
}

}  // namespace velq::platform
