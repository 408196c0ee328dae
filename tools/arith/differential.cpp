// The software back end against this machine's x87 unit, on any number of
// random and edge operands per operation, on all cores.
//   arith_differential [cases per operation]   (default 10^8)
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "arith/soft_float.h"
#include "arith/x87.h"
#include "support/arith/operands.h"

#if VELQ_HAVE_X87

using namespace velq;

namespace {

enum Op { Add, Subtract, Multiply, Divide, StoreSingle, StoreDouble, LoadSingle, LoadDouble, kOps };
const char* const kNames[kOps] = {"add",          "subtract",     "multiply",    "divide",
                                  "store_single", "store_double", "load_single", "load_double"};

std::mutex print_lock;
std::atomic<long> printed{0};

void mismatch(Op op, const char* operands, std::uint64_t soft_bits, std::uint16_t soft_se, int soft_flags,
              std::uint64_t hard_bits, std::uint16_t hard_se, int hard_flags) {
    if (printed.fetch_add(1) >= 50) return;
    const std::lock_guard<std::mutex> lock(print_lock);
    std::printf("MISMATCH %s(%s): software %04X:%016" PRIX64 " flags %02X, x87 %04X:%016" PRIX64 " flags %02X\n",
                kNames[op], operands, soft_se, soft_bits, soft_flags, hard_se, hard_bits, hard_flags);
}

void worker(long n, std::uint64_t seed, long* failures) {
    x87::initialise();
    arith_test::Random r(seed);
    char text[96];
    for (long i = 0; i < n; ++i) {
        const Extended a = arith_test::random_operand(r);
        const Extended b = r.chance(50) ? arith_test::partner(r, a) : arith_test::random_operand(r);
        std::snprintf(text, sizeof text, "%04X:%016" PRIX64 ", %04X:%016" PRIX64, a.sign_exponent, a.significand,
                      b.sign_exponent, b.significand);
        const auto binary = [&](Op op, ExtendedResult s, ExtendedResult h) {
            if (!(s.value == h.value) || s.flags != h.flags) {
                ++failures[op];
                mismatch(op, text, s.value.significand, s.value.sign_exponent, s.flags, h.value.significand,
                         h.value.sign_exponent, h.flags);
            }
        };
        binary(Add, soft::add(a, b), x87::add(a, b));
        binary(Subtract, soft::subtract(a, b), x87::subtract(a, b));
        binary(Multiply, soft::multiply(a, b), x87::multiply(a, b));
        binary(Divide, soft::divide(a, b), x87::divide(a, b));
        const SingleResult ss = soft::store_single(a);
        const SingleResult hs = x87::store_single(a);
        if (ss.value.bits != hs.value.bits || ss.flags != hs.flags) {
            ++failures[StoreSingle];
            mismatch(StoreSingle, text, ss.value.bits, 0, ss.flags, hs.value.bits, 0, hs.flags);
        }
        const DoubleResult sd = soft::store_double(a);
        const DoubleResult hd = x87::store_double(a);
        if (sd.bits != hd.bits || sd.flags != hd.flags) {
            ++failures[StoreDouble];
            mismatch(StoreDouble, text, sd.bits, 0, sd.flags, hd.bits, 0, hd.flags);
        }
        // Loads: raw bit patterns, half of them steered to subnormals and
        // the infinity/NaN exponent.
        std::uint64_t bits = b.significand ^ (std::uint64_t{a.sign_exponent} << 48);
        if ((i & 3) == 0) bits &= 0x800FFFFFFFFFFFFFu;
        if ((i & 7) == 1) bits |= 0x7FF0000000000000u;
        std::uint32_t single = static_cast<std::uint32_t>(bits >> 13);
        if ((i & 3) == 2) single &= 0x807FFFFFu;
        if ((i & 7) == 3) single |= 0x7F800000u;
        std::snprintf(text, sizeof text, "%08X / %016" PRIX64, single, bits);
        binary(LoadSingle, soft::load_single(Single{single}), x87::load_single(Single{single}));
        binary(LoadDouble, soft::load_double(bits), x87::load_double(bits));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000000L;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<long>> failures(threads, std::vector<long>(kOps, 0));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        const long share = n / threads + (t < n % threads ? 1 : 0);
        pool.emplace_back(worker, share, 0xD1FF + t, failures[t].data());
    }
    for (auto& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long total = 0;
    std::printf("%ld cases per operation on %u threads, %.1f s\n", n, threads, seconds);
    for (int op = 0; op < kOps; ++op) {
        long f = 0;
        for (unsigned t = 0; t < threads; ++t) f += failures[t][static_cast<std::size_t>(op)];
        std::printf("  %-13s %ld mismatches\n", kNames[op], f);
        total += f;
    }
    return total == 0 ? 0 : 1;
}

#else
int main() {
    std::puts("no x87 unit on this architecture");
    return 0;
}
#endif
