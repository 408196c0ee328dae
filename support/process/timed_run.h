// One timed run of a program for the whole-process benchmarks: the input
// file, rewound, as its standard input, /dev/null as its standard output,
// a session of its own and an empty environment (so that neither NO87 nor
// the terminal of whoever runs the benchmark changes what is measured).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velq::test {

struct TimedRun {
    double seconds;
    long peak_rss_kb;
};

// command[0] is a path, or a name looked up in the default search path.
// A run that does not end with status 0 ends the benchmark: its figure
// would mean nothing.
inline TimedRun timed_run(std::vector<std::string> command, int input_fd) {
    ::lseek(input_fd, 0, SEEK_SET);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(input_fd, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        char* env[] = {nullptr};
        ::execvpe(argv[0], argv.data(), env);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not end normally\n", command.back().c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

}  // namespace velq::test
