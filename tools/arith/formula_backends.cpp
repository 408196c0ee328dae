// The coil formula, step by step, on both back ends: for random realistic
// and extreme answer sets, the Single stored at every step and the error
// that ends the evaluation must be the same.
//   arith_formula_backends [answer sets]   (default 10^6)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arith/power_log.h"
#include "arith/soft_float.h"
#include "arith/x87.h"
#include "support/arith/operands.h"

#if VELQ_HAVE_X87

using namespace velq;

namespace {


struct Failed {
    int error;
};

struct Answers {
    std::uint32_t frequency, diameter, length, placement;
};

struct Outcome {
    std::uint32_t stored[12] = {};
    int steps = 0;  // steps completed
    int error = 0;
};

inline constexpr std::uint8_t kUnmasked = x87_facts::kUnmaskedFaults;

int error_of(std::uint8_t flags) {
    if (flags & FaultStack) return 5;
    if (flags & FaultInvalid) return 6;
    if (flags & FaultZeroDivide) return 11;
    return 6;
}

template <class Ops>
struct Formula {
    static Extended checked(ExtendedResult r) {
        if (r.flags & kUnmasked) throw Failed{error_of(r.flags)};
        return r.value;
    }
    static Extended ld(std::uint32_t bits) { return Ops::load_single(Single{bits}).value; }
    static Extended add(Extended a, Extended b) { return checked(Ops::add(a, b)); }
    static Extended sub(Extended a, Extended b) { return checked(Ops::subtract(a, b)); }
    static Extended mul(Extended a, Extended b) { return checked(Ops::multiply(a, b)); }
    static Extended div(Extended a, Extended b) { return checked(Ops::divide(a, b)); }
    static Extended pow2(Extended x) {
        const MathOutcome o = power_log::power<Ops>(x, ld(0x40000000));
        if (o.fault == MathFaultKind::Domain || o.fault == MathFaultKind::Singularity) throw Failed{5};
        if (o.fault == MathFaultKind::Overflow) throw Failed{6};
        return o.value;
    }
    static Extended ln(Extended x) {
        const MathOutcome o = power_log::natural_log<Ops>(x);
        if (o.fault == MathFaultKind::Domain || o.fault == MathFaultKind::Singularity) throw Failed{5};
        if (o.fault == MathFaultKind::Overflow) throw Failed{6};
        return o.value;
    }

    static Outcome run(const Answers& a) {
        Outcome out;
        auto store = [&](Extended x) {
            const SingleResult s = Ops::store_single(x);
            if (s.flags & kUnmasked) throw Failed{error_of(s.flags)};
            out.stored[out.steps++] = s.value.bits;
            return s.value.bits;
        };
        try {
            const Extended f = ld(a.frequency);
            const Extended one = ld(0x3F800000), two = ld(0x40000000), c234 = ld(0x436A0000), c24 = ld(0x41C00000);
            const Extended hundredth = ld(0x3C23D70A);
            const std::uint32_t half_wave = store(div(ld(0x43EA0000), f));
            const std::uint32_t overall = store(mul(mul(ld(a.length), hundredth), ld(half_wave)));
            const std::uint32_t coil = store(div(mul(mul(ld(a.placement), hundredth), ld(overall)), two));
            const std::uint32_t inner = store(sub(div(c234, f), ld(coil)));
            const std::uint32_t outer = store(sub(div(ld(overall), two), ld(coil)));
            const std::uint32_t scale = store(div(ld(0x4665C788), mul(pow2(f), pow2(ld(0x40490FD0)))));
            const std::uint32_t inner_log =
                store(div(sub(ln(div(mul(c24, ld(inner)), ld(a.diameter))), one), ld(inner)));
            const std::uint32_t inner_wave = store(sub(pow2(sub(one, div(mul(f, ld(coil)), c234))), one));
            const std::uint32_t outer_log =
                store(div(sub(ln(div(mul(c24, ld(outer)), ld(a.diameter))), one), ld(outer)));
            const std::uint32_t outer_wave = store(sub(pow2(div(mul(ld(outer), f), c234)), one));
            const std::uint32_t inductance = store(mul(
                sub(mul(ld(inner_log), ld(inner_wave)), mul(ld(outer_log), ld(outer_wave))), ld(scale)));
            store(mul(mul(ld(0x40C91687), f), ld(inductance)));
        } catch (const Failed& failed) {
            out.error = failed.error;
        }
        return out;
    }
};

std::uint32_t single_of(double v) {
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A decimal answer of a few digits, as the parser would store it.
std::uint32_t decimal(arith_test::Random& r, double low, double high) {
    const double v = low + (high - low) * static_cast<double>(r.next() >> 11) / 9007199254740992.0;
    const int digits = 1 + static_cast<int>(r.below(6));
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return single_of(std::strtof(text, nullptr));
}

Answers answers(arith_test::Random& r) {
    if (r.chance(70)) {
        return {decimal(r, 0.1, 500), decimal(r, 0.001, 3), decimal(r, 1, 100), decimal(r, 0, 100)};
    }
    auto extreme = [&] {
        switch (r.below(6)) {
            case 0:
                return static_cast<std::uint32_t>(r.next());  // any Single, NaN patterns aside
            case 1:
                return static_cast<std::uint32_t>(r.below(2)) << 31;  // zero
            case 2:
                return single_of(static_cast<double>(r.below(20000)));  // whole numbers
            default:
                return decimal(r, -1000, 1000);
        }
    };
    Answers a{extreme(), extreme(), extreme(), extreme()};
    for (std::uint32_t* v : {&a.frequency, &a.diameter, &a.length, &a.placement}) {
        if ((*v & 0x7F800000u) == 0x7F800000u) *v &= 0xFF7FFFFFu;  // the parser never gives Inf or NaN
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000L;
    // The worked example first, so a slip in the steps above shows at once.
    x87::initialise();
    const Answers example{0x40E4CCCD, 0x3D83126F, 0x428C0000, 0x42480000};
    for (const Outcome& o : {Formula<SoftOps>::run(example), Formula<HardOps>::run(example)}) {
        if (o.steps != 12 || o.stored[10] != 0x41220B11u || o.stored[11] != 0x43E38599u) {
            std::printf("worked example wrong: %d steps, inductance %08X, reactance %08X\n", o.steps, o.stored[10],
                        o.stored[11]);
            return 2;
        }
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<long> differ(threads, 0), errors(threads, 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            x87::initialise();
            arith_test::Random r(0xF0F0 + t);
            const long share = n / threads + (t < n % threads ? 1 : 0);
            for (long i = 0; i < share; ++i) {
                const Answers a = answers(r);
                const Outcome s = Formula<SoftOps>::run(a);
                const Outcome h = Formula<HardOps>::run(a);
                if (s.error != 0) ++errors[t];
                if (s.steps != h.steps || s.error != h.error ||
                    std::memcmp(s.stored, h.stored, sizeof s.stored) != 0) {
                    ++differ[t];
                    int step = 0;
                    while (step < 12 && s.stored[step] == h.stored[step]) ++step;
                    std::printf("DIFFER %08X %08X %08X %08X: step %d software %08X error %d, x87 %08X error %d\n",
                                a.frequency, a.diameter, a.length, a.placement, step + 1, s.stored[step % 12],
                                s.error, h.stored[step % 12], h.error);
                }
            }
        });
    }
    for (auto& t : pool) t.join();
    long d = 0, e = 0;
    for (unsigned t = 0; t < threads; ++t) {
        d += differ[t];
        e += errors[t];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld answer sets (%ld ending in an error), %ld differing between the back ends, %.1f s\n", n, e, d,
                seconds);
    return d == 0 ? 0 : 1;
}

#else
int main() {
    std::puts("no x87 unit on this architecture");
    return 0;
}
#endif
