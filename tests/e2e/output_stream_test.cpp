// Standard output as a pipe the test controls: a reader that goes away, a
// reader that is slow, and the bytes written before the program waits or
// is ended by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "support/process/built_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// velq with both handles on pipes of ours.
struct Piped {
    pid_t pid = -1;
    int in = -1;   // we write its input here
    int out = -1;  // and read its output here
    int status = 0;
    bool exited = false;

    // nonblocking_output: its standard output is handed over non-blocking.
    explicit Piped(bool nonblocking_output = false) {
        int in_pipe[2];
        int out_pipe[2];
        if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return;
        if (nonblocking_output) ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
        std::vector<std::string> command = velq::test::program_command(VELQ_BINARY);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        in = in_pipe[1];
        out = out_pipe[0];
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~Piped() {
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
    }
    Piped(const Piped&) = delete;
    Piped& operator=(const Piped&) = delete;

    void close_input() {
        if (in >= 0) ::close(in);
        in = -1;
    }
    void close_output() {
        if (out >= 0) ::close(out);
        out = -1;
    }
    // Reads what comes within wait_ms into text; false at the end.
    bool read_some(std::string& text, int wait_ms) {
        struct pollfd p {out, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) return true;
        char buffer[65536];
        const ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // Reads until the text holds what, or the time is up.
    bool read_until(std::string& text, const std::string& what, int timeout_ms = 60000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (text.find(what) == std::string::npos) {
            if (Clock::now() > end || !read_some(text, 50)) return text.find(what) != std::string::npos;
        }
        return true;
    }
    std::string read_to_end(int timeout_ms = 60000) {
        std::string text;
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end && read_some(text, 50)) {
        }
        return text;
    }
    bool wait_exit(int timeout_ms = 60000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return exited = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Writes "abc\r" for ever, until the program's input is closed.
void feed_endlessly(int fd, std::atomic<bool>& stop) {
    const std::string chunk = [] {
        std::string s;
        for (int i = 0; i < 1024; ++i) s += "abc\r";
        return s;
    }();
    while (!stop) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n < 0 && errno != EINTR) return;
    }
}

// `... | velq | head -c N`: once the reader has gone, every answer would be
// asked again for ever.  The run ends instead, at once and with status 0.
TEST(OutputStream, AGoneReaderEndsTheRun) {
    for (std::size_t taken : {std::size_t{0}, std::size_t{100}, std::size_t{1} << 20}) {
        SCOPED_TRACE(taken);
        Piped velq;
        ASSERT_GT(velq.pid, 0);
        std::atomic<bool> stop{false};
        std::thread feeder(feed_endlessly, velq.in, std::ref(stop));
        std::string text;
        while (text.size() < taken && velq.read_some(text, 50)) {
        }
        velq.close_output();
        const bool ended = velq.wait_exit();
        stop = true;
        velq.close_input();
        feeder.join();
        ASSERT_TRUE(ended) << "still asking after the reader went";
        EXPECT_TRUE(WIFEXITED(velq.status) && WEXITSTATUS(velq.status) == 0) << velq.status;
    }
}

// Standard output is written in large pieces, but everything written
// before a wait for input is out by then, and everything written before a
// signal that ends the run is out before it ends.
TEST(OutputStream, NothingWrittenBeforeAWaitOrASignalIsLost) {
    const char* const kAskedAgain = "Frequency (Mhz): abc\r\n\r\nRedo from start\r\nFrequency (Mhz): ";
    for (int signal_number : {0, SIGTERM, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal_number);
        Piped velq;
        ASSERT_GT(velq.pid, 0);
        ASSERT_EQ(::write(velq.in, "abc\r", 4), 4);
        std::string text;
        ASSERT_TRUE(velq.read_until(text, kAskedAgain)) << text;
        if (signal_number == 0) {
            // The wait after a partial answer, too.
            ASSERT_EQ(::write(velq.in, "7.1", 3), 3);
            velq.close_input();
            text += velq.read_to_end();
            EXPECT_NE(text.find("Input past end of file"), std::string::npos) << text;
            continue;
        }
        ::kill(velq.pid, signal_number);
        text += velq.read_to_end();
        ASSERT_TRUE(velq.wait_exit());
        EXPECT_TRUE(WIFSIGNALED(velq.status) && WTERMSIG(velq.status) == signal_number) << velq.status;
        EXPECT_TRUE(text.ends_with(kAskedAgain)) << text;
    }
}

// A standard output left non-blocking by whoever set it up, with a reader
// that takes its time: the program waits for the reader and drops nothing.
TEST(OutputStream, ASlowReaderOnANonBlockingPipeLosesNothing) {
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "abc\r";
    input += "7.15\r.064\r70\r50\r";
    const std::string expected = velq::test::run_velq(input).output;
    ASSERT_TRUE(expected.ends_with("Coil reactance, ohms:  455.0437 \r\n\r\n"));

    Piped velq(true);
    ASSERT_GT(velq.pid, 0);
    std::thread feeder([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(velq.in, input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
        velq.close_input();
    });
    // The pipe fills at once; the program must wait well past a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    std::string text;
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < end) {
        char buffer[65536];
        const ssize_t n = ::read(velq.out, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            // A slow reader: small bites with pauses.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (n == 0 || errno != EINTR) break;
    }
    feeder.join();
    ASSERT_TRUE(velq.wait_exit());
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

}  // namespace
