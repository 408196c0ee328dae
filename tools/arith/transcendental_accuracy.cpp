// Error of the software log2 and 2^x - 1 against MPFR, and how they differ
// from this machine's FYL2X and F2XM1.
//   arith_transcendental_accuracy [count]   (default 10^7 per primitive)
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "arith/soft_float.h"
#include "arith/x87.h"
#include "support/arith/mpfr_support.h"
#include "support/arith/transcendental_args.h"

using namespace velq;

namespace {

struct Stats {
    double soft_max = 0;
    double hard_max = 0;
    Extended soft_worst_x{}, soft_worst_y{};
    std::map<long, long> diff;  // (soft - x87) in half ulps
    long count = 0;
    void merge(const Stats& o) {
        if (o.soft_max > soft_max) {
            soft_max = o.soft_max;
            soft_worst_x = o.soft_worst_x;
            soft_worst_y = o.soft_worst_y;
        }
        hard_max = std::max(hard_max, o.hard_max);
        for (auto [k, v] : o.diff) diff[k] += v;
        count += o.count;
    }
};

void run_yl2x(long n, std::uint64_t seed, Stats& s) {
    arith_test::Random r(seed);
    mpfr_t x, y, exact;
    mpfr_inits2(400, x, y, exact, static_cast<mpfr_ptr>(nullptr));
#if VELQ_HAVE_X87
    x87::initialise();
#endif
    for (long i = 0; i < n; ++i) {
        const auto a = arith_test::yl2x_args(r);
        arith_test::exact_yl2x(exact, x, y, a.y, a.x);
        const Extended soft_result = soft::yl2x(a.y, a.x).value;
        if (mpfr_zero_p(exact)) continue;
        const double e = arith_test::ulp_error(soft_result, exact);
        if (e > s.soft_max) {
            s.soft_max = e;
            s.soft_worst_x = a.x;
            s.soft_worst_y = a.y;
        }
#if VELQ_HAVE_X87
        const Extended hard_result = x87::yl2x(a.y, a.x).value;
        s.hard_max = std::max(s.hard_max, arith_test::ulp_error(hard_result, exact));
        s.diff[std::lround(2 * arith_test::ulp_difference(soft_result, hard_result, exact))]++;
#endif
        ++s.count;
    }
    mpfr_clears(x, y, exact, static_cast<mpfr_ptr>(nullptr));
}

void run_f2xm1(long n, std::uint64_t seed, Stats& s) {
    arith_test::Random r(seed);
    mpfr_t x, exact;
    mpfr_inits2(400, x, exact, static_cast<mpfr_ptr>(nullptr));
#if VELQ_HAVE_X87
    x87::initialise();
#endif
    for (long i = 0; i < n; ++i) {
        const Extended f = arith_test::f2xm1_arg(r);
        if ((f.sign_exponent & 0x7FFF) == 0) continue;
        arith_test::exact_f2xm1(exact, x, f);
        const Extended soft_result = soft::f2xm1(f).value;
        const double e = arith_test::ulp_error(soft_result, exact);
        if (e > s.soft_max) {
            s.soft_max = e;
            s.soft_worst_x = f;
        }
#if VELQ_HAVE_X87
        const Extended hard_result = x87::f2xm1(f).value;
        s.hard_max = std::max(s.hard_max, arith_test::ulp_error(hard_result, exact));
        s.diff[std::lround(2 * arith_test::ulp_difference(soft_result, hard_result, exact))]++;
#endif
        ++s.count;
    }
    mpfr_clears(x, exact, static_cast<mpfr_ptr>(nullptr));
}

template <class Run>
Stats parallel(long n, std::uint64_t seed, Run run) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Stats> parts(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        const long share = n / threads + (t < n % threads ? 1 : 0);
        pool.emplace_back([&, t, share] { run(share, seed * 1000 + t, parts[t]); });
    }
    Stats total;
    for (unsigned t = 0; t < threads; ++t) {
        pool[t].join();
        total.merge(parts[t]);
    }
    return total;
}

void report(const char* name, const Stats& s, bool two) {
    std::printf("%s: %ld arguments\n", name, s.count);
    std::printf("  software max error %.6f ulp", s.soft_max);
    if (two) {
        std::printf(" (y %04X:%016llX, x %04X:%016llX)\n", s.soft_worst_y.sign_exponent,
                    static_cast<unsigned long long>(s.soft_worst_y.significand), s.soft_worst_x.sign_exponent,
                    static_cast<unsigned long long>(s.soft_worst_x.significand));
    } else {
        std::printf(" (x %04X:%016llX)\n", s.soft_worst_x.sign_exponent,
                    static_cast<unsigned long long>(s.soft_worst_x.significand));
    }
#if VELQ_HAVE_X87
    std::printf("  x87 max error      %.6f ulp\n", s.hard_max);
    std::printf("  software - x87, in ulp:");
    for (auto [k, v] : s.diff) std::printf("  %+.1f: %ld (%.4f%%)", k / 2.0, v, 100.0 * v / s.count);
    std::printf("\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000L;
    const auto start = std::chrono::steady_clock::now();
    report("log2 (y * log2 x)", parallel(n, 1, run_yl2x), true);
    report("2^x - 1", parallel(n, 2, run_f2xm1), false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("time %.1f s\n", seconds);
    return 0;
}
