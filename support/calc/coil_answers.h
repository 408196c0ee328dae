// Random answer sets for the coil formula, as the texts a user types:
// realistic designs, and extreme ones that reach every failure of the
// formula (zero and negative answers, frequencies at the edges of the
// Single range, placements at and past 100, lengths past 100).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/arith/operands.h"

namespace velq::calc_test {

struct AnswerTexts {
    std::string frequency, diameter, length, placement;
};

// A decimal text of x with 1 to 9 significant digits, sometimes with a
// sign, an exponent or blanks as a user might type them.
inline std::string answer_text(arith_test::Random& r, double x) {
    char buf[64];
    const int digits = 1 + static_cast<int>(r.below(9));
    std::snprintf(buf, sizeof buf, "%.*G", digits, x);
    std::string text = buf;
    if (r.chance(5)) text = " " + text + " ";
    return text;
}

inline double uniform(arith_test::Random& r, double low, double high) {
    return low + (high - low) * static_cast<double>(r.next() >> 11) * 0x1p-53;
}

// Mostly ordinary answers; now and then one from the failure table or the
// edges of the range.
inline double frequency(arith_test::Random& r) {
    switch (r.below(16)) {
        case 0: return 0.0;
        case 1: return -uniform(r, 1, 30);
        case 2: return uniform(r, 1e-38, 1.3e-36);     // A1 overflows
        case 3: return uniform(r, 1.4e-36, 2e-18);     // A6 overflows
        case 4: return std::pow(10.0, uniform(r, 3, 38));  // huge, tiny results
        case 5: return std::pow(10.0, uniform(r, -35, -18));
        default: return uniform(r, 1.8, 30);
    }
}

inline double diameter(arith_test::Random& r) {
    switch (r.below(16)) {
        case 0: return 0.0;
        case 1: return -uniform(r, 0.01, 1);
        case 2: return uniform(r, 1e-30, 1e-10);
        case 3: return uniform(r, 1e3, 1e30);
        default: return uniform(r, 0.01, 2);
    }
}

inline double length(arith_test::Random& r) {
    switch (r.below(16)) {
        case 0: return 0.0;
        case 1: return 100.0;
        case 2: return uniform(r, 100, 200);
        case 3: return -uniform(r, 1, 100);
        case 4: return std::pow(10.0, uniform(r, 3, 38));  // overflows A2 on a long half wave
        default: return uniform(r, 10, 100);
    }
}

inline double placement(arith_test::Random& r) {
    switch (r.below(16)) {
        case 0: return 0.0;
        case 1: return 100.0;
        case 2: return uniform(r, 100, 200);
        case 3: return -uniform(r, 1, 100);
        case 4: return std::pow(10.0, uniform(r, 3, 38));  // overflows A3 or later steps
        default: return uniform(r, 1, 99);
    }
}

inline AnswerTexts random_answers(arith_test::Random& r) {
    return {answer_text(r, frequency(r)), answer_text(r, diameter(r)), answer_text(r, length(r)),
            answer_text(r, placement(r))};
}

}  // namespace velq::calc_test
