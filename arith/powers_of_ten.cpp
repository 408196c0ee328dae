/*
 * Scales by a power of ten through multiply, whose faults raise at the caller's location.
 */
#include "arith/powers_of_ten.h"

namespace velq {

Extended scale_by_power_of_ten(Extended x, int exponent, Location at) {
    return scale_by_power_of_ten_with(x, exponent, [at](Extended a, Extended b) { return multiply(a, b, at); });
}

}  // namespace velq
