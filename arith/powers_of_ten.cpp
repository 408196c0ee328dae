#include "arith/powers_of_ten.h"

namespace velq {

Extended scale_by_power_of_ten(Extended x, int exponent, Location at) {
    const bool negative = exponent < 0;
    unsigned magnitude = static_cast<unsigned>(negative ? -exponent : exponent);
    for (int position = 0; position < 3 && magnitude != 0; ++position, magnitude >>= 3) {
        const int digit = static_cast<int>(magnitude & 7);
        if (digit != 0) x = multiply(x, power_of_ten_entry(digit, position, negative), at);
    }
    return x;
}

}  // namespace velq
