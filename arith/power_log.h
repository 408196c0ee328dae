// Power and natural logarithm, written once over the primitives a back end
// supplies.  Ops is a record of static functions with the shapes of
// velq::soft and velq::x87: yl2x, f2xm1, frndint, fscale, ldln2, add,
// subtract, divide.
//
// Both operations work as if under the working control word 133Ah
// (x87_facts::kPowerControlWord):
// overflow, underflow and precision masked inside, so the flags the
// primitives raise are dropped; only the outcome of the case decides an
// error, and the caller turns it into one against its own masks.
#pragma once

#include <cstdint>

#include "arith/soft_float.h"

namespace velq {

enum class MathFaultKind : std::uint8_t { None, Domain, Singularity, Overflow, Underflow };

struct MathOutcome {
    Extended value;
    MathFaultKind fault = MathFaultKind::None;
};

namespace power_log {

enum class Class : std::uint8_t { Finite, Zero, NaN, Infinity };

// A denormal counts as zero; an encoding that is no valid number counts as
// NaN.
inline Class classify(Extended x) {
    const int field = x.sign_exponent & 0x7FFF;
    if (field == 0) return Class::Zero;
    if (field == 0x7FFF) return x.significand == (std::uint64_t{1} << 63) ? Class::Infinity : Class::NaN;
    return (x.significand >> 63) != 0 ? Class::Finite : Class::NaN;
}

inline bool negative(Extended x) { return (x.sign_exponent & 0x8000) != 0; }
inline Extended absolute(Extended x) { return {x.significand, static_cast<std::uint16_t>(x.sign_exponent & 0x7FFF)}; }
inline Extended negated(Extended x) { return {x.significand, static_cast<std::uint16_t>(x.sign_exponent ^ 0x8000)}; }
inline bool is_zero(Extended x) { return (x.sign_exponent & 0x7FFF) == 0 && x.significand == 0; }

inline constexpr Extended kOne{std::uint64_t{1} << 63, 0x3FFF};
inline constexpr Extended kPositiveZero{0, 0};
using x87_facts::kPositiveInfinity;
// 32767.5: beyond it 2^t is out of every range the scaling could reach.
inline constexpr Extended kRangeLimit{0xFFFF000000000000u, 0x400D};

// |a| >= |b| for finite normal values.
inline bool magnitude_not_below(Extended a, Extended b) {
    const int fa = a.sign_exponent & 0x7FFF;
    const int fb = b.sign_exponent & 0x7FFF;
    return fa != fb ? fa > fb : a.significand >= b.significand;
}

template <class Ops>
MathOutcome natural_log(Extended x) {
    switch (classify(x)) {
        case Class::Finite:
            if (negative(x)) return {kIndefinite, MathFaultKind::Domain};
            return {Ops::yl2x(Ops::ldln2(), x).value, MathFaultKind::None};
        case Class::Zero:
            return {kIndefinite, MathFaultKind::Singularity};
        case Class::NaN:
            return {x, MathFaultKind::Domain};
        case Class::Infinity:
            if (negative(x)) return {kIndefinite, MathFaultKind::Domain};
            return {kPositiveInfinity, MathFaultKind::Overflow};
    }
    return {kIndefinite, MathFaultKind::Domain};
}

// Both operands finite.
template <class Ops>
MathOutcome power_finite(Extended x, Extended y) {
    bool negate = false;
    if (negative(x)) {
        // A negative base needs an integral exponent below 2^64.
        const int e = (y.sign_exponent & 0x7FFF) - 16383;
        if (e < 0 || e >= 64) return {kIndefinite, MathFaultKind::Domain};
        if (e < 63 && (y.significand << (e + 1)) != 0) return {kIndefinite, MathFaultKind::Domain};
        negate = ((y.significand >> (63 - e)) & 1) != 0;
        x = absolute(x);
    }
    const Extended t = Ops::yl2x(y, x).value;
    if (magnitude_not_below(t, kRangeLimit)) {
        if (negative(t)) return {kPositiveZero, MathFaultKind::None};
        return {kPositiveInfinity, MathFaultKind::Overflow};
    }
    const Extended n = Ops::frndint(t).value;
    const Extended f = Ops::subtract(t, n).value;
    Extended r = Ops::add(Ops::f2xm1(absolute(f)).value, kOne).value;
    if (negative(f) && !is_zero(f)) r = Ops::divide(kOne, r).value;
    if (!is_zero(n)) r = Ops::fscale(r, n).value;
    if (negate) r = negated(r);
    return {r, MathFaultKind::None};
}

template <class Ops>
MathOutcome power(Extended x, Extended y) {
    const Class cx = classify(x);
    const Class cy = classify(y);
    if (cx == Class::NaN) {
        if (cy == Class::NaN) return {y, MathFaultKind::Domain};
        return {x, MathFaultKind::Domain};
    }
    if (cy == Class::NaN) return {y, MathFaultKind::Domain};
    if (cy == Class::Zero) {
        if (cx == Class::Infinity) return {kIndefinite, MathFaultKind::Domain};
        return {kOne, MathFaultKind::None};
    }
    switch (cx) {
        case Class::Finite:
            if (cy == Class::Finite) return power_finite<Ops>(x, y);
            // y infinite
            if (negative(x)) return {kIndefinite, MathFaultKind::Domain};
            if (negative(y)) return {kPositiveZero, MathFaultKind::None};
            return {kPositiveInfinity, MathFaultKind::Overflow};
        case Class::Zero:
            if (cy == Class::Finite) {
                if (negative(y)) return {kPositiveInfinity, MathFaultKind::Singularity};
                return {kPositiveZero, MathFaultKind::None};
            }
            if (negative(y)) return {kPositiveInfinity, MathFaultKind::Singularity};
            return {kPositiveZero, MathFaultKind::None};
        case Class::Infinity:
            if (negative(x)) return {kIndefinite, MathFaultKind::Domain};
            if (negative(y)) return {kPositiveZero, MathFaultKind::None};
            return {kPositiveInfinity, MathFaultKind::Overflow};
        case Class::NaN:
            break;
    }
    return {x, MathFaultKind::Domain};
}

}  // namespace power_log
}  // namespace velq
