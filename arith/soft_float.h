// The software back end: the x87 operations the program needs, carried out
// on the 80-bit encoding with integer arithmetic.  Every function returns
// its result together with the exception flags the x87 unit would set in its
// status word (FaultFlag bits), always as if every exception were masked;
// turning flags into run-time errors is the caller's business.
#pragma once

#include <cstdint>

#include "arith/arith.h"
#include "arith/soft_core.h"

namespace velq {
namespace soft {

// The operations whose common case is inline: two normal operands of a
// product, a normal value to store, any load (one short routine).  Each
// fast path is the general operation's own code for its domain, so both
// give the same results and flags; the *_general functions take every
// operand.
ExtendedResult multiply_general(Extended a, Extended b);
SingleResult store_single_general(Extended value);
DoubleResult store_double_general(Extended value);

[[gnu::always_inline]] inline ExtendedResult load_single(Single value) { return load(value.bits, kSingleLayout); }
[[gnu::always_inline]] inline ExtendedResult load_double(std::uint64_t bits) { return load(bits, kDoubleLayout); }

// Domain of the fast path: a and b normal (is_normal), where unpack gives
// two Finite, non-denormal operands, so the product takes no special case
// and no denormal flag.
[[gnu::always_inline]] inline ExtendedResult multiply(Extended a, Extended b) {
    if (is_normal(a) && is_normal(b)) {
        return multiply_finite(sign_of(a) != sign_of(b), normal_exponent(a), a.significand, normal_exponent(b),
                               b.significand);
    }
    return multiply_general(a, b);
}

// Domain of the fast paths: a normal value, which unpack makes Finite.
[[gnu::always_inline]] inline SingleResult store_single(Extended value) {
    if (is_normal(value)) {
        const StoreResult r =
            store_finite(sign_of(value), normal_exponent(value), value.significand, kSingleFormat, kSingleLayout);
        return {Single{static_cast<std::uint32_t>(r.bits)}, r.flags};
    }
    return store_single_general(value);
}
[[gnu::always_inline]] inline DoubleResult store_double(Extended value) {
    if (is_normal(value)) {
        const StoreResult r =
            store_finite(sign_of(value), normal_exponent(value), value.significand, kDoubleFormat, kDoubleLayout);
        return {r.bits, r.flags};
    }
    return store_double_general(value);
}

ExtendedResult add(Extended a, Extended b);
ExtendedResult subtract(Extended a, Extended b);
ExtendedResult divide(Extended a, Extended b);

// The primitives of the power and logarithm operations.  Their callers only
// hand them the operands the main cases produce: yl2x gets a normal x > 0
// and a normal y, f2xm1 a value of magnitude at most 1/2, fscale an integral
// n of magnitude below 2^15.
ExtendedResult yl2x(Extended y, Extended x);  // y * log2(x), rounded once
ExtendedResult f2xm1(Extended x);             // 2^x - 1
ExtendedResult frndint(Extended x);           // to integer, nearest even
ExtendedResult fscale(Extended x, Extended n);  // x * 2^n
Extended ldln2();                             // ln 2 rounded to 64 bits

}  // namespace soft

// The soft back end as a record of static functions, the shape the
// templates over a back end (power_log.h, the differential checks) take.
struct SoftOps {
    static ExtendedResult yl2x(Extended y, Extended x) { return soft::yl2x(y, x); }
    static ExtendedResult f2xm1(Extended x) { return soft::f2xm1(x); }
    static ExtendedResult frndint(Extended x) { return soft::frndint(x); }
    static ExtendedResult fscale(Extended x, Extended n) { return soft::fscale(x, n); }
    static Extended ldln2() { return soft::ldln2(); }
    static ExtendedResult add(Extended a, Extended b) { return soft::add(a, b); }
    static ExtendedResult subtract(Extended a, Extended b) { return soft::subtract(a, b); }
    static ExtendedResult multiply(Extended a, Extended b) { return soft::multiply(a, b); }
    static ExtendedResult divide(Extended a, Extended b) { return soft::divide(a, b); }
    static SingleResult store_single(Extended x) { return soft::store_single(x); }
    static ExtendedResult load_single(Single s) { return soft::load_single(s); }
};

}  // namespace velq
