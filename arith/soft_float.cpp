// The exact software back end: basic operations, loads and stores.
#include "arith/soft_float.h"

#include "arith/soft_core.h"

namespace velq::soft {
namespace {

// The callers test for unsupported encodings before the denormal flag is computed, so this result
// carries invalid operation alone.
ExtendedResult invalid() { return {kIndefinite, kInvalid}; }

// Setting bit 62 keeps sign and payload, and changes nothing in a NaN that is already quiet.
Extended quiet(Extended x) { return {x.significand | (std::uint64_t{1} << 62), x.sign_exponent}; }

// NaN operands of a two-operand operation: a signaling NaN raises invalid
// operation and is quieted; of two NaNs a quiet one wins over a signaling
// one, otherwise the one with the larger significand.
ExtendedResult propagate_nan(Extended a, const Unpacked& ua, Extended b, const Unpacked& ub) {
    std::uint8_t flags = 0;
    if ((ua.kind == Kind::NaN && is_signaling(ua)) || (ub.kind == Kind::NaN && is_signaling(ub))) flags |= kInvalid;
    // With one NaN its partner's value does not matter. The callers have already turned
    // unsupported encodings away.
    if (ua.kind != Kind::NaN) return {quiet(b), flags};
    if (ub.kind != Kind::NaN) return {quiet(a), flags};
    // A quiet NaN wins over a signaling one.
    if (is_signaling(ua) != is_signaling(ub)) return {is_signaling(ua) ? b : a, flags};
    // Both NaNs are now of the same sort, so the payload below bit 62 decides.
    const std::uint64_t ma = a.significand | (std::uint64_t{1} << 62);
    const std::uint64_t mb = b.significand | (std::uint64_t{1} << 62);
    if (ma > mb) return {quiet(a), flags};
    if (mb > ma) return {quiet(b), flags};
    // With equal significands the positive NaN wins. If the signs agree too, a and b are the same
    // encoding and either will do.
    return {quiet((a.sign_exponent & 0x8000) == 0 ? a : b), flags};
}

// unpack marks only nonzero operands with exponent field 0, so a true zero raises nothing here.
std::uint8_t denormal_flag(const Unpacked& ua, const Unpacked& ub) {
    return (ua.denormal || ub.denormal) ? FaultDenormal : 0;
}

// a + b with b's sign already flipped for a subtraction.
[[gnu::always_inline]] inline ExtendedResult add_unpacked(Extended a, Unpacked ua, Extended b, Unpacked ub) {
    if (ua.kind == Kind::Unsupported || ub.kind == Kind::Unsupported) return invalid();
    if (ua.kind == Kind::NaN || ub.kind == Kind::NaN) return propagate_nan(a, ua, b, ub);
    const std::uint8_t dflag = denormal_flag(ua, ub);
    if (ua.kind == Kind::Infinity) {
        if (ub.kind == Kind::Infinity && ub.sign != ua.sign) return {kIndefinite, static_cast<std::uint8_t>(kInvalid | dflag)};
        return {make_infinity(ua.sign), dflag};
    }
    if (ub.kind == Kind::Infinity) return {make_infinity(ub.sign), dflag};
    // The sum is -0 only when both signs are negative. As b arrives flipped for a subtraction, -0
    // minus +0 gives -0 and +0 minus +0 gives +0.
    if (ua.kind == Kind::Zero && ub.kind == Kind::Zero) return {make_zero(ua.sign && ub.sign), 0};
    if (ub.kind == Kind::Zero) {
        // Rounding is exact here, but it shifts a denormal that unpack normalised back into its
        // field 0 form.
        ExtendedResult r = round_extended(ua.sign, ua.exponent, u128(ua.significand) << 64);
        r.flags |= dflag;
        return r;
    }
    if (ua.kind == Kind::Zero) {
        ExtendedResult r = round_extended(ub.sign, ub.exponent, u128(ub.significand) << 64);
        r.flags |= dflag;
        return r;
    }
    // The larger magnitude goes first: the shift count below cannot be negative, the difference
    // cannot wrap, and the result takes ua's sign.
    if (ua.exponent < ub.exponent || (ua.exponent == ub.exponent && ua.significand < ub.significand)) {
        const Unpacked t = ua;
        ua = ub;
        ub = t;
    }
    // The top bit lands at 125, which leaves room for a carry and 62 guard bits below. For 1 + 1
    // the sum is 2^126, lz is 1 and the exponent becomes 0 + 2 - 1 = 1, giving 2.
    const u128 big = u128(ua.significand) << 62;
    // Bits shifted out survive as a sticky lowest bit, so even a far smaller operand makes the
    // result inexact and steers the rounding.
    const u128 small = shift_right_sticky(u128(ub.significand) << 62, ua.exponent - ub.exponent);
    u128 sum;
    if (ua.sign == ub.sign) {
        sum = big + small;
    } else {
        // Exact cancellation gives +0 whatever the signs. It must leave here, because a zero sum
        // would be shifted by 128 below, which is undefined.
        if (big == small) return {make_zero(false), dflag};
        sum = big - small;
    }
    const int lz = leading_zeros128(sum);
    ExtendedResult r = round_extended(ua.sign, ua.exponent + 2 - lz, sum << lz);
    r.flags |= dflag;
    return r;
}

// Needs hi < d, which also rules out d = 0. Otherwise the quotient does not fit 64 bits, and divq
// traps where the portable branch would truncate.
std::uint64_t divide_128_by_64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__)
    std::uint64_t q;
    std::uint64_t r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    rem = r;
    return q;
#else
    const u128 n = (u128(hi) << 64) | lo;
    rem = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
#endif
}

}  // namespace

ExtendedResult add(Extended a, Extended b) { return add_unpacked(a, unpack(a), b, unpack(b)); }

ExtendedResult subtract(Extended a, Extended b) {
    Unpacked ub = unpack(b);
    // The flip touches only the unpacked copy. A NaN result is built from b itself, so it keeps
    // the sign it came with.
    if (ub.kind != Kind::NaN) ub.sign = !ub.sign;
    return add_unpacked(a, unpack(a), b, ub);
}

ExtendedResult multiply_general(Extended a, Extended b) {
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (ua.kind == Kind::Unsupported || ub.kind == Kind::Unsupported) return invalid();
    if (ua.kind == Kind::NaN || ub.kind == Kind::NaN) return propagate_nan(a, ua, b, ub);
    const std::uint8_t dflag = denormal_flag(ua, ub);
    const bool sign = ua.sign != ub.sign;
    // Infinity is tested before zero so that infinity times zero becomes invalid operation instead
    // of a signed zero.
    if (ua.kind == Kind::Infinity || ub.kind == Kind::Infinity) {
        if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return {kIndefinite, static_cast<std::uint8_t>(kInvalid | dflag)};
        return {make_infinity(sign), dflag};
    }
    if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return {make_zero(sign), dflag};
    // unpack has normalised denormals, so both significands have bit 63 set as multiply_finite
    // requires.
    ExtendedResult r = multiply_finite(sign, ua.exponent, ua.significand, ub.exponent, ub.significand);
    r.flags |= dflag;
    return r;
}

ExtendedResult divide(Extended a, Extended b) {
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    if (ua.kind == Kind::Unsupported || ub.kind == Kind::Unsupported) return invalid();
    if (ua.kind == Kind::NaN || ub.kind == Kind::NaN) return propagate_nan(a, ua, b, ub);
    const std::uint8_t dflag = denormal_flag(ua, ub);
    const bool sign = ua.sign != ub.sign;
    // Infinity over zero also ends here: it gives a signed infinity without the zero-divide flag.
    if (ua.kind == Kind::Infinity) {
        if (ub.kind == Kind::Infinity) return {kIndefinite, static_cast<std::uint8_t>(kInvalid | dflag)};
        return {make_infinity(sign), dflag};
    }
    if (ub.kind == Kind::Infinity) return {make_zero(sign), dflag};
    if (ub.kind == Kind::Zero) {
        if (ua.kind == Kind::Zero) return {kIndefinite, kInvalid};
        return {make_infinity(sign), FaultZeroDivide};  // no denormal flag here
    }
    if (ua.kind == Kind::Zero) return {make_zero(sign), dflag};
    const std::uint64_t sa = ua.significand;
    const std::uint64_t sb = ub.significand;
    std::uint64_t rem = 0;
    std::uint64_t q;
    std::int32_t exponent = ua.exponent - ub.exponent;
    // The dividend is scaled so that the quotient always has bit 63 set, as rounding requires.
    // Here sa >> 1 is below 2^63 and so below sb, which keeps the division in range.
    if (sa >= sb) {
        // sa * 2^63 / sb; a power-of-two divisor (the formula halves twice
        // per design) gives sa exactly, without the costly division.
        q = sb == x87_facts::kIntegerBit ? sa : divide_128_by_64(sa >> 1, sa << 63, sb, rem);
    } else {
        // Here sa < sb, so the dividend is sa * 2^64 and the exponent drops by one to make up for
        // it. For 1 / 3 the exponent goes from -1 to -2 and q is AAAAAAAAAAAAAAAAh.
        q = divide_128_by_64(sa, 0, sb, rem);
        --exponent;
    }
    // The remainder only matters through how it compares with half the
    // divisor, and whether it is zero.
    std::uint64_t low = 0;
    // Comparing rem with sb - rem avoids doubling rem, which could overflow. The three values of
    // low stand for above, exactly at and below half a unit of q. For 1 / 3, rem is 2^63 and other
    // is 2^62, so the last digit of q rounds up to Bh.
    if (rem != 0) {
        const std::uint64_t other = sb - rem;
        low = rem > other ? 0xC000000000000000u : rem == other ? 0x8000000000000000u : 1u;
    }
    ExtendedResult r = round_extended(sign, exponent, (u128(q) << 64) | low);
    r.flags |= dflag;
    return r;
}

// The single pattern fills only the low 32 bits, so the cast loses nothing. Overflow comes back as
// infinity with its flags; raising an error is left to the caller.
SingleResult store_single_general(Extended value) {
    const StoreResult r = store(value, kSingleFormat, kSingleLayout);
    return {Single{static_cast<std::uint32_t>(r.bits)}, r.flags};
}

// A nonzero extended denormal lies far below the binary64 range, so it becomes a signed zero with
// underflow and precision flagged.
DoubleResult store_double_general(Extended value) {
    const StoreResult r = store(value, kDoubleFormat, kDoubleLayout);
    return {r.bits, r.flags};
}

}  // namespace velq::soft
