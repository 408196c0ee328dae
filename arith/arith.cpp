// The public arithmetic: the back end the calling thread chose, the fault
// rules of control word 1332h applied after every operation.
#include "arith/arith.h"

#include "arith/power_log.h"
#include "arith/soft_float.h"
#include "arith/x87.h"

#if VELQ_HAVE_X87
#include <cpuid.h>
#endif

namespace velq {
namespace {

using backend_choice::thread_uses_x87;

#if VELQ_HAVE_X87
#define VELQ_DISPATCH(call) (thread_uses_x87 ? x87::call : soft::call)
#else
#define VELQ_DISPATCH(call) (soft::call)
#endif

inline Extended checked(ExtendedResult r, Location at) {
    check_unmasked_faults(r.flags, at);
    return r.value;
}

// The outcome of a power or logarithm case against the caller's 1332h:
// invalid operation and overflow unmasked.
void raise_outcome(MathFaultKind fault, Location at) {
    switch (fault) {
        case MathFaultKind::None:
        case MathFaultKind::Underflow:
            return;
        case MathFaultKind::Domain:
        case MathFaultKind::Singularity:
            raise_runtime_error(error::IllegalFunctionCall, at);
        case MathFaultKind::Overflow:
            raise_runtime_error(error::Overflow, at);
    }
}

}  // namespace

// Each thread's own choice (and, for the x87 unit, its own control word):
// threads that compute side by side do not see each other's.
constinit thread_local bool backend_choice::thread_uses_x87 = false;

#if VELQ_HAVE_X87
Extended backend_choice::x87_load_single(Single value) { return x87::load_single(value).value; }
#endif

bool x87_available() {
#if VELQ_HAVE_X87
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (edx & 1u) != 0;  // FPU present
#else
    return false;
#endif
}

void use_backend(Backend backend) {
    thread_uses_x87 = backend == Backend::X87 && x87_available();
    reset_arithmetic();
}

void reset_arithmetic() {
#if VELQ_HAVE_X87
    if (thread_uses_x87) x87::initialise();
#endif
}

void check_faults(std::uint8_t flags, Location at) {
    if ((flags & FaultStack) != 0) raise_runtime_error(error::IllegalFunctionCall, at);
    if ((flags & FaultInvalid) != 0) raise_runtime_error(error::Overflow, at);
    if ((flags & FaultZeroDivide) != 0) raise_runtime_error(error::DivisionByZero, at);
    if ((flags & FaultOverflow) != 0) raise_runtime_error(error::Overflow, at);
}

// Dropped flags as for load_single.
Extended load_double(std::uint64_t bits) { return VELQ_DISPATCH(load_double(bits)).value; }

Extended add(Extended a, Extended b, Location at) { return checked(VELQ_DISPATCH(add(a, b)), at); }
Extended subtract(Extended a, Extended b, Location at) { return checked(VELQ_DISPATCH(subtract(a, b)), at); }
Extended multiply(Extended a, Extended b, Location at) { return checked(VELQ_DISPATCH(multiply(a, b)), at); }
Extended divide(Extended a, Extended b, Location at) { return checked(VELQ_DISPATCH(divide(a, b)), at); }

Single store_single(Extended value, Location at) {
    const SingleResult r = VELQ_DISPATCH(store_single(value));
    check_unmasked_faults(r.flags, at);
    return r.value;
}

std::uint64_t store_double(Extended value, Location at) {
    const DoubleResult r = VELQ_DISPATCH(store_double(value));
    check_unmasked_faults(r.flags, at);
    return r.bits;
}

Extended power(Extended base, Extended exponent, Location at) {
#if VELQ_HAVE_X87
    const MathOutcome o =
        thread_uses_x87 ? power_log::power<HardOps>(base, exponent) : power_log::power<SoftOps>(base, exponent);
#else
    const MathOutcome o = power_log::power<SoftOps>(base, exponent);
#endif
    raise_outcome(o.fault, at);
    return o.value;
}

Extended natural_log(Extended x, Location at) {
#if VELQ_HAVE_X87
    const MathOutcome o = thread_uses_x87 ? power_log::natural_log<HardOps>(x) : power_log::natural_log<SoftOps>(x);
#else
    const MathOutcome o = power_log::natural_log<SoftOps>(x);
#endif
    raise_outcome(o.fault, at);
    return o.value;
}

}  // namespace velq
