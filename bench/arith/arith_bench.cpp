// Cost per operation of each back end through the public free functions,
// and the ratio software / hardware.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "arith/arith.h"
#include "arith/soft_float.h"
#include "support/arith/operands.h"

namespace velq {
namespace {

constexpr std::size_t kOperands = 1024;  // a power of two
constexpr Location kAt{1};

// Values like those of the coil formula: Singles of ordinary magnitude,
// loaded exactly.
std::vector<Extended> operands(std::uint64_t seed) {
    arith_test::Random r(seed);
    std::vector<Extended> v(kOperands);
    for (auto& x : v) {
        const auto e = static_cast<std::uint32_t>(100 + r.below(60));
        x = soft::load_single(Single{(e << 23) | static_cast<std::uint32_t>(r.next() & 0x7FFFFF)}).value;
    }
    return v;
}

const std::vector<Extended> kA = operands(1);
const std::vector<Extended> kB = operands(2);
const Extended kTwo{1ull << 63, 0x4000};

template <class Op>
void run(benchmark::State& state, Backend backend, Op op) {
    if (backend == Backend::X87 && !x87_available()) {
        state.SkipWithError("no x87 unit");
        return;
    }
    use_backend(backend);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(kA[i], kB[i]));
        i = (i + 1) & (kOperands - 1);
    }
    use_backend(Backend::Software);
}

#define VELQ_BENCH_OP(name, expr)                                                                   \
    void name##_software(benchmark::State& s) {                                                     \
        run(s, Backend::Software, [](Extended a, Extended b) { (void)b; return expr; });      \
    }                                                                                               \
    void name##_hardware(benchmark::State& s) {                                                     \
        run(s, Backend::X87, [](Extended a, Extended b) { (void)b; return expr; });      \
    }                                                                                               \
    BENCHMARK(name##_software);                                                                     \
    BENCHMARK(name##_hardware)

VELQ_BENCH_OP(add, add(a, b, kAt));
VELQ_BENCH_OP(subtract, subtract(a, b, kAt));
VELQ_BENCH_OP(multiply, multiply(a, b, kAt));
VELQ_BENCH_OP(divide, divide(a, b, kAt));
VELQ_BENCH_OP(store_single, store_single(a, kAt));
VELQ_BENCH_OP(power, power(a, kTwo, kAt));
VELQ_BENCH_OP(natural_log, natural_log(a, kAt));

// Collects the time of each run so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace
}  // namespace velq

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velq::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-14s %12s %12s %8s\n", "operation", "software ns", "x87 ns", "ratio");
    for (const char* op : {"add", "subtract", "multiply", "divide", "store_single", "power", "natural_log"}) {
        const auto s = reporter.times.find(std::string(op) + "_software");
        const auto h = reporter.times.find(std::string(op) + "_hardware");
        if (s == reporter.times.end() || h == reporter.times.end() || h->second <= 0) continue;
        std::printf("%-14s %12.2f %12.2f %8.2f\n", op, s->second, h->second, s->second / h->second);
    }
    benchmark::Shutdown();
    return 0;
}
