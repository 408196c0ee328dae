// 128-bit integers for the software arithmetic and the number display.
//
// Where the compiler has a native 128-bit type (every 64-bit target of GCC
// and clang) u128 and i128 are that type, which the compiler turns into a
// few instructions.  On 32-bit targets they are the small portable types
// below, with the operations that code uses: the arithmetic operators,
// shifts, bit operations and comparisons, all with the wrap-around
// semantics of the native types.  Defining VELQ_PORTABLE_INT128 selects the
// portable types on any target (its tests compare the two).
#pragma once

#include <concepts>
#include <cstdint>

namespace velq::wide {

class Int128;

// Unsigned 128-bit integer, arithmetic modulo 2^128.
class UInt128 {
public:
    constexpr UInt128() = default;
    // From any integer type, as a conversion to unsigned __int128 does: a
    // negative value is sign-extended, then taken modulo 2^128.
    template <std::integral T>
    constexpr UInt128(T v)  // NOLINT: implicit, as for a built-in type
        : lo_(static_cast<std::uint64_t>(v)), hi_(std::signed_integral<T> && v < 0 ? ~std::uint64_t{0} : 0) {}
    explicit constexpr UInt128(const Int128& v);
    static constexpr UInt128 from_halves(std::uint64_t hi, std::uint64_t lo) {
        UInt128 r;
        r.hi_ = hi;
        r.lo_ = lo;
        return r;
    }

    // To a narrower integer: the low bits, as for a built-in type.
    template <std::integral T>
    explicit constexpr operator T() const {
        if constexpr (std::same_as<T, bool>)
            return (lo_ | hi_) != 0;
        else
            return static_cast<T>(lo_);
    }

    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }

    friend constexpr bool operator==(const UInt128&, const UInt128&) = default;
    friend constexpr bool operator<(const UInt128& a, const UInt128& b) {
        return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
    }
    friend constexpr bool operator>(const UInt128& a, const UInt128& b) { return b < a; }
    friend constexpr bool operator<=(const UInt128& a, const UInt128& b) { return !(b < a); }
    friend constexpr bool operator>=(const UInt128& a, const UInt128& b) { return !(a < b); }

    friend constexpr UInt128 operator+(const UInt128& a, const UInt128& b) {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return from_halves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr UInt128 operator-(const UInt128& a, const UInt128& b) {
        return from_halves(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    constexpr UInt128 operator-() const { return UInt128{} - *this; }
    constexpr UInt128 operator~() const { return from_halves(~hi_, ~lo_); }

    // The full 128-bit product of two 64-bit values, from 32-bit pieces.
    static constexpr UInt128 multiply64(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        return from_halves(p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu));
    }
    friend constexpr UInt128 operator*(const UInt128& a, const UInt128& b) {
        UInt128 r = multiply64(a.lo_, b.lo_);
        r.hi_ += a.lo_ * b.hi_ + a.hi_ * b.lo_;
        return r;
    }
    friend constexpr UInt128 operator/(const UInt128& a, const UInt128& b) { return divide(a, b, nullptr); }
    friend constexpr UInt128 operator%(const UInt128& a, const UInt128& b) {
        UInt128 rem;
        divide(a, b, &rem);
        return rem;
    }

    friend constexpr UInt128 operator&(const UInt128& a, const UInt128& b) { return from_halves(a.hi_ & b.hi_, a.lo_ & b.lo_); }
    friend constexpr UInt128 operator|(const UInt128& a, const UInt128& b) { return from_halves(a.hi_ | b.hi_, a.lo_ | b.lo_); }
    friend constexpr UInt128 operator^(const UInt128& a, const UInt128& b) { return from_halves(a.hi_ ^ b.hi_, a.lo_ ^ b.lo_); }

    // Shifts by 0 to 127 bits, as for the built-in type.
    friend constexpr UInt128 operator<<(const UInt128& a, int n) {
        if (n == 0) return a;
        if (n >= 64) return from_halves(a.lo_ << (n - 64), 0);
        return from_halves((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr UInt128 operator>>(const UInt128& a, int n) {
        if (n == 0) return a;
        if (n >= 64) return from_halves(0, a.hi_ >> (n - 64));
        return from_halves(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }

    constexpr UInt128& operator+=(const UInt128& b) { return *this = *this + b; }
    constexpr UInt128& operator-=(const UInt128& b) { return *this = *this - b; }
    constexpr UInt128& operator*=(const UInt128& b) { return *this = *this * b; }
    constexpr UInt128& operator/=(const UInt128& b) { return *this = *this / b; }
    constexpr UInt128& operator%=(const UInt128& b) { return *this = *this % b; }
    constexpr UInt128& operator&=(const UInt128& b) { return *this = *this & b; }
    constexpr UInt128& operator|=(const UInt128& b) { return *this = *this | b; }
    constexpr UInt128& operator^=(const UInt128& b) { return *this = *this ^ b; }
    constexpr UInt128& operator<<=(int n) { return *this = *this << n; }
    constexpr UInt128& operator>>=(int n) { return *this = *this >> n; }

    // Quotient and remainder by long division in base 2^32 (Knuth's
    // algorithm D), which needs no more than 64-bit arithmetic.  Division
    // by zero is undefined, as for the built-in type.
    static constexpr UInt128 divide(const UInt128& a, const UInt128& b, UInt128* remainder) {
        if (b.hi_ == 0 && a.hi_ == 0) {
            if (remainder != nullptr) *remainder = a.lo_ % b.lo_;
            return a.lo_ / b.lo_;
        }
        if (b > a) {
            if (remainder != nullptr) *remainder = a;
            return UInt128{};
        }
        std::uint32_t u[5] = {};
        std::uint32_t v[4] = {};
        const std::uint32_t a_digits[4] = {static_cast<std::uint32_t>(a.lo_), static_cast<std::uint32_t>(a.lo_ >> 32),
                                           static_cast<std::uint32_t>(a.hi_), static_cast<std::uint32_t>(a.hi_ >> 32)};
        const std::uint32_t b_digits[4] = {static_cast<std::uint32_t>(b.lo_), static_cast<std::uint32_t>(b.lo_ >> 32),
                                           static_cast<std::uint32_t>(b.hi_), static_cast<std::uint32_t>(b.hi_ >> 32)};
        int n = 4;
        while (b_digits[n - 1] == 0) --n;
        int m = 4;
        while (a_digits[m - 1] == 0) --m;
        std::uint32_t q[4] = {};
        constexpr std::uint64_t base = std::uint64_t{1} << 32;
        if (n == 1) {
            std::uint64_t rem = 0;
            for (int j = m - 1; j >= 0; --j) {
                const std::uint64_t cur = (rem << 32) | a_digits[j];
                q[j] = static_cast<std::uint32_t>(cur / b_digits[0]);
                rem = cur % b_digits[0];
            }
            if (remainder != nullptr) *remainder = rem;
        } else {
            // Normalise so that the divisor's top digit has its top bit set.
            int s = 0;
            while ((b_digits[n - 1] << s & 0x80000000u) == 0) ++s;
            for (int i = n - 1; i > 0; --i)
                v[i] = (b_digits[i] << s) | (s == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{b_digits[i - 1]} >> (32 - s)));
            v[0] = b_digits[0] << s;
            u[m] = s == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{a_digits[m - 1]} >> (32 - s));
            for (int i = m - 1; i > 0; --i)
                u[i] = (a_digits[i] << s) | (s == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{a_digits[i - 1]} >> (32 - s)));
            u[0] = a_digits[0] << s;
            for (int j = m - n; j >= 0; --j) {
                const std::uint64_t top = (std::uint64_t{u[j + n]} << 32) | u[j + n - 1];
                std::uint64_t qhat = top / v[n - 1];
                std::uint64_t rhat = top % v[n - 1];
                while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
                    --qhat;
                    rhat += v[n - 1];
                    if (rhat >= base) break;
                }
                // Multiply and subtract.
                std::int64_t borrow = 0;
                std::uint64_t carry = 0;
                for (int i = 0; i < n; ++i) {
                    const std::uint64_t p = qhat * v[i] + carry;
                    carry = p >> 32;
                    const std::int64_t t = static_cast<std::int64_t>(u[i + j]) - borrow - static_cast<std::int64_t>(p & 0xFFFFFFFFu);
                    u[i + j] = static_cast<std::uint32_t>(t);
                    borrow = t < 0 ? 1 : 0;
                }
                const std::int64_t t = static_cast<std::int64_t>(u[j + n]) - borrow - static_cast<std::int64_t>(carry);
                u[j + n] = static_cast<std::uint32_t>(t);
                q[j] = static_cast<std::uint32_t>(qhat);
                if (t < 0) {
                    // Subtracted once too often: add the divisor back.
                    --q[j];
                    std::uint64_t c = 0;
                    for (int i = 0; i < n; ++i) {
                        const std::uint64_t sum = std::uint64_t{u[i + j]} + v[i] + c;
                        u[i + j] = static_cast<std::uint32_t>(sum);
                        c = sum >> 32;
                    }
                    u[j + n] = static_cast<std::uint32_t>(u[j + n] + c);
                }
            }
            if (remainder != nullptr) {
                std::uint32_t r[4] = {};
                for (int i = 0; i < n; ++i)
                    r[i] = (u[i] >> s) | (s == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{u[i + 1]} << (32 - s)));
                *remainder = from_halves((std::uint64_t{r[3]} << 32) | r[2], (std::uint64_t{r[1]} << 32) | r[0]);
            }
        }
        return from_halves((std::uint64_t{q[3]} << 32) | q[2], (std::uint64_t{q[1]} << 32) | q[0]);
    }

private:
    std::uint64_t lo_ = 0;
    std::uint64_t hi_ = 0;
};

// Signed 128-bit integer in two's complement: addition, subtraction and
// multiplication wrap as the unsigned ones do (the program never lets them
// overflow), >> is arithmetic, / truncates towards zero.
class Int128 {
public:
    constexpr Int128() = default;
    template <std::integral T>
    constexpr Int128(T v) : bits_(v) {}  // NOLINT: implicit, as for a built-in type
    explicit constexpr Int128(const UInt128& v) : bits_(v) {}

    template <std::integral T>
    explicit constexpr operator T() const {
        return static_cast<T>(bits_);
    }
    constexpr const UInt128& bits() const { return bits_; }
    constexpr bool negative() const { return (bits_.high() >> 63) != 0; }

    friend constexpr bool operator==(const Int128&, const Int128&) = default;
    friend constexpr bool operator<(const Int128& a, const Int128& b) {
        const UInt128 flip = UInt128::from_halves(std::uint64_t{1} << 63, 0);
        return (a.bits_ ^ flip) < (b.bits_ ^ flip);
    }
    friend constexpr bool operator>(const Int128& a, const Int128& b) { return b < a; }
    friend constexpr bool operator<=(const Int128& a, const Int128& b) { return !(b < a); }
    friend constexpr bool operator>=(const Int128& a, const Int128& b) { return !(a < b); }

    friend constexpr Int128 operator+(const Int128& a, const Int128& b) { return Int128(a.bits_ + b.bits_); }
    friend constexpr Int128 operator-(const Int128& a, const Int128& b) { return Int128(a.bits_ - b.bits_); }
    friend constexpr Int128 operator*(const Int128& a, const Int128& b) { return Int128(a.bits_ * b.bits_); }
    friend constexpr Int128 operator/(const Int128& a, const Int128& b) {
        const UInt128 q = a.magnitude() / b.magnitude();
        return Int128(a.negative() != b.negative() ? -q : q);
    }
    // The remainder takes the dividend's sign, as for the built-in type.
    friend constexpr Int128 operator%(const Int128& a, const Int128& b) { return a - a / b * b; }
    constexpr Int128 operator-() const { return Int128(-bits_); }

    friend constexpr Int128 operator<<(const Int128& a, int n) { return Int128(a.bits_ << n); }
    friend constexpr Int128 operator>>(const Int128& a, int n) {
        if (!a.negative()) return Int128(a.bits_ >> n);
        return Int128(~(~a.bits_ >> n));
    }

    constexpr Int128& operator+=(const Int128& b) { return *this = *this + b; }
    constexpr Int128& operator-=(const Int128& b) { return *this = *this - b; }
    constexpr Int128& operator*=(const Int128& b) { return *this = *this * b; }
    constexpr Int128& operator/=(const Int128& b) { return *this = *this / b; }
    constexpr Int128& operator%=(const Int128& b) { return *this = *this % b; }

private:
    constexpr UInt128 magnitude() const { return negative() ? -bits_ : bits_; }
    UInt128 bits_;
};

constexpr UInt128::UInt128(const Int128& v) : UInt128(v.bits()) {}

}  // namespace velq::wide

namespace velq {

#if defined(__SIZEOF_INT128__) && !defined(VELQ_PORTABLE_INT128)
// The compiler extension; __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;
#else
using u128 = wide::UInt128;
using i128 = wide::Int128;
#endif

}  // namespace velq
