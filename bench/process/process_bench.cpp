// The cost of a whole scripted run: velq answering the worked example with
// both handles redirected, against a minimal static C program started the
// same way.  Prints the median wall time of each over repeated runs, their
// ratio, and velq's peak resident memory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process/built_program.h"
#include "support/process/timed_run.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    char path[] = "/tmp/velq-bench-XXXXXX";
    const int input = ::mkstemp(path);
    const std::string answers = "7.15\r\n.064\r\n70\r\n50\r\n";
    if (input < 0 || ::write(input, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) return 1;
    ::unlink(path);

    std::vector<double> velq_times, minimal_times;
    long peak = 0;
    for (int i = 0; i < rounds; ++i) {
        // Interleaved, so that both see the same machine load.
        const velq::test::TimedRun velq = velq::test::timed_run(velq::test::program_command(VELQ_BINARY), input);
        velq_times.push_back(velq.seconds);
        peak = std::max(peak, velq.peak_rss_kb);
        minimal_times.push_back(velq::test::timed_run(velq::test::program_command(MINIMAL_BINARY), input).seconds);
    }
    const double v = median(velq_times), m = median(minimal_times);
    std::printf("whole run, %d rounds: velq %.1f us, minimal static C program %.1f us, ratio %.2f (target <= 1.5)\n",
                rounds, v * 1e6, m * 1e6, v / m);
    std::printf("velq peak resident memory: %ld KiB (target <= 4096 KiB)\n", peak);
}
