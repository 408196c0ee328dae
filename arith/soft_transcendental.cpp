// The software back end's primitives of the power and logarithm operations.
#include "arith/soft_core.h"
#include "arith/soft_float.h"
#include "arith/soft_tables.h"

namespace velq::soft {

// Unpacks 80-bit operands into sign, exponent and 64-bit significand, sorts out the special kinds,
// computes with integers, and packs a result with its exception flags. Rounding and scaling work
// on the significand directly. The logarithm and the exponential each reduce their argument with a
// table, sum a short series in 64-bit fixed point, and carry the result as a Wide so that its
// relative precision survives. The final rounding to 64 bits then happens once, in round_extended.
// Qn marks a fixed-point integer with n fraction bits, and every shift must keep those scales
// matched.
ExtendedResult frndint(Extended x) {
    const Unpacked u = unpack(x);
    switch (u.kind) {
        case Kind::Zero:
        case Kind::Infinity:
            return {x, 0};
        // Setting bit 62 quiets the NaN; only one that arrived with the bit clear raises invalid.
        case Kind::NaN:
            return {{x.significand | (std::uint64_t{1} << 62), x.sign_exponent},
                    ((x.significand >> 62) & 1) == 0 ? std::uint8_t{FaultInvalid} : std::uint8_t{0}};
        case Kind::Unsupported:
            return {kIndefinite, FaultInvalid};
        case Kind::Finite:
            break;
    }
    const std::uint8_t dflag = u.denormal ? FaultDenormal : 0;
    // From 2^63 up the significand has no fraction bits left, so x is already an integer.
    if (u.exponent >= 63) return {x, dflag};
    if (u.exponent < -1) return {make_zero(u.sign), static_cast<std::uint8_t>(dflag | FaultPrecision)};
    // k is 64 for magnitudes in [1/2, 1), where a plain 64-bit shift would be undefined, hence the
    // separate cases below.
    const int k = 63 - u.exponent;  // fraction bits, 1..64
    std::uint64_t whole = k == 64 ? 0 : u.significand >> k;
    const std::uint64_t rest = k == 64 ? u.significand : u.significand & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t half = std::uint64_t{1} << (k - 1);
    // Ties go to even: 2.5 gives whole = 2 with rest == half and stays 2, while 3.5 goes up to 4.
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    const std::uint8_t flags = static_cast<std::uint8_t>(dflag | (rest != 0 ? FaultPrecision : 0));
    if (whole == 0) return {make_zero(u.sign), flags};
    // Counting zeros after the increment also absorbs a carry into a new top bit, as when 3.5
    // becomes 4.
    const int lz = leading_zeros64(whole);
    return {{whole << lz, static_cast<std::uint16_t>((u.sign ? 0x8000 : 0) | (63 - lz + 16383))}, flags};
}

ExtendedResult fscale(Extended x, Extended n) {
    const Unpacked u = unpack(x);
    const Unpacked un = unpack(n);
    if (u.kind != Kind::Finite || un.kind == Kind::Zero) return {x, 0};
    std::int32_t shift = 0;
    if (un.kind == Kind::Finite && un.exponent >= 0) {
        const int e = un.exponent < 31 ? un.exponent : 31;
        // Takes the integer part: n = 5 has exponent 2 and significand 5 << 61, and the shift by
        // 61 gives back 5.
        shift = static_cast<std::int32_t>(un.significand >> (63 - e));
        if (un.sign) shift = -shift;
    }
    ExtendedResult r = round_extended(u.sign, u.exponent + shift, u128(u.significand) << 64);
    if (u.denormal) r.flags |= FaultDenormal;
    return r;
}

// The exponent field 3FFEh means 2^-1, so the significand, read as a value in [1, 2), is halved to
// about 0.6931.
Extended ldln2() { return {0xB17217F7D1CF79ACu, 0x3FFE}; }

namespace {

u128 word(const tables::Word128& w) { return (u128(w.hi) << 64) | w.lo; }

// (a * b) >> 128, exactly.
[[gnu::always_inline]] inline u128 multiply_high(u128 a, u128 b) {
    const auto a0 = static_cast<std::uint64_t>(a);
    const auto a1 = static_cast<std::uint64_t>(a >> 64);
    const auto b0 = static_cast<std::uint64_t>(b);
    const auto b1 = static_cast<std::uint64_t>(b >> 64);
    const u128 p00 = u128(a0) * b0;
    const u128 p01 = u128(a0) * b1;
    const u128 p10 = u128(a1) * b0;
    const u128 p11 = u128(a1) * b1;
    // Sums the middle column in 128 bits, because its carry into the upper half can exceed 1.
    const u128 mid = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    return p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

// (a * b) >> shift for fixed-point values that fit in 64 bits.
std::int64_t fixed_multiply(std::int64_t a, std::int64_t b, int shift) {
    // A Qa times a Qb value comes out as Q(a + b - shift); the arithmetic shift rounds towards
    // minus infinity.
    return static_cast<std::int64_t>((i128(a) * b) >> shift);
}

// A working value of about 120 significant bits: mant * 2^(exponent - 127)
// with bit 127 of mant set, or zero when mant is 0.
struct Wide {
    bool negative = false;
    std::int32_t exponent = 0;
    u128 mant = 0;
};

// value / 2^fraction_bits.
[[gnu::always_inline]] inline Wide from_fixed(i128 value, int fraction_bits) {
    Wide w;
    if (value == 0) return w;
    w.negative = value < 0;
    // Negating in unsigned arithmetic avoids signed overflow for the most negative value.
    const u128 magnitude = w.negative ? u128(0) - u128(value) : u128(value);
    const int lz = leading_zeros128(magnitude);
    w.mant = magnitude << lz;
    // For example 3 with one fraction bit is 1.5: lz = 126 gives exponent 0.
    w.exponent = 127 - lz - fraction_bits;
    return w;
}

// value * 2^fraction_bits, truncated; the caller keeps it below 2^127.
i128 to_fixed(const Wide& w, int fraction_bits) {
    const int shift = 127 - fraction_bits - w.exponent;  // right shift, at least 1
    if (w.mant == 0 || shift >= 128) return 0;
    const i128 magnitude = static_cast<i128>(w.mant >> shift);
    return w.negative ? -magnitude : magnitude;
}

// The product of two mantissas with bit 127 set has its top bit at 127 or 126 of the high half, so
// one left shift is enough to normalise it. 1 * 1 gives high = 2^126 and exponent 1, then 2^127
// and exponent 0.
[[gnu::always_inline]] inline Wide multiply(const Wide& a, const Wide& b) {
    Wide w;
    if (a.mant == 0 || b.mant == 0) return w;
    w.negative = a.negative != b.negative;
    u128 high = multiply_high(a.mant, b.mant);
    w.exponent = a.exponent + b.exponent + 1;
    if ((high >> 127) == 0) {
        high <<= 1;
        --w.exponent;
    }
    w.mant = high;
    return w;
}

const Wide kLn2 = {false, -1, word(tables::kLn2Q128)};

// Q62 reciprocals of the series coefficients.
constexpr std::int64_t q62(std::int64_t d) { return (std::int64_t{1} << 62) / d; }

// log2(x) for a finite x > 0 as a Wide.  x = m * 2^e; c ~ 1/m from the table
// leaves r = m c - 1 of magnitude below 2^-8.8, and
// log2(x) = e - log2(c) + ln(1 + r) / ln 2.
Wide log2_wide(const Unpacked& x) {
    const std::uint64_t m = x.significand;
    // Rounds the nine bits below the leading one to the nearest 1/256, so idx runs from 0 to 256
    // inclusive; m = 1.5 gives 128.
    const unsigned idx = static_cast<unsigned>((((m >> 54) & 0x1FF) + 1) >> 1);
    // m is Q63 and the table entry Q12, so the product is exact and r carries no rounding error.
    const i128 R = static_cast<i128>(u128(m) * tables::kLogC[idx]) - (i128(1) << 75);  // r in Q75
    const i128 K = i128(x.exponent) * (i128(1) << 112) + static_cast<i128>(word(tables::kLogT[idx]));  // Q112

    Wide p;
    if (R != 0) {
        // ln(1 + r) = r (1 - r/2 + r^2 T(r)),
        // T(r) = 1/3 - r/4 + r^2/5 - r^3/6 + r^4/7 - r^5/8 + r^6/9.
        const auto r71 = static_cast<std::int64_t>(R >> 4);
        // Horner's scheme from the last coefficient inwards; Q71 times Q62 shifted by 71 stays
        // Q62. r is cut to Q71 because in Q75 it would not fit 64 bits.
        std::int64_t t = q62(9);
        t = -q62(8) + fixed_multiply(r71, t, 71);
        t = q62(7) + fixed_multiply(r71, t, 71);
        t = -q62(6) + fixed_multiply(r71, t, 71);
        t = q62(5) + fixed_multiply(r71, t, 71);
        t = -q62(4) + fixed_multiply(r71, t, 71);
        t = q62(3) + fixed_multiply(r71, t, 71);
        const std::int64_t r2 = fixed_multiply(r71, r71, 62);  // Q80
        // Multiplying R by 2^50 takes it to Q125, which read as Q126 is r/2.
        const i128 S = (i128(1) << 126) - R * (i128(1) << 50) + ((i128(r2) * t) >> 16);  // Q126
        const u128 z = multiply_high(static_cast<u128>(S), word(tables::kInvLn2Q126));  // Q124
        p = multiply(from_fixed(R, 75), from_fixed(static_cast<i128>(z), 124));
    }
    // Returning p directly keeps its full relative precision when x is close to 1; Q112 would cut
    // off its low bits.
    if (K == 0) return p;
    return from_fixed(K + to_fixed(p, 112), 112);
}

}  // namespace

ExtendedResult yl2x(Extended y, Extended x) {
    const Unpacked ux = unpack(x);
    const Unpacked uy = unpack(y);
    if (ux.kind != Kind::Finite || ux.sign || uy.kind != Kind::Finite) return {kIndefinite, FaultInvalid};
    const Wide l = log2_wide(ux);
    const bool sign = uy.sign != l.negative;
    // log2(1) is exactly zero, so the result is a zero with y's sign and no precision flag.
    if (l.mant == 0) return {make_zero(sign), 0};
    // The 192-bit product y * log2(x), rounded once.
    const u128 lo = u128(uy.significand) * static_cast<std::uint64_t>(l.mant);
    const u128 hi = u128(uy.significand) * static_cast<std::uint64_t>(l.mant >> 64);
    u128 top = hi + (lo >> 64);
    auto rest = static_cast<std::uint64_t>(lo);
    // Assumes a significand product of at least 2, corrected below if it is smaller. For 3 *
    // log2(8), 1.5 * 1.5 = 2.25 needs no correction: the exponent is 3 and 1.125 * 2^3 = 9.
    std::int32_t exponent = uy.exponent + l.exponent + 1;
    if ((top >> 127) == 0) {
        top = (top << 1) | (rest >> 63);
        rest <<= 1;
        --exponent;
    }
    // The discarded low bits are folded into bit 0, so that the rounding can tell an exact tie
    // from a value just above it.
    ExtendedResult r = round_extended(sign, exponent, top | (rest != 0 ? 1 : 0));
    r.flags |= FaultPrecision;
    if (ux.denormal || uy.denormal) r.flags |= FaultDenormal;
    return r;
}

// 2^x - 1 for |x| <= 1/2: x = k/256 + g with |g| <= 2^-9, u = g ln 2,
// 2^x - 1 = (2^(k/256) - 1) + 2^(k/256) (e^u - 1),
// e^u - 1 = u (1 + u/2 + u^2 T(u)), T(u) = 1/6 + u/24 + ... + u^5/8!.
ExtendedResult f2xm1(Extended x) {
    const Unpacked ux = unpack(x);
    if (ux.kind == Kind::Zero) return {x, 0};
    // Magnitude 1/2 itself is accepted: exponent -1 passes only with the significand exactly 2^63.
    if (ux.kind != Kind::Finite || ux.exponent >= 0 ||
        (ux.exponent == -1 && ux.significand != (std::uint64_t{1} << 63)))
        return {kIndefinite, FaultInvalid};
    int k = 0;
    Wide g;
    // Below 2^-9 the nearest k is 0, and g takes x unchanged, keeping bits that Q126 would lose
    // for tiny x.
    if (ux.exponent < -9) {
        g = {ux.sign, ux.exponent, u128(ux.significand) << 64};
    } else {
        const i128 magnitude = static_cast<i128>(u128(ux.significand) << (63 + ux.exponent));  // Q126
        const i128 f = ux.sign ? -magnitude : magnitude;
        // Adds half a step, then shifts down to the nearest 1/256: x = 0.3 is 76.8 steps, so k =
        // 77 and g = -0.2/256.
        k = static_cast<int>((f + (i128(1) << 117)) >> 118);
        g = from_fixed(f - i128(k) * (i128(1) << 118), 126);
    }
    Wide v;
    if (g.mant != 0) {
        const Wide u = multiply(g, kLn2);
        const auto u72 = static_cast<std::int64_t>(to_fixed(u, 72));
        std::int64_t t = q62(40320);
        t = q62(5040) + fixed_multiply(u72, t, 72);
        t = q62(720) + fixed_multiply(u72, t, 72);
        t = q62(120) + fixed_multiply(u72, t, 72);
        t = q62(24) + fixed_multiply(u72, t, 72);
        t = q62(6) + fixed_multiply(u72, t, 72);
        const std::int64_t u2 = fixed_multiply(u72, u72, 62);  // Q82
        // u in Q125 read as Q126 is u/2, and the Q144 product needs a shift of 18 to reach Q126.
        const i128 S = (i128(1) << 126) + to_fixed(u, 125) + ((i128(u2) * t) >> 18);  // Q126
        v = multiply(u, from_fixed(S, 126));
    }
    Wide result = v;
    // With k = 0 the result is v alone, which avoids truncating a tiny value to Q124.
    if (k != 0) {
        const u128 b = word(tables::kExpB[k + 128]);  // Q126
        const i128 e = (static_cast<i128>(b) - (i128(1) << 126)) / 4;  // Q124
        // multiply_high is unsigned, so it gets the magnitude of v, and the next line restores the
        // sign. Q126 times Q126 without the low 128 bits is Q124, the scale of e.
        const i128 bv = static_cast<i128>(multiply_high(b, static_cast<u128>(to_fixed(v, 126) < 0 ? -to_fixed(v, 126) : to_fixed(v, 126))));
        result = from_fixed(v.negative ? e - bv : e + bv, 124);
    }
    if (result.mant == 0) return {make_zero(false), 0};
    ExtendedResult r = round_extended(result.negative, result.exponent, result.mant);
    r.flags |= FaultPrecision;
    if (ux.denormal) r.flags |= FaultDenormal;
    return r;
}

}  // namespace velq::soft
