// The software back end against this machine's x87 unit: bit-identical
// results and identical exception flags for every exact operation.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

#include "arith/power_log.h"
#include "arith/soft_float.h"
#include "arith/x87.h"
#include "support/arith/operands.h"

#if VELQ_HAVE_X87

namespace velq {
namespace {

using arith_test::Random;


constexpr int kCases = 200000;

// The x87 unit qemu-user emulates for a 32-bit x86 cross build never raises
// the denormal-operand exception.  Control word 1332h masks it, so nothing
// the program does depends on it; under an emulator that flag is left out
// of the comparison, and every other flag and every result must agree.
#ifdef VELQ_EMULATOR
constexpr std::uint8_t kComparedFlags = static_cast<std::uint8_t>(~FaultDenormal);
#else
constexpr std::uint8_t kComparedFlags = 0xFF;
#endif

bool flags_differ(std::uint8_t soft_flags, std::uint8_t hard_flags) {
    return ((soft_flags ^ hard_flags) & kComparedFlags) != 0;
}

std::string hex(Extended x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
    return buf;
}

// How many units of the smaller one's last place two finite values of the
// same sign lie apart; -1 when their signs or binades are too far apart.
std::int64_t units_apart(Extended a, Extended b) {
    if ((a.sign_exponent ^ b.sign_exponent) & 0x8000) return -1;
    int ea = a.sign_exponent & 0x7FFF;
    int eb = b.sign_exponent & 0x7FFF;
    if (ea < eb) {
        std::swap(a, b);
        std::swap(ea, eb);
    }
    if (ea - eb > 1) return -1;
    const u128 big = u128(a.significand) << (ea - eb);
    const u128 d = big > b.significand ? big - b.significand : b.significand - big;
    return d > (u128(1) << 62) ? -1 : static_cast<std::int64_t>(d);
}

class Differential : public ::testing::Test {
  protected:
    void SetUp() override { x87::initialise(); }
};

template <class Soft, class Hard>
void compare_binary(const char* name, Soft soft_op, Hard hard_op, std::uint64_t seed) {
    Random r(seed);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        const Extended a = arith_test::random_operand(r);
        const Extended b = r.chance(50) ? arith_test::partner(r, a) : arith_test::random_operand(r);
        const ExtendedResult s = soft_op(a, b);
        const ExtendedResult h = hard_op(a, b);
        if (!(s.value == h.value) || flags_differ(s.flags, h.flags)) {
            ++failures;
            ADD_FAILURE() << name << "(" << hex(a) << ", " << hex(b) << "): software " << hex(s.value) << " flags "
                          << int(s.flags) << ", x87 " << hex(h.value) << " flags " << int(h.flags);
        }
    }
}

TEST_F(Differential, Add) { compare_binary("add", soft::add, x87::add, 1); }
TEST_F(Differential, Subtract) { compare_binary("subtract", soft::subtract, x87::subtract, 2); }
TEST_F(Differential, Multiply) { compare_binary("multiply", soft::multiply, x87::multiply, 3); }
TEST_F(Differential, Divide) { compare_binary("divide", soft::divide, x87::divide, 4); }

TEST_F(Differential, StoreSingleAndDouble) {
    Random r(5);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        const Extended x = arith_test::random_operand(r);
        const SingleResult s = soft::store_single(x);
        const SingleResult h = x87::store_single(x);
        if (s.value.bits != h.value.bits || flags_differ(s.flags, h.flags)) {
            ++failures;
            ADD_FAILURE() << "store_single(" << hex(x) << "): software " << std::hex << s.value.bits << " flags "
                          << int(s.flags) << ", x87 " << h.value.bits << " flags " << int(h.flags);
        }
        const DoubleResult sd = soft::store_double(x);
        const DoubleResult hd = x87::store_double(x);
        if (sd.bits != hd.bits || flags_differ(sd.flags, hd.flags)) {
            ++failures;
            ADD_FAILURE() << "store_double(" << hex(x) << "): software " << std::hex << sd.bits << " flags "
                          << int(sd.flags) << ", x87 " << hd.bits << " flags " << int(hd.flags);
        }
    }
}

TEST_F(Differential, LoadSingleAndDouble) {
    Random r(6);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        std::uint64_t bits = r.next();
        if (r.chance(30)) bits &= 0x800FFFFFFFFFFFFFu;  // double subnormal
        if (r.chance(10)) bits |= 0x7FF0000000000000u;  // infinity or NaN
        std::uint32_t single = static_cast<std::uint32_t>(bits);
        if (r.chance(30)) single &= 0x807FFFFFu;
        if (r.chance(10)) single |= 0x7F800000u;
        const ExtendedResult s = soft::load_single(Single{single});
        const ExtendedResult h = x87::load_single(Single{single});
        if (!(s.value == h.value) || flags_differ(s.flags, h.flags)) {
            ++failures;
            ADD_FAILURE() << "load_single(" << std::hex << single << "): software " << hex(s.value) << " flags "
                          << int(s.flags) << ", x87 " << hex(h.value) << " flags " << int(h.flags);
        }
        const ExtendedResult sd = soft::load_double(bits);
        const ExtendedResult hd = x87::load_double(bits);
        if (!(sd.value == hd.value) || flags_differ(sd.flags, hd.flags)) {
            ++failures;
            ADD_FAILURE() << "load_double(" << std::hex << bits << "): software " << hex(sd.value) << " flags "
                          << int(sd.flags) << ", x87 " << hex(hd.value) << " flags " << int(hd.flags);
        }
    }
}


// The exact primitives of the power operation.
TEST_F(Differential, RoundToIntegerAndScale) {
    Random r(7);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        const Extended x = arith_test::random_operand(r);
        const ExtendedResult s = soft::frndint(x);
        const ExtendedResult h = x87::frndint(x);
        if (!(s.value == h.value) || flags_differ(s.flags, h.flags)) {
            ++failures;
            ADD_FAILURE() << "frndint(" << hex(x) << "): software " << hex(s.value) << " flags " << int(s.flags)
                          << ", x87 " << hex(h.value) << " flags " << int(h.flags);
        }
        // What the power operation scales: r in [1/2, 2), n integral.
        const int field = 0x3FFE + static_cast<int>(r.below(2));
        const Extended m = arith_test::make(false, field, arith_test::tricky_significand(r));
        const auto k = static_cast<std::int64_t>(r.below(2 * 16500)) - 16500;
        const std::uint64_t mag = static_cast<std::uint64_t>(k < 0 ? -k : k);
        Extended n{0, 0};
        if (mag != 0) {
            const int lz = __builtin_clzll(mag);
            n = arith_test::make(k < 0, 16383 + 63 - lz, mag << lz);
        }
        const ExtendedResult ss = soft::fscale(m, n);
        const ExtendedResult hs = x87::fscale(m, n);
        if (!(ss.value == hs.value) || flags_differ(ss.flags, hs.flags)) {
            ++failures;
            ADD_FAILURE() << "fscale(" << hex(m) << ", " << k << "): software " << hex(ss.value) << " flags "
                          << int(ss.flags) << ", x87 " << hex(hs.value) << " flags " << int(hs.flags);
        }
    }
}

// power and natural_log are not bit-identical (the last bit of FYL2X and
// F2XM1 is the unit's own), but the shared steps must keep the back ends
// close: natural_log within a few units in the last place, power within
// what one unit in the last place of t = 2 log2|x| makes of 2^t, about
// |t| units.
TEST_F(Differential, PowerAndLogarithmAgreeClosely) {
    Random r(8);
    const Extended two{1ull << 63, 0x4000};
    int failures = 0;
    int differing = 0;
    for (int i = 0; i < kCases / 4 && failures < 10; ++i) {
        const bool sign = r.chance(30);
        const int field = 16383 + static_cast<int>(r.below(600)) - 300;
        const Extended x = arith_test::make(sign, field, arith_test::tricky_significand(r));
        struct Pair {
            const char* what;
            MathOutcome s, h;
        };
        const Pair pairs[] = {
            {"power", power_log::power<SoftOps>(x, two), power_log::power<HardOps>(x, two)},
            {"natural_log", power_log::natural_log<SoftOps>(x), power_log::natural_log<HardOps>(x)},
        };
        for (const Pair& p : pairs) {
            if (p.s.fault != p.h.fault || units_apart(p.s.value, p.h.value) < 0) {
                ++failures;
                ADD_FAILURE() << p.what << "(" << hex(x) << "): software " << hex(p.s.value) << ", x87 " << hex(p.h.value);
                continue;
            }
            const auto d = static_cast<std::uint64_t>(units_apart(p.s.value, p.h.value));
            if (d != 0) ++differing;
            const int e = (x.sign_exponent & 0x7FFF) - 16383;
            const std::uint64_t t_size = static_cast<std::uint64_t>(2 * (e < 0 ? -e : e) + 2);
            if (d > 4 + (p.what[0] == 'p' ? 2 * t_size : 0)) {
                ++failures;
                ADD_FAILURE() << p.what << "(" << hex(x) << "): software " << hex(p.s.value) << ", x87 " << hex(p.h.value);
            }
        }
    }
    std::printf("power/natural_log results differing in the last bits: %d of %d\n", differing, kCases / 2);
}

}  // namespace
}  // namespace velq

#endif
