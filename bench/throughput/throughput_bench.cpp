// How fast a scripted run gets through a large input, beside cat reading
// the same file: an input of answers that are asked again and again
// ("abc" CR, each answer costing a "Redo from start" and the question),
// and an input without a CR (one endless answer, every byte past the 255th
// a bell).  Both programs read the file as standard input and write to
// /dev/null; the figure is the input's size over the wall time, the best of
// a few runs.
//   bench_throughput [megabytes] [runs]     (defaults: 100, 3)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process/built_program.h"
#include "support/process/timed_run.h"

namespace {

bool fill_file(int fd, const std::string& unit, std::size_t bytes) {
    std::string block;
    while (block.size() < (1u << 20)) block += unit;
    block.resize(1u << 20);
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(block.size(), bytes - done);
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) return false;
        done += n;
    }
    return true;
}

double best_of(const std::vector<std::string>& command, int fd, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, velq::test::timed_run(command, fd).seconds);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto bytes = static_cast<std::size_t>(megabytes * 1e6);
    struct Input {
        const char* name;
        std::string unit;
        double target;  // MB/s, 0: none
    } inputs[] = {
        {"answers asked again (abc CR)", "abc\r", 50},
        {"no CR (one endless answer)", "abc ", 0},
    };
    std::printf("%.0f MB of input, best of %d runs, output to /dev/null\n", megabytes, runs);
    for (const Input& in : inputs) {
        char path[] = "/tmp/velq-throughput-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0 || !fill_file(fd, in.unit, bytes)) return 1;
        ::unlink(path);
        const double velq = best_of(velq::test::program_command(VELQ_BINARY), fd, runs);
        const double cat = best_of({"cat"}, fd, runs);
        std::printf("%-30s velq %8.1f MB/s   cat %8.1f MB/s", in.name, megabytes / velq, megabytes / cat);
        if (in.target > 0) std::printf("   (target >= %.0f MB/s)", in.target);
        std::printf("\n");
        ::close(fd);
    }
}
