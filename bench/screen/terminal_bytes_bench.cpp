// What velq costs a terminal: the bytes it writes to a real pseudo-terminal
// for the worked example, against the characters visible on the finished
// screen.  Measured twice: with the answers arriving all at once (pasted or
// scripted type-ahead) and with one key at a time, as a person types.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Measure {
    std::size_t bytes = 0;
};

void drain(int master, Measure& m, int timeout_ms) {
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        m.bytes += static_cast<std::size_t>(n);
    }
}

// Starts velq on a new pseudo-terminal and waits for its first prompt.
pid_t start(int& master, Measure& m) {
    winsize size{25, 80, 0, 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("NO87");
        char* argv[] = {const_cast<char*>(VELQ_BINARY), nullptr};
        ::execv(VELQ_BINARY, argv);
        ::_exit(127);
    }
    drain(master, m, 200);
    return pid;
}

void finish(pid_t pid, int master) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
}

std::size_t run(bool one_key_at_a_time) {
    int master = -1;
    Measure m;
    const pid_t pid = start(master, m);
    const std::string answers = "7.15\r.064\r70\r50\r";
    if (one_key_at_a_time) {
        for (char c : answers) {
            if (::write(master, &c, 1) != 1) break;
            drain(master, m, 20);
        }
    } else if (::write(master, answers.data(), answers.size()) < 0) {
        std::perror("write");
    }
    drain(master, m, 300);
    finish(pid, master);
    return m.bytes;
}

// The bytes the terminal receives while 255 pasted characters go into the
// first, empty entry.
std::size_t paste_bytes() {
    int master = -1;
    Measure before;
    const pid_t pid = start(master, before);
    const std::string paste(255, '7');
    Measure m;
    if (::write(master, paste.data(), paste.size()) < 0) std::perror("write");
    drain(master, m, 300);
    const char break_key = 3;
    if (::write(master, &break_key, 1) == 1) {
        Measure rest;
        drain(master, rest, 300);
        const char any_key = 'x';
        if (::write(master, &any_key, 1) < 0) std::perror("write");
    }
    finish(pid, master);
    return m.bytes;
}

}  // namespace

int main() {
    // The fifteen lines of the finished screen, without trailing blanks.
    const char* const screen[] = {
        "Program calculates the VELQ equation on p 6-28 of The ZUFA Antenna Book.",
        "Frequency (Mhz): 7.15",
        "Element diameter (decimal inch): .064",
        "For reference, typical halfwave length, feet:  65.45454",
        "Antenna length, percentage of half wave: 70",
        "Overall length of shortened dipole, feet:  45.81818",
        "Placement of two coils along dipole, in percent: 50",
        "Distance in feet from center for each coil:  11.45455",
        "Coil inductance, uH:  10.1277",
        "Coil reactance, ohms:  455.0437",
    };
    std::size_t visible = 0;
    for (const char* line : screen) visible += std::string(line).size();
    for (bool typed : {false, true}) {
        const std::size_t bytes = run(typed);
        std::printf("worked example, answers %s: %zu bytes to the terminal for %zu visible characters, %.2f bytes each "
                    "(target <= 1.3)\n",
                    typed ? "typed one key at a time" : "arriving at once", bytes, visible,
                    static_cast<double>(bytes) / static_cast<double>(visible));
    }
    const std::size_t pasted = paste_bytes();
    std::printf("paste of 255 characters into an empty entry: %zu bytes to the terminal, %.2f per character "
                "(target <= 1.5)\n",
                pasted, static_cast<double>(pasted) / 255.0);
}
