// The software back end's primitives of the power and logarithm operations.
#include "arith/soft_core.h"
#include "arith/soft_float.h"

namespace velq::soft {

ExtendedResult frndint(Extended x) {
    const Unpacked u = unpack(x);
    switch (u.kind) {
        case Kind::Zero:
        case Kind::Infinity:
            return {x, 0};
        case Kind::NaN:
            return {{x.significand | (std::uint64_t{1} << 62), x.sign_exponent},
                    ((x.significand >> 62) & 1) == 0 ? std::uint8_t{FaultInvalid} : std::uint8_t{0}};
        case Kind::Unsupported:
            return {kIndefinite, FaultInvalid};
        case Kind::Finite:
            break;
    }
    const std::uint8_t dflag = u.denormal ? FaultDenormal : 0;
    if (u.exponent >= 63) return {x, dflag};
    if (u.exponent < -1) return {make_zero(u.sign), static_cast<std::uint8_t>(dflag | FaultPrecision)};
    const int k = 63 - u.exponent;  // fraction bits, 1..64
    std::uint64_t whole = k == 64 ? 0 : u.significand >> k;
    const std::uint64_t rest = k == 64 ? u.significand : u.significand & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t half = std::uint64_t{1} << (k - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    const std::uint8_t flags = static_cast<std::uint8_t>(dflag | (rest != 0 ? FaultPrecision : 0));
    if (whole == 0) return {make_zero(u.sign), flags};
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
        shift = static_cast<std::int32_t>(un.significand >> (63 - e));
        if (un.sign) shift = -shift;
    }
    ExtendedResult r = round_extended(u.sign, u.exponent + shift, u128(u.significand) << 64);
    if (u.denormal) r.flags |= FaultDenormal;
    return r;
}

Extended ldln2() { return {0xB17217F7D1CF79ACu, 0x3FFE}; }

ExtendedResult yl2x(Extended, Extended) { return {kIndefinite, FaultInvalid}; }
ExtendedResult f2xm1(Extended) { return {kIndefinite, FaultInvalid}; }

}  // namespace velq::soft
