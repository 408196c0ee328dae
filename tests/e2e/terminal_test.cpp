// The built program in a real terminal (a tmux pane of 80 x 25): what the
// screen shows, the closing key prompt, the break key, and the terminal
// settings it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process/built_program.h"

namespace {

namespace fs = std::filesystem;
using velq::test::shell_quote;

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One tmux server of our own per test, so tests can run side by side.
class Terminal : public testing::Test {
protected:
    void SetUp() override {
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        // A name of its own for every terminal: a server that is still
        // shutting down must not be taken for the next one.
        static int terminals = 0;
        const std::string name = std::to_string(::getpid()) + "-" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(++terminals);
        dir_ = fs::temp_directory_path() / ("velq-term-" + name);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "tmux.conf") << "set -g remain-on-exit on\nset -g status off\n";
        tmux_ = "tmux -L velq-" + name + " -f " + shell_quote((dir_ / "tmux.conf").string());
    }
    void TearDown() override {
        if (!tmux_.empty()) run(tmux_ + " kill-server 2>/dev/null");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs the program in the pane, between two snapshots of the terminal
    // settings; the pane then stays as the program left it.
    void start(const std::string& environment = "", const std::string& input_from = "") {
        const std::string script = "cd " + shell_quote(dir_.string()) + "; stty -g > before; " + input_from + " " +
                                   environment + " " + velq::test::program_shell_command(VELQ_BINARY) +
                                   "; echo $? > status; stty -g > after; exec sleep 600";
        run(tmux_ + " new-session -d -s t -x 80 -y 25 " + shell_quote("sh -c " + shell_quote(script)));
        ASSERT_TRUE(wait_for([&] { return screen().find("Frequency (Mhz):") != std::string::npos; }));
    }
    void type(const std::string& text) { run(tmux_ + " send-keys -t t -l " + shell_quote(text)); }
    void key(const std::string& name) { run(tmux_ + " send-keys -t t " + name); }
    std::string screen() { return run(tmux_ + " capture-pane -p -t t"); }
    std::vector<std::string> rows() {
        std::vector<std::string> lines;
        std::istringstream text(screen());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        lines.resize(25);
        return lines;
    }
    std::string query(const std::string& format) {
        std::string value = run(tmux_ + " display-message -p -t t " + shell_quote(format));
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    bool ended() { return fs::exists(dir_ / "after") && !read_file(dir_ / "after").empty(); }
    int velq_pid() {
        const std::string pid = run("pgrep -P " + query("#{pane_pid}") + " 2>/dev/null; true");
        return pid.empty() ? 0 : std::stoi(pid);
    }
    template <typename F>
    bool wait_for(F condition) {
        // Generous: a loaded machine may take seconds to start a tmux server.
        for (int i = 0; i < 2000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void expect_settings_restored() {
        ASSERT_TRUE(wait_for([&] { return ended(); })) << screen();
        EXPECT_EQ(read_file(dir_ / "before"), read_file(dir_ / "after"));
    }
    std::string status() { return read_file(dir_ / "status"); }

    fs::path dir_;
    std::string tmux_;
};

TEST_F(Terminal, WorkedExampleScreen) {
    start();
    for (const char* answer : {"7.15", ".064", "70", "50"}) {
        type(answer);
        key("Enter");
    }
    expect_settings_restored();
    const std::vector<std::string> expected = {
        "Program calculates the VELQ equation on p 6-28 of The ZUFA Antenna Book.",
        "",
        "Frequency (Mhz): 7.15",
        "Element diameter (decimal inch): .064",
        "",
        "For reference, typical halfwave length, feet:  65.45454",
        "Antenna length, percentage of half wave: 70",
        "Overall length of shortened dipole, feet:  45.81818",
        "",
        "Placement of two coils along dipole, in percent: 50",
        "Distance in feet from center for each coil:  11.45455",
        "",
        "Coil inductance, uH:  10.1277",
        "Coil reactance, ohms:  455.0437",
        "",
    };
    const auto shown = rows();
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "row " << i + 1;
    // The cursor is shown again at the start of row 16.
    EXPECT_EQ(query("#{cursor_x} #{cursor_y} #{cursor_flag}"), "0 15 1");
    EXPECT_EQ(status(), "0\n");
}

TEST_F(Terminal, ErrorReportThenOneKeyEndsTheRun) {
    start();
    type("0");
    key("Enter");
    type("1");
    key("Enter");
    ASSERT_TRUE(wait_for([&] { return screen().find("Hit any key to return to system") != std::string::npos; }))
        << screen();
    const auto shown = rows();
    EXPECT_EQ(shown[3], "Element diameter (decimal inch): 1");
    EXPECT_EQ(shown[4], "");
    EXPECT_EQ(shown[5].substr(0, 47), "Division by zero in module VELQ     at address ");
    EXPECT_EQ(shown[5].size(), 56u);
    EXPECT_EQ(shown[6], "");
    EXPECT_EQ(shown[7], "Hit any key to return to system");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(ended()) << "the prompt must wait for a key";
    type("x");
    expect_settings_restored();
    EXPECT_EQ(status(), "0\n");
}

TEST_F(Terminal, BreakKeyDuringAQuestion) {
    start();
    type("7.1");
    key("C-c");
    ASSERT_TRUE(wait_for([&] { return screen().find("Hit any key") != std::string::npos; })) << screen();
    const auto shown = rows();
    EXPECT_EQ(shown[2], "Frequency (Mhz): 7.1*Break*");
    EXPECT_EQ(shown[3], "Hit any key to return to system");
    // Keys typed before the prompt's pause is over are thrown away.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    key("Enter");
    expect_settings_restored();
    EXPECT_EQ(status(), "0\n");
}

TEST_F(Terminal, PromptIsShownWhileAPipeIsSlowToAnswer) {
    // The answers come from a pipe that waits before it writes: the screen
    // must already show the question.
    const auto began = std::chrono::steady_clock::now();
    start("", "(sleep 6; printf '7.15\\r.064\\r70\\r50\\r') |");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_FALSE(ended());
    expect_settings_restored();
    EXPECT_EQ(rows()[13], "Coil reactance, ohms:  455.0437");
}

TEST_F(Terminal, TerminalWithoutCursorAddressingGetsTheDialogueAsAStream) {
    start("TERM=dumb");
    for (const char* answer : {"7.15", ".064", "70", "50"}) {
        type(answer);
        key("Enter");
    }
    expect_settings_restored();
    const auto shown = rows();
    EXPECT_EQ(shown[2], "Frequency (Mhz): 7.15");
    EXPECT_EQ(shown[13], "Coil reactance, ohms:  455.0437");
}

TEST_F(Terminal, SignalsRestoreTheTerminal) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TearDown();
        SetUp();
        start();
        type("7.");
        int pid = 0;
        ASSERT_TRUE(wait_for([&] { return (pid = velq_pid()) != 0; }));
        ::kill(pid, signal_number);
        expect_settings_restored();
        EXPECT_EQ(status(), std::to_string(128 + signal_number) + "\n");
    }
}

}  // namespace
