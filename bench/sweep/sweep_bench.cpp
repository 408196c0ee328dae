// velq-sweep's speed and memory beside what a peer calculator does: the same
// formula in plain double precision, each row printed with printf("%.7g").
//
//   sweep_bench [ROWS_FOR_MEMORY]
//
// Prints rows per second for the plain loop, velq-sweep on one thread and
// on every core (CSV into a sink that discards), and the peak resident
// memory of the velq-sweep program over a grid of ROWS_FOR_MEMORY rows
// (default 10^7; the target is under 16 MB at 10^8).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sweep/sweep.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// 30 frequencies x 91 lengths x 1001 placements: 2 732 730 rows.
const char* const kGrid[] = {"velq-sweep", "-f", "1:30:1", "-d", ".064", "-l", "10:100:1", "-p", "0:100:0.1",
                             "--format", "csv"};
constexpr double kGridRows = 30.0 * 91 * 1001;

std::FILE* sink() {
    std::FILE* f = std::fopen("/dev/null", "wb");
    if (!f) {
        std::perror("/dev/null");
        std::exit(1);
    }
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
}

double sweep_rows_per_second(unsigned threads) {
    std::vector<const char*> args(std::begin(kGrid), std::end(kGrid));
    const std::string count = std::to_string(threads);
    args.push_back("--threads");
    args.push_back(count.c_str());
    velq::sweep::CommandLine line =
        velq::sweep::parse_command_line(static_cast<int>(args.size()), args.data(), false, false);
    if (line.outcome != velq::sweep::CommandLine::Run) {
        std::fprintf(stderr, "bad grid: %s\n", line.error.c_str());
        std::exit(1);
    }
    std::FILE* out = sink();
    const auto start = Clock::now();
    const int status = velq::sweep::run_job(line.job, out, nullptr, {}, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fclose(out);
    if (status != 0) std::exit(1);
    return kGridRows / seconds;
}

// The peer: the same steps in double, no rounding to single, printed as C
// prints a double to seven digits.
double plain_rows_per_second() {
    std::FILE* out = sink();
    std::fputs("frequency,diameter,length,placement,half_wave,overall,distance,inductance,reactance\n", out);
    const auto start = Clock::now();
    const double d = 0.064;
    for (int fi = 1; fi <= 30; ++fi) {
        const double f = fi;
        for (int li = 10; li <= 100; ++li) {
            const double l = li;
            for (int pi = 0; pi <= 1000; ++pi) {
                const double p = pi * 0.1;
                const double half_wave = 468 / f;
                const double overall = l * 0.01 * half_wave;
                const double distance = p * 0.01 * overall / 2;
                const double inner = 234 / f - distance;
                const double outer = overall / 2 - distance;
                const double scale = 14705.8828125 / (f * f * (3.14159 * 3.14159));
                const double inner_log = (std::log(24 * inner / d) - 1) / inner;
                const double inner_wave = (1 - f * distance / 234) * (1 - f * distance / 234) - 1;
                const double outer_log = (std::log(24 * outer / d) - 1) / outer;
                const double outer_wave = (outer * f / 234) * (outer * f / 234) - 1;
                const double inductance = (inner_log * inner_wave - outer_log * outer_wave) * scale;
                const double reactance = 6.284 * f * inductance;
                std::fprintf(out, "%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g,%.7g\n", f, d, l, p, half_wave, overall,
                             distance, inductance, reactance);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fclose(out);
    return kGridRows / seconds;
}

// velq-sweep itself over a grid of about `rows` rows, on every core; its
// peak resident set as the kernel counts it.
long peak_rss_kb(double rows, double& actual_rows) {
    const long placements = std::max(1L, std::lround(rows / 1000));
    actual_rows = 1000.0 * static_cast<double>(placements);
    const std::string p = "0:" + std::to_string(placements - 1) + ":1";
    const char* args[] = {VELQ_SWEEP_BINARY, "-f", "1:10:1", "-d", ".064", "-l", "1:100:1", "-p", p.c_str(),
                          "--format", "csv", "-o", "/dev/null", nullptr};
    pid_t pid;
    if (posix_spawn(&pid, VELQ_SWEEP_BINARY, nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
        std::perror(VELQ_SWEEP_BINARY);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velq-sweep failed\n");
        std::exit(1);
    }
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const double memory_rows = argc > 1 ? std::atof(argv[1]) : 1e7;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    const double plain = plain_rows_per_second();
    const double one = sweep_rows_per_second(1);
    const double all = sweep_rows_per_second(cores);
    std::printf("rows per second, %.0f rows of CSV into a discarding sink\n\n", kGridRows);
    std::printf("%-34s %14s %10s\n", "", "rows/s", "ratio");
    std::printf("%-34s %14.4g %10s\n", "plain double loop, printf(\"%.7g\")", plain, "1");
    std::printf("%-34s %14.4g %10.2f   target >= 1 (vs the plain loop)\n", "velq-sweep, 1 thread", one, one / plain);
    char label[64];
    std::snprintf(label, sizeof label, "velq-sweep, %u threads", cores);
    std::printf("%-34s %14.4g %10.2f   target >= 0.8 (vs %u x 1 thread)\n", label, all, all / (cores * one), cores);

    double rows = 0;
    const long kb = peak_rss_kb(memory_rows, rows);
    std::printf("\npeak resident memory of velq-sweep over %.3g rows: %.1f MB (target < 16 MB at 1e8 rows)\n", rows,
                static_cast<double>(kb) / 1024);
    return 0;
}
