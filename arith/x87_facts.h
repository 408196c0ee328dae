// What the program relies on about the x87 unit, in one place: the formats,
// the status-word exception bits, the control words, and the special values
// and range limits both back ends produce and test against.
#pragma once

#include <cstdint>

namespace velq {

// IEEE 754 binary32, kept as its bit pattern so that no host rounding or
// flush-to-zero mode can touch it.
struct Single {
    std::uint32_t bits = 0;
    friend bool operator==(Single, Single) = default;
};

// The x87 80-bit format, laid out as the unit stores it (significand first,
// then sign and 15-bit biased exponent), so the hardware back end can load it
// with one FLD TBYTE.
struct Extended {
    std::uint64_t significand = 0;  // explicit integer bit in bit 63
    std::uint16_t sign_exponent = 0;
    friend bool operator==(Extended, Extended) = default;
};

// x87 status-word exception bits, as returned by the raw back-end operations.
enum FaultFlag : std::uint8_t {
    FaultInvalid = 0x01,
    FaultDenormal = 0x02,
    FaultZeroDivide = 0x04,
    FaultOverflow = 0x08,
    FaultUnderflow = 0x10,
    FaultPrecision = 0x20,
    FaultStack = 0x40,  // stack fault; with FaultInvalid set
};

namespace x87_facts {

// Control word bits 0-5 mask the exceptions of the status word's bits 0-5;
// bits 8-9 = 11 select the 64-bit significand, bits 10-11 = 00 round to
// nearest even; bit 12 is the projective-infinity bit the 8087 had, which
// later units keep but ignore.  Bit 6 is reserved and reads back as 1.
inline constexpr std::uint16_t kExceptionMasks = 0x003F;
inline constexpr std::uint16_t kReservedControlBits = 0x0040;

// The program's control word: invalid operation, division by zero and
// overflow unmasked; denormal, underflow and inexact masked.
inline constexpr std::uint16_t kProgramControlWord = 0x1332;
// The power and logarithm work under this one: overflow masked as well, so
// only their own case tables decide an overflow.
inline constexpr std::uint16_t kPowerControlWord = 0x133A;
// The hardware back end runs with every exception masked (the precision
// and rounding of the program's word) and reads the flags afterwards: an
// unmasked exception in hardware would trap at the next waiting
// instruction instead of being reported with its operation.
inline constexpr std::uint16_t kMaskedControlWord = kProgramControlWord | kExceptionMasks;

// The status flags that the program's control word turns into run-time
// errors, with the stack fault, which no mask covers.
inline constexpr std::uint8_t kUnmaskedFaults =
    static_cast<std::uint8_t>((kExceptionMasks & ~kProgramControlWord) | FaultStack);
static_assert(kUnmaskedFaults == (FaultInvalid | FaultZeroDivide | FaultOverflow | FaultStack));
static_assert((kPowerControlWord & kExceptionMasks & ~kProgramControlWord) == FaultOverflow,
              "the power's working word masks overflow and nothing else besides the program's masks");

// The 80-bit exponent field, its bias and the sign bit.
inline constexpr std::uint16_t kExponentField = 0x7FFF;
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// The indefinite: the quiet NaN every masked invalid operation produces.
inline constexpr Extended kIndefinite{0xC000000000000000u, 0xFFFF};
// The indefinite as a Single (the default NaN a store of it gives), which
// the display shows as 1#IND rather than 1#NAN.
inline constexpr Single kSingleIndefinite{0xFFC00000};
inline constexpr Extended kPositiveInfinity{kIntegerBit, kExponentField};

// 1.7976931348623157E+308, the largest finite double: a converted number
// must stay below it.
inline constexpr Extended kLargestDouble{0xFFFFFFFFFFFFF800u, 0x43FE};

}  // namespace x87_facts
}  // namespace velq
