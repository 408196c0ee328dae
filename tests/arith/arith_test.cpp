// The public operations on both back ends: the faults that become run-time
// errors, the power and logarithm case tables, and results of the coil
// formula that depend on the last bits of power.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "arith/arith.h"
#include "arith/soft_float.h"
#include "errors/errors.h"

namespace velq {
namespace {

constexpr Location kAt{0x1234};

Extended ext(std::uint16_t se, std::uint64_t sig) { return {sig, se}; }

const Extended kZero = ext(0x0000, 0);
const Extended kNegZero = ext(0x8000, 0);
const Extended kOne = ext(0x3FFF, 1ull << 63);
const Extended kTwo = ext(0x4000, 1ull << 63);
const Extended kThree = ext(0x4000, 0xC000000000000000u);
const Extended kTwoAndHalf = ext(0x4000, 0xA000000000000000u);
const Extended kMinusTwo = ext(0xC000, 1ull << 63);
const Extended kMinusThree = ext(0xC000, 0xC000000000000000u);
const Extended kInf = ext(0x7FFF, 1ull << 63);
const Extended kNegInf = ext(0xFFFF, 1ull << 63);
const Extended kNaN = ext(0x7FFF, 0xC000000000000001u);
const Extended kDenormal = ext(0x0000, 0x0000000000012345u);
const Extended kHuge = ext(0x7FFE, 0xFFFFFFFFFFFFFFFFu);

std::string hex(Extended x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
    return buf;
}

class Arith : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::X87) {
            ASSERT_TRUE(x87_available()) << "no x87 unit on an x86 machine";
        }
        use_backend(GetParam());
    }
    void TearDown() override { use_backend(Backend::Software); }

    // The run-time error the call raises, if any.
    static std::optional<ErrorNumber> error_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const RuntimeError& raised) {
            EXPECT_EQ(raised.where, kAt);
            return raised.number;
        }
        return std::nullopt;
    }
};

// The x87 back end exists only where the target has an x87 unit.
#if VELQ_HAVE_X87
#define VELQ_BACKENDS Backend::Software, Backend::X87
#else
#define VELQ_BACKENDS Backend::Software
#endif
INSTANTIATE_TEST_SUITE_P(Backends, Arith, ::testing::Values(VELQ_BACKENDS),
                         [](const auto& param_info) { return param_info.param == Backend::Software ? "Software" : "Hardware"; });

TEST_P(Arith, FaultsOfTheBasicOperations) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::optional<ErrorNumber> error;
    };
    const Case cases[] = {
        {"1 / 0", [] { divide(kOne, kZero, kAt); }, error::DivisionByZero},
        {"-1 / -0", [] { divide(kMinusTwo, kNegZero, kAt); }, error::DivisionByZero},
        {"denormal / 0", [] { divide(kDenormal, kZero, kAt); }, error::DivisionByZero},
        {"0 / 0", [] { divide(kZero, kZero, kAt); }, error::Overflow},
        {"0 / 3", [] { divide(kZero, kThree, kAt); }, std::nullopt},
        {"huge * 2", [] { multiply(kHuge, kTwo, kAt); }, error::Overflow},
        {"huge + huge", [] { add(kHuge, kHuge, kAt); }, error::Overflow},
        {"inf - inf", [] { subtract(kInf, kInf, kAt); }, error::Overflow},
        {"0 * inf", [] { multiply(kZero, kInf, kAt); }, error::Overflow},
        {"denormal * denormal (underflow)", [] { multiply(kDenormal, kDenormal, kAt); }, std::nullopt},
        {"store 2^128", [] { store_single(ext(0x407F, 1ull << 63), kAt); }, error::Overflow},
        {"store rounding up to 2^128", [] { store_single(ext(0x407E, 0xFFFFFF8000000000u), kAt); }, error::Overflow},
        {"store largest Single plus less than half", [] { store_single(ext(0x407E, 0xFFFFFF7FFFFFFFFFu), kAt); },
         std::nullopt},
        {"store -2^128", [] { store_single(ext(0xC07F, 1ull << 63), kAt); }, error::Overflow},
        {"store 2^-150", [] { store_single(ext(0x3F69, 1ull << 63), kAt); }, std::nullopt},
        {"store NaN (quiet)", [] { store_single(kNaN, kAt); }, std::nullopt},
        {"store_double of a huge", [] { store_double(kHuge, kAt); }, error::Overflow},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.call), c.error) << c.what;
}

TEST_P(Arith, FaultPriority) {
    struct Case {
        std::uint8_t flags;
        std::optional<ErrorNumber> error;
    };
    const Case cases[] = {
        {FaultStack | FaultInvalid | FaultZeroDivide, error::IllegalFunctionCall},
        {FaultInvalid | FaultZeroDivide | FaultOverflow, error::Overflow},
        {FaultZeroDivide | FaultOverflow, error::DivisionByZero},
        {FaultOverflow | FaultPrecision, error::Overflow},
        {FaultDenormal | FaultUnderflow | FaultPrecision, std::nullopt},
        {0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { check_faults(c.flags, kAt); }), c.error) << "flags " << int(c.flags);
    }
}

TEST_P(Arith, StoresRoundToNearestEvenAndUnderflowGradually) {
    struct Case {
        Extended value;
        std::uint32_t single;
    };
    const Case cases[] = {
        {ext(0x3FFF, 0x8000008000000000u), 0x3F800000},   // tie, even below
        {ext(0x3FFF, 0x8000018000000000u), 0x3F800002},   // tie, even above
        {ext(0x3FFF, 0x8000008000000001u), 0x3F800001},   // just above the tie
        {ext(0x3F6A, 0x8000000000000000u), 0x00000001},   // 2^-149
        {ext(0x3F69, 0x8000000000000000u), 0x00000000},   // 2^-150: tie to even zero
        {ext(0x3F69, 0x8000000000000001u), 0x00000001},   // just above
        {ext(0xBF80, 0xFFFFFE0000000000u), 0x807FFFFF},   // largest negative subnormal
        {ext(0xBF80, 0xFFFFFF0000000000u), 0x80800000},   // half way above it: to even, normal
        {ext(0x3F80, 0xFFFFFF8000000000u), 0x00800000},   // rounds up to the smallest normal
        {ext(0x0000, 0x0000000000000001u), 0x00000000},   // extended denormal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store_single(c.value, kAt).bits, c.single) << hex(c.value);
        EXPECT_EQ(load_single(Single{c.single}), soft::load_single(Single{c.single}).value);
    }
}

TEST_P(Arith, NaturalLogCases) {
    struct Case {
        const char* what;
        Extended x;
        std::optional<ErrorNumber> error;
    };
    const Case cases[] = {
        {"ln 0", kZero, error::IllegalFunctionCall},
        {"ln -0", kNegZero, error::IllegalFunctionCall},
        {"ln denormal", kDenormal, error::IllegalFunctionCall},
        {"ln -2", kMinusTwo, error::IllegalFunctionCall},
        {"ln NaN", kNaN, error::IllegalFunctionCall},
        {"ln -inf", kNegInf, error::IllegalFunctionCall},
        {"ln +inf", kInf, error::Overflow},
        {"ln 2", kTwo, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of([&] { natural_log(c.x, kAt); }), c.error) << c.what;
    EXPECT_EQ(natural_log(kOne, kAt), kZero);
    // ln 2 = ln2 * log2 2, exactly the constant.
    EXPECT_EQ(natural_log(kTwo, kAt), soft::ldln2());
}

TEST_P(Arith, PowerCases) {
    struct Case {
        const char* what;
        Extended x, y;
        std::optional<ErrorNumber> error;
        std::optional<Extended> result;
    };
    const Case cases[] = {
        {"0 ^ 2", kZero, kTwo, std::nullopt, kZero},
        {"-0 ^ 2", kNegZero, kTwo, std::nullopt, kZero},
        {"denormal ^ 2", kDenormal, kTwo, std::nullopt, kZero},
        {"3 ^ 0", kThree, kZero, std::nullopt, kOne},
        {"0 ^ 0", kZero, kZero, std::nullopt, kOne},
        {"-3 ^ 0", kMinusThree, kNegZero, std::nullopt, kOne},
        {"1 ^ 3", kOne, kThree, std::nullopt, kOne},
        {"-2 ^ 2.5", kMinusTwo, kTwoAndHalf, error::IllegalFunctionCall, std::nullopt},
        {"-2 ^ 0.5", kMinusTwo, ext(0x3FFE, 1ull << 63), error::IllegalFunctionCall, std::nullopt},
        {"-2 ^ 2^64", kMinusTwo, ext(0x403F, 1ull << 63), error::IllegalFunctionCall, std::nullopt},
        {"0 ^ -1", kZero, ext(0xBFFF, 1ull << 63), error::IllegalFunctionCall, std::nullopt},
        {"0 ^ -inf", kZero, kNegInf, error::IllegalFunctionCall, std::nullopt},
        {"0 ^ +inf", kZero, kInf, std::nullopt, kZero},
        {"2 ^ 40000 (range limit)", kTwo, ext(0x400E, 0x9C40000000000000u), error::Overflow, std::nullopt},
        {"2 ^ -40000", kTwo, ext(0xC00E, 0x9C40000000000000u), std::nullopt, kZero},
        {"2 ^ +inf", kTwo, kInf, error::Overflow, std::nullopt},
        {"2 ^ -inf", kTwo, kNegInf, std::nullopt, kZero},
        {"-2 ^ inf", kMinusTwo, kInf, error::IllegalFunctionCall, std::nullopt},
        {"NaN ^ 2", kNaN, kTwo, error::IllegalFunctionCall, std::nullopt},
        {"2 ^ NaN", kTwo, kNaN, error::IllegalFunctionCall, std::nullopt},
        {"inf ^ 2", kInf, kTwo, error::Overflow, std::nullopt},
        {"inf ^ -2", kInf, kMinusTwo, std::nullopt, kZero},
        {"-inf ^ 2", kNegInf, kTwo, error::IllegalFunctionCall, std::nullopt},
        {"inf ^ 0", kInf, kZero, error::IllegalFunctionCall, std::nullopt},
    };
    for (const Case& c : cases) {
        Extended got{};
        EXPECT_EQ(error_of([&] { got = power(c.x, c.y, kAt); }), c.error) << c.what;
        if (c.result) {
            EXPECT_EQ(got, *c.result) << c.what << ": " << hex(got);
        }
    }
    // A negative base: an even exponent gives the result of |x|, an odd one
    // its negation.
    const Extended x = ext(0xC001, 0xE4CCCCCD00000000u);  // -7.15
    const Extended ax = ext(0x4001, 0xE4CCCCCD00000000u);
    EXPECT_EQ(power(x, kTwo, kAt), power(ax, kTwo, kAt));
    const Extended cube = power(x, kThree, kAt);
    const Extended abs_cube = power(ax, kThree, kAt);
    EXPECT_EQ(cube.significand, abs_cube.significand);
    EXPECT_EQ(cube.sign_exponent, abs_cube.sign_exponent | 0x8000);
    EXPECT_EQ(store_single(power(kMinusThree, kThree, kAt), kAt).bits, 0xC1D80000u);  // -27
}

TEST_P(Arith, WorkedExampleSquaresAndLogarithms) {
    // inductance_scale = 14705.8828125 / (f^2 * 3.14159^2) for f = 7.15.
    const Extended f = load_single(Single{0x40E4CCCD});
    const Extended scale = divide(load_single(Single{0x4665C788}),
                                  multiply(power(f, kTwo, kAt), power(load_single(Single{0x40490FD0}), kTwo, kAt), kAt),
                                  kAt);
    EXPECT_EQ(store_single(scale, kAt).bits, 0x41E92B25u);
    // inner_log_term = (ln(24 * span / d) - 1) / span with the stored span.
    const Extended span = load_single(Single{0x41AA2E8C});
    const Extended arg = divide(multiply(load_single(Single{0x41C00000}), span, kAt), load_single(Single{0x3D83126F}), kAt);
    const Extended term = divide(subtract(natural_log(arg, kAt), kOne, kAt), span, kAt);
    EXPECT_EQ(store_single(term, kAt).bits, 0x3EC02B9Eu);
    // inner_wave_term = (1 - f * X / 234)^2 - 1.
    const Extended x = load_single(Single{0x413745D1});
    const Extended ratio = divide(multiply(f, x, kAt), load_single(Single{0x436A0000}), kAt);
    const Extended wave = subtract(power(subtract(kOne, ratio, kAt), kTwo, kAt), kOne, kAt);
    EXPECT_EQ(store_single(wave, kAt).bits, 0xBF13D70Au);
}

TEST_P(Arith, InductanceScaleOfExtremeFrequencies) {
    struct Case {
        std::uint32_t frequency;
        std::optional<std::uint32_t> stored;  // nullopt: overflow
    };
    const Case cases[] = {
        {0x60AD78EC, 0x024ACF9Du},  // 1E+20: f^2 beyond Single, the quotient fits
        {0x6258D727, 1063314u},     // 1E+21: a subnormal, no error
        {0x219392EF, std::nullopt},  // 1E-18: the scale is beyond the Single range
    };
    for (const Case& c : cases) {
        const Extended f = load_single(Single{c.frequency});
        std::uint32_t bits = 0;
        const auto error = error_of([&] {
            const Extended q = multiply(power(f, kTwo, kAt), power(load_single(Single{0x40490FD0}), kTwo, kAt), kAt);
            bits = store_single(divide(load_single(Single{0x4665C788}), q, kAt), kAt).bits;
        });
        if (c.stored) {
            EXPECT_EQ(error, std::nullopt) << std::hex << c.frequency;
            EXPECT_EQ(bits, *c.stored) << std::hex << c.frequency;
        } else {
            EXPECT_EQ(error, error::Overflow) << std::hex << c.frequency;
        }
    }
}

}  // namespace
}  // namespace velq
