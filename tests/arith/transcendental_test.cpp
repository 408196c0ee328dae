// The software log2 and 2^x - 1 against MPFR: within one unit in the last
// place of the 64-bit result, over the ranges the coil formula reaches.
// tools/arith/arith_transcendental_accuracy runs the long version.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cstdio>

#include "arith/soft_float.h"
#include "support/arith/mpfr_support.h"
#include "support/arith/transcendental_args.h"

namespace velq {
namespace {

constexpr int kCases = 30000;

class Mpfr : public ::testing::Test {
  protected:
    void SetUp() override { mpfr_inits2(400, x_, y_, exact_, static_cast<mpfr_ptr>(nullptr)); }
    void TearDown() override { mpfr_clears(x_, y_, exact_, static_cast<mpfr_ptr>(nullptr)); }
    mpfr_t x_, y_, exact_;
};

TEST_F(Mpfr, Log2WithinOneUlp) {
    arith_test::Random r(11);
    double worst = 0;
    for (int i = 0; i < kCases; ++i) {
        const auto a = arith_test::yl2x_args(r);
        arith_test::exact_yl2x(exact_, x_, y_, a.y, a.x);
        const Extended got = soft::yl2x(a.y, a.x).value;
        if (mpfr_zero_p(exact_)) {
            EXPECT_EQ(got.sign_exponent & 0x7FFF, 0);
            EXPECT_EQ(got.significand, 0u);
            continue;
        }
        const double e = arith_test::ulp_error(got, exact_);
        worst = e > worst ? e : worst;
        ASSERT_LE(e, 1.0) << "y " << std::hex << a.y.sign_exponent << ":" << a.y.significand << " x "
                          << a.x.sign_exponent << ":" << a.x.significand;
    }
    std::printf("largest log2 error: %.4f ulp\n", worst);
}

TEST_F(Mpfr, TwoToTheXMinusOneWithinOneUlp) {
    arith_test::Random r(12);
    double worst = 0;
    for (int i = 0; i < kCases; ++i) {
        const Extended f = arith_test::f2xm1_arg(r);
        const Extended got = soft::f2xm1(f).value;
        if ((f.sign_exponent & 0x7FFF) == 0) {
            EXPECT_EQ(got, f);
            continue;
        }
        arith_test::exact_f2xm1(exact_, x_, f);
        const double e = arith_test::ulp_error(got, exact_);
        worst = e > worst ? e : worst;
        ASSERT_LE(e, 1.0) << "x " << std::hex << f.sign_exponent << ":" << f.significand;
    }
    std::printf("largest 2^x - 1 error: %.4f ulp\n", worst);
}

// The ends of the reduction: log2 of 1 is exactly 0, 2^0.5 - 1 and
// 2^-0.5 - 1 take the outermost table entries.
TEST_F(Mpfr, EdgesOfTheReduction) {
    const Extended one{1ull << 63, 0x3FFF};
    EXPECT_EQ(soft::yl2x(soft::ldln2(), one).value.significand, 0u);
    for (const Extended f : {Extended{1ull << 63, 0x3FFE}, Extended{1ull << 63, 0xBFFE},
                             Extended{~0ull, 0x3FFD}, Extended{1ull << 63, 0x0001}}) {
        arith_test::exact_f2xm1(exact_, x_, f);
        EXPECT_LE(arith_test::ulp_error(soft::f2xm1(f).value, exact_), 0.5001) << std::hex << f.sign_exponent;
    }
    for (const Extended x : {Extended{~0ull, 0x3FFE}, Extended{(1ull << 63) | 1, 0x3FFF}, Extended{~0ull, 0x7FFE},
                             Extended{1ull << 63, 0x0001}}) {
        const Extended one_y{1ull << 63, 0x3FFF};
        arith_test::exact_yl2x(exact_, x_, y_, one_y, x);
        EXPECT_LE(arith_test::ulp_error(soft::yl2x(one_y, x).value, exact_), 0.5001)
            << std::hex << x.sign_exponent << ":" << x.significand;
    }
}

}  // namespace
}  // namespace velq
