// Operand generators for comparing the two back ends: random encodings with
// a heavy share of the values where rounding and range handling go wrong.
//
// Every statement draws at most once: the order in which the operands of one
// expression (or the arguments of one call) are evaluated is unspecified, and
// a seed must give the same operands with every compiler and on every
// machine (the arithmetic digest compares them across architectures).
#pragma once

#include <cstdint>

#include "arith/soft_float.h"

namespace velq::arith_test {

// xoshiro256** : fast, and reproducible from a seed.
struct Random {
    std::uint64_t s[4];
    explicit Random(std::uint64_t seed) {
        for (auto& w : s) {
            seed += 0x9E3779B97F4A7C15u;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            w = z ^ (z >> 31);
        }
    }
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t next() {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }
};

inline Extended make(bool sign, int field, std::uint64_t sig) {
    return {sig, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | (field & 0x7FFF))};
}

// A significand that stresses rounding: random, sparse, runs of ones, or
// exact ties and their neighbours at the 24-, 53- and 64-bit positions.
inline std::uint64_t tricky_significand(Random& r) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    switch (r.below(8)) {
        case 0:
            return top | r.next();
        case 1: {  // few bits set
            std::uint64_t s = top;
            const int n = static_cast<int>(r.below(4));
            for (int i = 0; i < n; ++i) s |= std::uint64_t{1} << r.below(63);
            return s;
        }
        case 2: {  // tie at a store precision, maybe nudged
            const int keep = r.chance(50) ? 24 : 53;
            const std::uint64_t mask = ~std::uint64_t{0} << (64 - keep);
            std::uint64_t s = (top | r.next()) & mask;
            s |= std::uint64_t{1} << (63 - keep);
            const auto nudge = r.below(3);
            if (nudge == 1) s += 1;
            if (nudge == 2) s -= 1;
            return s | top;
        }
        case 3: {  // run of ones from the top, then noise or zeros
            const int ones = static_cast<int>(r.below(64)) + 1;
            std::uint64_t s = ones == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> ones);
            if (r.chance(50) && ones < 64) s |= r.next() >> ones;
            return s | top;
        }
        case 4:
            return top;
        case 5:
            return ~std::uint64_t{0};
        default: {
            const std::uint64_t bits = r.next();
            return top | (bits >> r.below(64));
        }
    }
}

// An exponent field, chosen to reach every range where something changes.
inline int tricky_field(Random& r) {
    switch (r.below(10)) {
        case 0:
            return static_cast<int>(r.below(0x7FFE)) + 1;  // anywhere
        case 1:
            return static_cast<int>(r.below(70)) + 1;  // near the extended denormals
        case 2:
            return 0x7FFE - static_cast<int>(r.below(70));  // near extended overflow
        case 3:
            return 16383 + 127 + static_cast<int>(r.below(5)) - 2;  // near 2^128
        case 4:
            return 16383 - 126 - static_cast<int>(r.below(30));  // single subnormals, 2^-149
        case 5:
            return 16383 + 1023 + static_cast<int>(r.below(5)) - 2;  // near 2^1024
        case 6:
            return 16383 - 1022 - static_cast<int>(r.below(60));  // double subnormals
        default:
            return 16383 + static_cast<int>(r.below(80)) - 40;  // ordinary
    }
}

// Any operand: mostly finite values, some specials and invalid encodings.
inline Extended random_operand(Random& r) {
    const bool sign = r.chance(50);
    switch (r.below(40)) {
        case 0:
            return make(sign, 0, 0);
        case 1:
            return make(sign, 0x7FFF, std::uint64_t{1} << 63);
        case 2: {  // quiet or signaling NaN
            const std::uint64_t payload = r.next() >> 1;
            const std::uint64_t low = r.chance(50) ? 1 : 0;
            return make(sign, 0x7FFF, (std::uint64_t{1} << 63) | payload | low);
        }
        case 3: {  // anything at all, unsupported encodings included
            const auto field = static_cast<int>(r.next());
            const std::uint64_t sig = r.next();
            return make(sign, field, sig);
        }
        case 4:
        case 5: {  // extended denormal
            const std::uint64_t bits = r.next();
            return make(sign, 0, bits >> r.below(64));
        }
        case 6: {  // exact Single, subnormals and extremes included
            std::uint32_t bits = static_cast<std::uint32_t>(r.next());
            if (r.chance(30)) bits &= 0x807FFFFF;  // subnormal
            if (r.chance(10)) bits = (bits & 0x80000000u) | 0x7F7FFFFFu;  // largest
            if (r.chance(10)) bits = (bits & 0x80000000u) | 1u;  // smallest
            return soft::load_single(Single{bits}).value;
        }
        default: {
            const int field = tricky_field(r);
            return make(sign, field, tricky_significand(r));
        }
    }
}

// A second operand related to the first often enough to hit cancellation,
// carries and exact results.
inline Extended partner(Random& r, Extended a) {
    switch (r.below(6)) {
        case 0: {  // close exponent
            const int field = (a.sign_exponent & 0x7FFF) + static_cast<int>(r.below(5)) - 2;
            const bool sign = r.chance(50);
            return make(sign, field, tricky_significand(r));
        }
        case 1: {  // nearly equal
            Extended b = a;
            b.significand += r.below(5) - 2;
            if (r.chance(50)) b.sign_exponent ^= 0x8000;
            return b;
        }
        case 2: {  // exponent far away, within the 64-bit window or just past it
            const int field = (a.sign_exponent & 0x7FFF) - static_cast<int>(r.below(140));
            const bool sign = r.chance(50);
            return make(sign, field > 0 ? field : 1, tricky_significand(r));
        }
        default:
            return random_operand(r);
    }
}

}  // namespace velq::arith_test
