// The hardware back end: each operation is one x87 instruction between a
// load and a store of the 80-bit operands, and returns the exception flags
// of the status word, which it then clears.
//
// The unit runs with every exception masked (x87_facts::kMaskedControlWord,
// 133Fh: the precision and rounding of 1332h).  Unmasking in hardware would
// turn a fault into a trap at the next waiting instruction; instead the
// caller reads the flags and treats invalid operation, division by zero and
// overflow as the unmasked faults 1332h makes them.  With masked
// exceptions the unit also delivers the same default results the software
// back end computes.
#pragma once

#include <cstdint>

#include "arith/soft_float.h"

#if VELQ_HAVE_X87

namespace velq::x87 {

inline void load_control_word(std::uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

inline void initialise() {
    __asm__ volatile("fninit");
    load_control_word(x87_facts::kMaskedControlWord);
}

#define VELQ_X87_FLAGS "fnstsw %[sw]\n\tfnclex"

// st(0) = a, st(1) = b, then st(0) = st(0) op st(1).
#define VELQ_X87_BINARY(insn)                                                                  \
    ExtendedResult r;                                                                          \
    std::uint16_t sw;                                                                          \
    __asm__ volatile("fldt %[b]\n\tfldt %[a]\n\t" insn " %%st(1), %%st\n\tfstpt %[out]\n\t" \
                     "fstp %%st(0)\n\t" VELQ_X87_FLAGS                                         \
                     : [out] "=m"(r.value), [sw] "=am"(sw)                                     \
                     : [a] "m"(a), [b] "m"(b)                                                  \
                     : "st", "st(1)");                                                         \
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);                                            \
    return r

inline ExtendedResult add(Extended a, Extended b) { VELQ_X87_BINARY("fadd"); }
inline ExtendedResult subtract(Extended a, Extended b) { VELQ_X87_BINARY("fsub"); }
inline ExtendedResult multiply(Extended a, Extended b) { VELQ_X87_BINARY("fmul"); }
inline ExtendedResult divide(Extended a, Extended b) { VELQ_X87_BINARY("fdiv"); }

#undef VELQ_X87_BINARY

inline ExtendedResult load_single(Single value) {
    ExtendedResult r;
    std::uint16_t sw;
    __asm__ volatile("flds %[in]\n\tfstpt %[out]\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.value), [sw] "=am"(sw)
                     : [in] "m"(value.bits)
                     : "st");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

inline ExtendedResult load_double(std::uint64_t bits) {
    ExtendedResult r;
    std::uint16_t sw;
    __asm__ volatile("fldl %[in]\n\tfstpt %[out]\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.value), [sw] "=am"(sw)
                     : [in] "m"(bits)
                     : "st");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

inline SingleResult store_single(Extended value) {
    SingleResult r;
    std::uint16_t sw;
    __asm__ volatile("fldt %[in]\n\tfstps %[out]\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.value.bits), [sw] "=am"(sw)
                     : [in] "m"(value)
                     : "st");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

inline DoubleResult store_double(Extended value) {
    DoubleResult r;
    std::uint16_t sw;
    __asm__ volatile("fldt %[in]\n\tfstpl %[out]\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.bits), [sw] "=am"(sw)
                     : [in] "m"(value)
                     : "st");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

inline ExtendedResult yl2x(Extended y, Extended x) {
    ExtendedResult r;
    std::uint16_t sw;
    __asm__ volatile("fldt %[y]\n\tfldt %[x]\n\tfyl2x\n\tfstpt %[out]\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.value), [sw] "=am"(sw)
                     : [x] "m"(x), [y] "m"(y)
                     : "st", "st(1)");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

#define VELQ_X87_UNARY(insn)                                                                     \
    ExtendedResult r;                                                                            \
    std::uint16_t sw;                                                                            \
    __asm__ volatile("fldt %[in]\n\t" insn "\n\tfstpt %[out]\n\t" VELQ_X87_FLAGS              \
                     : [out] "=m"(r.value), [sw] "=am"(sw)                                       \
                     : [in] "m"(x)                                                               \
                     : "st");                                                                    \
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);                                              \
    return r

inline ExtendedResult f2xm1(Extended x) { VELQ_X87_UNARY("f2xm1"); }
inline ExtendedResult frndint(Extended x) { VELQ_X87_UNARY("frndint"); }

#undef VELQ_X87_UNARY

inline ExtendedResult fscale(Extended x, Extended n) {
    ExtendedResult r;
    std::uint16_t sw;
    __asm__ volatile("fldt %[n]\n\tfldt %[x]\n\tfscale\n\tfstpt %[out]\n\tfstp %%st(0)\n\t" VELQ_X87_FLAGS
                     : [out] "=m"(r.value), [sw] "=am"(sw)
                     : [x] "m"(x), [n] "m"(n)
                     : "st", "st(1)");
    r.flags = static_cast<std::uint8_t>(sw & 0x7F);
    return r;
}

inline Extended ldln2() {
    Extended r;
    __asm__ volatile("fldln2\n\tfstpt %[out]" : [out] "=m"(r) : : "st");
    return r;
}

#undef VELQ_X87_FLAGS

}  // namespace velq::x87

namespace velq {

// The x87 back end as a record of static functions, the shape the
// templates over a back end (power_log.h, the differential checks) take.
struct HardOps {
    static ExtendedResult yl2x(Extended y, Extended x) { return x87::yl2x(y, x); }
    static ExtendedResult f2xm1(Extended x) { return x87::f2xm1(x); }
    static ExtendedResult frndint(Extended x) { return x87::frndint(x); }
    static ExtendedResult fscale(Extended x, Extended n) { return x87::fscale(x, n); }
    static Extended ldln2() { return x87::ldln2(); }
    static ExtendedResult add(Extended a, Extended b) { return x87::add(a, b); }
    static ExtendedResult subtract(Extended a, Extended b) { return x87::subtract(a, b); }
    static ExtendedResult multiply(Extended a, Extended b) { return x87::multiply(a, b); }
    static ExtendedResult divide(Extended a, Extended b) { return x87::divide(a, b); }
    static SingleResult store_single(Extended x) { return x87::store_single(x); }
    static ExtendedResult load_single(Single s) { return x87::load_single(s); }
};

}  // namespace velq

#endif
