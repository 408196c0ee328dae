// The portable 128-bit integers (what 32-bit targets compute with) against
// the compiler's own type where it has one, on random and edge operands;
// and a few fixed cases that every target checks.
#include <gtest/gtest.h>

#include <cstdint>

#include "arith/uint128.h"
#include "support/arith/operands.h"

namespace velq {
namespace {

using wide::Int128;
using wide::UInt128;

struct Halves {
    std::uint64_t hi, lo;
};
Halves halves(const UInt128& x) { return {x.high(), x.low()}; }
bool operator==(Halves a, Halves b) { return a.hi == b.hi && a.lo == b.lo; }
std::ostream& operator<<(std::ostream& out, Halves h) {
    return out << std::hex << "0x" << h.hi << "'" << h.lo << std::dec;
}

// The cases the long division and the carries get wrong: exact values
// whose results are known without a native type.
TEST(UInt128, FixedCases) {
    const UInt128 max = ~UInt128(0);
    EXPECT_EQ(halves(max + 1), (Halves{0, 0}));
    EXPECT_EQ(halves(UInt128(0) - 1), (Halves{~0ull, ~0ull}));
    EXPECT_EQ(halves(UInt128(~0ull) + 1), (Halves{1, 0}));
    EXPECT_EQ(halves(UInt128(~0ull) * ~0ull), (Halves{0xFFFFFFFFFFFFFFFEull, 1}));
    EXPECT_EQ(halves(UInt128(1) << 127), (Halves{1ull << 63, 0}));
    EXPECT_EQ(halves((UInt128(1) << 127) >> 127), (Halves{0, 1}));
    EXPECT_EQ(halves(UInt128(-1)), (Halves{~0ull, ~0ull}));  // sign-extended, as a conversion does
    // 10^38 / 10^19 = 10^19, and 2^127 / 3 with remainder 2.
    UInt128 p38 = 1;
    for (int i = 0; i < 38; ++i) p38 *= 10;
    EXPECT_EQ(halves(p38), (Halves{0x4B3B4CA85A86C47Aull, 0x098A224000000000ull}));
    EXPECT_EQ(halves(p38 / 10000000000000000000ull), (Halves{0, 10000000000000000000ull}));
    EXPECT_EQ(halves((UInt128(1) << 127) / 3), (Halves{0x2AAAAAAAAAAAAAAAull, 0xAAAAAAAAAAAAAAAAull}));
    EXPECT_EQ(halves((UInt128(1) << 127) % 3), (Halves{0, 2}));
    // A divisor whose estimated quotient digit is two too large.
    const UInt128 n = UInt128::from_halves(0x7FFFFFFF80000000ull, 0);
    const UInt128 d = UInt128::from_halves(0, 0x800000000000FFFFull);
    EXPECT_EQ(halves(n / d * d + n % d), halves(n));
    EXPECT_LT(n % d, d);
    EXPECT_EQ(Int128(-7) / 2, Int128(-3));  // truncates towards zero
    EXPECT_EQ(Int128(-7) % 2, Int128(-1));  // and the remainder keeps the dividend's sign
    EXPECT_EQ(Int128(-7) >> 1, Int128(-4));  // arithmetic shift
    EXPECT_TRUE(Int128(-1) < Int128(0));
    EXPECT_TRUE((Int128(1) << 126) > Int128(-1));
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 native_u128;
__extension__ typedef __int128 native_i128;

Halves halves(native_u128 x) { return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)}; }
UInt128 portable(native_u128 x) { return UInt128::from_halves(static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)); }

// Operands with every kind of top: random, small, a single word, near a
// power of two, all ones.
native_u128 operand(arith_test::Random& r) {
    const std::uint64_t hi = r.next();
    const std::uint64_t lo = r.next();
    const auto shift = static_cast<int>(r.below(128));
    const auto nudge = r.below(3);
    const native_u128 both = (native_u128(hi) << 64) | lo;
    switch (r.below(6)) {
        case 0:
            return both;
        case 1:
            return lo >> (shift & 63);
        case 2:
            return both >> shift;
        case 3:
            return (native_u128(1) << shift) - nudge;
        case 4:
            return ~native_u128(0) - nudge;
        default:
            return (native_u128(hi >> (shift & 63)) << 64) | (lo >> (nudge * 20));
    }
}

TEST(UInt128, AgreesWithTheNativeType) {
    arith_test::Random r(128);
    for (int i = 0; i < 200000; ++i) {
        const native_u128 a = operand(r);
        const native_u128 b = operand(r);
        const int shift = static_cast<int>(r.below(128));
        const UInt128 pa = portable(a), pb = portable(b);
        ASSERT_EQ(halves(pa + pb), halves(a + b));
        ASSERT_EQ(halves(pa - pb), halves(a - b));
        ASSERT_EQ(halves(pa * pb), halves(a * b));
        ASSERT_EQ(halves(pa << shift), halves(a << shift));
        ASSERT_EQ(halves(pa >> shift), halves(a >> shift));
        ASSERT_EQ(halves(pa & pb), halves(a & b));
        ASSERT_EQ(halves(pa | pb), halves(a | b));
        ASSERT_EQ(halves(~pa), halves(~a));
        ASSERT_EQ(pa < pb, a < b);
        ASSERT_EQ(pa == pb, a == b);
        if (b != 0) {
            ASSERT_EQ(halves(pa / pb), halves(a / b)) << halves(a) << " / " << halves(b);
            ASSERT_EQ(halves(pa % pb), halves(a % b)) << halves(a) << " % " << halves(b);
        }
        const auto sa = static_cast<native_i128>(a), sb = static_cast<native_i128>(b);
        const Int128 qa(pa), qb(pb);
        ASSERT_EQ(halves(UInt128(qa >> shift)), halves(static_cast<native_u128>(sa >> shift)));
        ASSERT_EQ(qa < qb, sa < sb);
        ASSERT_EQ(halves(UInt128(qa * qb)), halves(a * b));
        if (sb != 0 && !(sa == (native_i128(1) << 127) && sb == -1)) {
            ASSERT_EQ(halves(UInt128(qa / qb)), halves(static_cast<native_u128>(sa / sb)));
            ASSERT_EQ(halves(UInt128(qa % qb)), halves(static_cast<native_u128>(sa % sb)));
        }
        ASSERT_EQ(static_cast<std::uint64_t>(pa), static_cast<std::uint64_t>(a));
        ASSERT_EQ(static_cast<std::int64_t>(qa), static_cast<std::int64_t>(sa));
    }
}
#endif

}  // namespace
}  // namespace velq
