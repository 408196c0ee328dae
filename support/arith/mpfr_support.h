// Exact values of 80-bit encodings in MPFR, and the error of a result in
// units in the last place of the 64-bit significand.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdint>

#include "arith/arith.h"

namespace velq::arith_test {

// Sets v to the exact value of a finite x (v needs at least 64 bits).
inline void set_exact(mpfr_t v, Extended x) {
    const int field = x.sign_exponent & 0x7FFF;
    mpfr_set_uj(v, x.significand, MPFR_RNDN);
    mpfr_mul_2si(v, v, (field == 0 ? 1 : field) - 16383 - 63, MPFR_RNDN);
    if ((x.sign_exponent & 0x8000) != 0) mpfr_neg(v, v, MPFR_RNDN);
}

// The exact values the transcendental primitives approximate, at the
// precision of out; x and y are scratch variables of that precision.
inline void exact_yl2x(mpfr_t out, mpfr_t x, mpfr_t y, Extended y_value, Extended x_value) {
    set_exact(x, x_value);
    set_exact(y, y_value);
    mpfr_log2(out, x, MPFR_RNDN);
    mpfr_mul(out, out, y, MPFR_RNDN);
}

inline void exact_f2xm1(mpfr_t out, mpfr_t x, Extended x_value) {
    set_exact(x, x_value);
    mpfr_const_log2(out, MPFR_RNDN);
    mpfr_mul(out, out, x, MPFR_RNDN);
    mpfr_expm1(out, out, MPFR_RNDN);
}

// The unit in the last place at exact: 2^(floor(log2 |exact|) - 63), and
// 2^-16445 throughout the denormal range.
inline long ulp_exponent(const mpfr_t exact) {
    const long e = mpfr_get_exp(exact) - 1 - 63;  // exact = 0.1xxx * 2^exp
    return e < -16445 ? -16445 : e;
}

// |result - exact| in ulps.
inline double ulp_error(Extended result, const mpfr_t exact) {
    mpfr_t r;
    mpfr_init2(r, mpfr_get_prec(exact) + 80);
    set_exact(r, result);
    mpfr_sub(r, r, exact, MPFR_RNDN);
    mpfr_mul_2si(r, r, -ulp_exponent(exact), MPFR_RNDN);
    const double d = std::fabs(mpfr_get_d(r, MPFR_RNDN));
    mpfr_clear(r);
    return d;
}

// (a - b) in units of the 64-bit ulp at exact.
inline double ulp_difference(Extended a, Extended b, const mpfr_t exact) {
    mpfr_t x, y;
    mpfr_init2(x, 20000);
    mpfr_init2(y, 20000);
    set_exact(x, a);
    set_exact(y, b);
    mpfr_sub(x, x, y, MPFR_RNDN);
    mpfr_mul_2si(x, x, -ulp_exponent(exact), MPFR_RNDN);
    const double d = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    mpfr_clear(y);
    return d;
}

}  // namespace velq::arith_test
