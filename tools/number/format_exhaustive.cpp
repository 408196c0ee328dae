// Checks format_single against an exact GMP expansion for every Single bit
// pattern (or a range of them), on all cores.
//
//   format_exhaustive [first [count]]     patterns first .. first+count-1
//                                         (hexadecimal or decimal; default
//                                         all 2^32)
//
// Prints each mismatch (up to 50), the number of mismatches and the time.
// The exit status is 1 when there is any mismatch.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/output/number_format.h"
#include "tests/number/format_reference.h"

int main(int argc, char** argv) {
    const std::uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 0;
    const std::uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : (std::uint64_t{1} << 32) - first;
    const std::uint64_t end = first + count;
    if (end > (std::uint64_t{1} << 32) || first >= end) {
        std::fprintf(stderr, "usage: %s [first [count]] within 0..2^32\n", argv[0]);
        return 2;
    }

    constexpr std::uint64_t kChunk = 1 << 16;
    std::atomic<std::uint64_t> next{first};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex print_lock;
    const auto start = std::chrono::steady_clock::now();

    auto worker = [&] {
        velq::testing::FormatReference reference;
        for (;;) {
            const std::uint64_t from = next.fetch_add(kChunk);
            if (from >= end) break;
            const std::uint64_t to = from + kChunk < end ? from + kChunk : end;
            for (std::uint64_t b = from; b < to; ++b) {
                const auto bits = static_cast<std::uint32_t>(b);
                const velq::NumberText text = velq::format_single(velq::Single{bits});
                const std::string expected = reference.text(bits);
                if (std::string(text.chars, text.length) != expected) {
                    if (mismatches.fetch_add(1) < 50) {
                        std::lock_guard lock(print_lock);
                        std::printf("%08X: got \"%.*s\", expected \"%s\"\n", bits, static_cast<int>(text.length),
                                    text.chars, expected.c_str());
                    }
                }
            }
            done.fetch_add(to - from);
        }
    };

    const unsigned threads = std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1;
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("patterns %llu (from %08llX), threads %u, mismatches %llu, time %.1f s\n",
                static_cast<unsigned long long>(done.load()), static_cast<unsigned long long>(first), threads,
                static_cast<unsigned long long>(mismatches.load()), seconds);
    return mismatches.load() == 0 ? 0 : 1;
}
