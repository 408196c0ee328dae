#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "support/process/built_program.h"

extern char** environ;

namespace velq::test {

namespace {

void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the program stopped reading
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

RunResult run_velq(const std::string& input, const std::vector<std::string>& environment, OutputTo output_to) {
    int in_pipe[2];
    int out_pipe[2];
    if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return {};

    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "NO87", 4) != 0) env_strings.emplace_back(*e);
    for (const std::string& e : environment) env_strings.push_back(e);
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> command = program_command(VELQ_BINARY);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(in_pipe[0], 0);
        if (output_to == OutputTo::DevFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
        } else {
            ::dup2(out_pipe[1], 1);
        }
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        ::execve(argv[0], argv.data(), env.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (output_to == OutputTo::ClosedPipe) ::close(out_pipe[0]);

    // Feed the input from a thread so a program that stops reading early
    // cannot dead-lock against our reading of its output.
    ::signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        write_all(in_pipe[1], input);
        ::close(in_pipe[1]);
    });

    RunResult result;
    if (output_to != OutputTo::ClosedPipe) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out_pipe[0]);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    feeder.join();
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.peak_rss_kb = usage.ru_maxrss;
    return result;
}

std::string mask_location(std::string output) {
    const std::string marker = " at address ";
    for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        const std::size_t hex = at + marker.size();
        if (hex + 9 <= output.size() && output[hex + 4] == ':') output.replace(hex, 9, "SSSS:OOOO");
    }
    return output;
}

}  // namespace velq::test
