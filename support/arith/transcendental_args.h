// Arguments for the logarithm and exponential primitives, covering what the
// coil formula can hand them: squares and ratios of any Single, arguments
// near 1, and the fractions the power operation feeds to 2^x - 1.
#pragma once

#include "arith/soft_float.h"
#include "support/arith/operands.h"

namespace velq::arith_test {

struct Yl2xArgs {
    Extended y;
    Extended x;
};

inline Extended random_normal(Random& r, int min_exponent, int max_exponent, bool sign) {
    const int e = min_exponent + static_cast<int>(r.below(static_cast<std::uint64_t>(max_exponent - min_exponent + 1)));
    return make(sign, e + 16383, (std::uint64_t{1} << 63) | r.next());
}

inline Yl2xArgs yl2x_args(Random& r) {
    Yl2xArgs a;
    switch (r.below(4)) {
        case 0:
            a.y = make(false, 0x4000, std::uint64_t{1} << 63);  // 2
            break;
        case 1:
        case 2:
            a.y = soft::ldln2();
            break;
        default:
            a.y = random_normal(r, -20, 20, r.chance(50));
            break;
    }
    switch (r.below(5)) {
        case 0:  // the whole range
            a.x = random_normal(r, -16382, 16383, false);
            break;
        case 1:  // what products and ratios of Singles reach
            a.x = random_normal(r, -300, 300, false);
            break;
        case 2: {  // 1 + d, d of any size down to the last bit
            const int shift = 1 + static_cast<int>(r.below(63));
            const std::uint64_t d = (r.next() >> shift) | 1;
            if (r.chance(50)) {
                a.x = make(false, 0x3FFF, (std::uint64_t{1} << 63) + (d >> 1));
            } else {
                a.x = make(false, 0x3FFE, ~std::uint64_t{0} - (d >> 1));
            }
            break;
        }
        case 3:  // a Single
            a.x = soft::load_single(Single{static_cast<std::uint32_t>(r.next() & 0x7FFFFFFF) % 0x7F800000u}).value;
            if ((a.x.sign_exponent & 0x7FFF) == 0 || (a.x.significand >> 63) == 0) a.x = make(false, 0x3FFF, 1ull << 63);
            break;
        default:  // ordinary magnitudes
            a.x = random_normal(r, -40, 40, false);
            break;
    }
    return a;
}

// |f| <= 1/2.
inline Extended f2xm1_arg(Random& r) {
    const bool sign = r.chance(25);
    switch (r.below(4)) {
        case 0:
            return random_normal(r, -70, -2, sign);
        case 1:
            return random_normal(r, -16382, -2, sign);
        default: {
            // uniform in [0, 1/2]
            const std::uint64_t v = r.next() >> 1;  // value v / 2^64
            if (v == 0) return make(sign, 0, 0);
            const int lz = __builtin_clzll(v);
            return make(sign, 16383 - 1 - lz, v << lz);
        }
    }
}

}  // namespace velq::arith_test
