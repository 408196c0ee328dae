// Building blocks shared by the software operations: the unpacked form of
// an 80-bit value and the one rounding routine every result goes through,
// with the loads, the stores and the product built on it.  They are inline
// so that the operations' fast paths (arith/soft_float.h) can be compiled
// into their callers.
#pragma once

#include <cstdint>

#include "arith/x87_facts.h"
#include "arith/uint128.h"

namespace velq {

// One operation's result and the exception flags it raised.
struct ExtendedResult {
    Extended value;
    std::uint8_t flags = 0;
};
struct SingleResult {
    Single value;
    std::uint8_t flags = 0;
};
struct DoubleResult {
    std::uint64_t bits = 0;
    std::uint8_t flags = 0;
};

// The indefinite NaN every invalid operation produces.
using x87_facts::kIndefinite;

}  // namespace velq

namespace velq::soft {

inline int leading_zeros64(std::uint64_t x) { return x == 0 ? 64 : __builtin_clzll(x); }

inline int leading_zeros128(u128 x) {
    const auto hi = static_cast<std::uint64_t>(x >> 64);
    if (hi != 0) return __builtin_clzll(hi);
    return 64 + leading_zeros64(static_cast<std::uint64_t>(x));
}

// x >> n, with every bit shifted out folded into the lowest bit.
inline u128 shift_right_sticky(u128 x, int n) {
    if (n <= 0) return x;
    if (n >= 128) return x != 0 ? 1 : 0;
    const u128 lost = x & ((u128(1) << n) - 1);
    return (x >> n) | (lost != 0 ? 1 : 0);
}

enum class Kind : std::uint8_t { Zero, Finite, Infinity, NaN, Unsupported };

// value = significand * 2^(exponent - 63) with bit 63 of the significand
// set, for Finite; denormal encodings are normalised here and remembered.
struct Unpacked {
    Kind kind = Kind::Zero;
    bool sign = false;
    bool denormal = false;
    std::int32_t exponent = 0;
    std::uint64_t significand = 0;
};

[[gnu::always_inline]] inline Unpacked unpack(Extended x) {
    Unpacked u;
    u.sign = (x.sign_exponent & 0x8000) != 0;
    const int field = x.sign_exponent & 0x7FFF;
    const std::uint64_t sig = x.significand;
    if (field == 0) {
        if (sig == 0) {
            u.kind = Kind::Zero;
            return u;
        }
        const int lz = leading_zeros64(sig);
        u.kind = Kind::Finite;
        u.denormal = true;
        u.significand = sig << lz;
        u.exponent = -16382 - lz;
        return u;
    }
    if ((sig >> 63) == 0) {
        u.kind = Kind::Unsupported;  // unnormal, pseudo-infinity, pseudo-NaN
        return u;
    }
    if (field == 0x7FFF) {
        u.kind = (sig << 1) == 0 ? Kind::Infinity : Kind::NaN;
        u.significand = sig;
        return u;
    }
    u.kind = Kind::Finite;
    u.significand = sig;
    u.exponent = field - 16383;
    return u;
}

// Target of a rounding: significand bits and the normal exponent range.
struct Format {
    int precision;
    int emin;
    int emax;
};
inline constexpr Format kExtendedFormat{64, -16382, 16383};
inline constexpr Format kDoubleFormat{53, -1022, 1023};
inline constexpr Format kSingleFormat{24, -126, 127};

// A rounded finite result: value = m * 2^(exponent - precision + 1).  The
// top bit (precision - 1) of m is set for a normal result; for a subnormal
// one it is clear and exponent is emin.  infinity is set on overflow.
struct Rounded {
    bool sign = false;
    bool infinity = false;
    std::int32_t exponent = 0;
    std::uint64_t m = 0;
    std::uint8_t flags = 0;
};

// Rounds sig * 2^(exponent - 127), sig having bit 127 set, to the format,
// nearest even, with the exceptions masked: overflow gives infinity,
// tiny results underflow gradually.  Underflow is flagged for a result that
// is tiny after rounding and inexact, as the x87 unit does.
[[gnu::always_inline]] inline Rounded round_pack(bool sign, std::int32_t exponent, u128 sig, const Format& format) {
    Rounded r;
    r.sign = sign;
    const int p = format.precision;
    const int drop = 128 - p;
    const u128 half = u128(1) << (drop - 1);
    bool tiny = false;
    if (exponent < format.emin) {
        // Tiny after rounding: a value just below 2^emin that rounds up to
        // it at full precision does not count as tiny.
        tiny = true;
        if (exponent == format.emin - 1) {
            const u128 ones = ~u128(0) << drop;
            tiny = !((sig & ones) == ones && (sig & ~ones) >= half);
        }
        sig = shift_right_sticky(sig, format.emin - exponent);
        exponent = format.emin;
    }
    std::uint64_t m = static_cast<std::uint64_t>(sig >> drop);
    const u128 rest = sig & ((u128(1) << drop) - 1);
    const bool inexact = rest != 0;
    // Whether to round up is as good as random, so it is computed without a
    // branch; the carry out of the top bit after rounding up is rare.
    // Up when rest > half, or rest == half and m is odd: exactly when
    // rest + half - 1 + (m & 1) reaches 2^drop.  Done as a sum, which no
    // compiler turns back into jumps.  m is below 2^p, so only a round-up
    // can carry out of it.
    const auto round_up = static_cast<std::uint64_t>((rest + (half - 1) + (m & 1)) >> drop);
    const u128 rounded = u128(m) + round_up;
    m = static_cast<std::uint64_t>(rounded);
    if ((rounded >> p) != 0) {
        m = std::uint64_t{1} << (p - 1);
        ++exponent;
    }
    if (inexact) r.flags |= FaultPrecision;
    if (tiny && inexact) r.flags |= FaultUnderflow;
    if (exponent > format.emax) {
        r.infinity = true;
        r.flags |= FaultOverflow | FaultPrecision;
        return r;
    }
    r.exponent = exponent;
    r.m = m;
    return r;
}

inline Extended pack_extended(const Rounded& r) {
    // Signs are random in the program's data: bit arithmetic, not a choice
    // the compiler may make a jump of.
    const auto sign = static_cast<std::uint16_t>(static_cast<unsigned>(r.sign) << 15);
    if (r.infinity) return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
    if (r.m == 0) return {0, sign};
    const int field = (r.m >> 63) != 0 ? r.exponent + 16383 : 0;
    return {r.m, static_cast<std::uint16_t>(sign | field)};
}

[[gnu::always_inline]] inline ExtendedResult round_extended(bool sign, std::int32_t exponent, u128 sig) {
    const Rounded r = round_pack(sign, exponent, sig, kExtendedFormat);
    return {pack_extended(r), r.flags};
}

inline constexpr Extended make_zero(bool sign) { return {0, static_cast<std::uint16_t>(sign ? 0x8000 : 0)}; }
inline constexpr Extended make_infinity(bool sign) {
    return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign ? 0xFFFF : 0x7FFF)};
}

inline constexpr std::uint8_t kInvalid = FaultInvalid;

inline bool is_signaling(const Unpacked& u) { return ((u.significand >> 62) & 1) == 0; }

// A normal encoding: exponent field 1 to 7FFEh and the integer bit set.
// unpack makes it Finite, not denormal, with exponent field - 16383.
inline bool is_normal(Extended x) {
    const unsigned field = x.sign_exponent & 0x7FFFu;
    return field - 1u < 0x7FFEu && (x.significand >> 63) != 0;
}
inline bool sign_of(Extended x) { return (x.sign_exponent & 0x8000) != 0; }
inline std::int32_t normal_exponent(Extended x) { return (x.sign_exponent & 0x7FFF) - 16383; }

// The product of two finite values, each sa * 2^(ea - 63) with bit 63 of
// its significand set: exact in 128 bits, then rounded once.
[[gnu::always_inline]] inline ExtendedResult multiply_finite(bool sign, std::int32_t ea, std::uint64_t sa,
                                                             std::int32_t eb, std::uint64_t sb) {
    u128 product = u128(sa) * sb;
    const int lz = (product >> 127) != 0 ? 0 : 1;
    product <<= lz;
    return round_extended(sign, ea + eb + 1 - lz, product);
}

// Binary32 and binary64 fields.
struct Layout {
    int fraction_bits;
    int exponent_bits;
    int bias;
};
inline constexpr Layout kSingleLayout{23, 8, 127};
inline constexpr Layout kDoubleLayout{52, 11, 1023};

[[gnu::always_inline]] inline ExtendedResult load(std::uint64_t bits, const Layout& l) {
    const bool sign = ((bits >> (l.fraction_bits + l.exponent_bits)) & 1) != 0;
    const int emask = (1 << l.exponent_bits) - 1;
    const int field = static_cast<int>((bits >> l.fraction_bits) & static_cast<std::uint64_t>(emask));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << l.fraction_bits) - 1);
    const int align = 63 - l.fraction_bits;
    const auto s = static_cast<std::uint16_t>(static_cast<unsigned>(sign) << 15);
    if (field == 0) {
        if (fraction == 0) return {make_zero(sign), 0};
        const int lz = leading_zeros64(fraction << align);
        const int exponent = 1 - l.bias - lz;
        return {{(fraction << align) << lz, static_cast<std::uint16_t>(s | (exponent + 16383))}, FaultDenormal};
    }
    const std::uint64_t sig = (std::uint64_t{1} << 63) | (fraction << align);
    if (field == emask) {
        if (fraction == 0) return {make_infinity(sign), 0};
        const bool signaling = ((fraction >> (l.fraction_bits - 1)) & 1) == 0;
        return {{sig | (std::uint64_t{1} << 62), static_cast<std::uint16_t>(s | 0x7FFF)},
                signaling ? kInvalid : std::uint8_t{0}};
    }
    return {{sig, static_cast<std::uint16_t>(s | (field - l.bias + 16383))}, 0};
}

struct StoreResult {
    std::uint64_t bits;
    std::uint8_t flags;
};

// The store of a finite value significand * 2^(exponent - 63), bit 63 of
// significand set, whether it came from a normal or a denormal encoding:
// a store raises no denormal-operand exception.
[[gnu::always_inline]] inline StoreResult store_finite(bool negative, std::int32_t exponent, std::uint64_t significand,
                                                       const Format& format, const Layout& l) {
    const std::uint64_t sign = std::uint64_t{negative} << (l.fraction_bits + l.exponent_bits);
    const std::uint64_t exp_all = static_cast<std::uint64_t>((1 << l.exponent_bits) - 1) << l.fraction_bits;
    const Rounded r = round_pack(negative, exponent, u128(significand) << 64, format);
    if (r.infinity) return {sign | exp_all, r.flags};
    const bool normal = (r.m >> (format.precision - 1)) != 0;
    const std::uint64_t fraction = r.m & ((std::uint64_t{1} << l.fraction_bits) - 1);
    const std::uint64_t field = normal ? static_cast<std::uint64_t>(r.exponent + l.bias) : 0;
    return {sign | (field << l.fraction_bits) | fraction, r.flags};
}

[[gnu::always_inline]] inline StoreResult store(Extended x, const Format& format, const Layout& l) {
    const Unpacked u = unpack(x);
    const int emask = (1 << l.exponent_bits) - 1;
    const std::uint64_t sign = u.sign ? std::uint64_t{1} << (l.fraction_bits + l.exponent_bits) : 0;
    const std::uint64_t exp_all = static_cast<std::uint64_t>(emask) << l.fraction_bits;
    const std::uint64_t quiet_bit = std::uint64_t{1} << (l.fraction_bits - 1);
    switch (u.kind) {
        case Kind::Unsupported: {
            const std::uint64_t s1 = std::uint64_t{1} << (l.fraction_bits + l.exponent_bits);
            return {s1 | exp_all | quiet_bit, kInvalid};
        }
        case Kind::NaN: {
            const std::uint64_t fraction = (u.significand >> (63 - l.fraction_bits)) & ((std::uint64_t{1} << l.fraction_bits) - 1);
            return {sign | exp_all | fraction | quiet_bit, is_signaling(u) ? kInvalid : std::uint8_t{0}};
        }
        case Kind::Infinity:
            return {sign | exp_all, 0};
        case Kind::Zero:
            return {sign, 0};
        case Kind::Finite:
            break;
    }
    return store_finite(u.sign, u.exponent, u.significand, format, l);
}


}  // namespace velq::soft
