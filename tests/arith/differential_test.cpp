// The software back end against this machine's x87 unit: bit-identical
// results and identical exception flags for every exact operation.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "arith/soft_float.h"
#include "arith/x87.h"
#include "tests/arith/operands.h"

#if defined(__x86_64__)

namespace velq {
namespace {

using arith_test::Random;

constexpr int kCases = 200000;

std::string hex(Extended x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
    return buf;
}

class Differential : public ::testing::Test {
  protected:
    void SetUp() override { x87::initialise(); }
};

template <class Soft, class Hard>
void compare_binary(const char* name, Soft soft_op, Hard hard_op, std::uint64_t seed) {
    Random r(seed);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        const Extended a = arith_test::random_operand(r);
        const Extended b = r.chance(50) ? arith_test::partner(r, a) : arith_test::random_operand(r);
        const ExtendedResult s = soft_op(a, b);
        const ExtendedResult h = hard_op(a, b);
        if (!(s.value == h.value) || s.flags != h.flags) {
            ++failures;
            ADD_FAILURE() << name << "(" << hex(a) << ", " << hex(b) << "): software " << hex(s.value) << " flags "
                          << int(s.flags) << ", x87 " << hex(h.value) << " flags " << int(h.flags);
        }
    }
}

TEST_F(Differential, Add) { compare_binary("add", soft::add, x87::add, 1); }
TEST_F(Differential, Subtract) { compare_binary("subtract", soft::subtract, x87::subtract, 2); }
TEST_F(Differential, Multiply) { compare_binary("multiply", soft::multiply, x87::multiply, 3); }
TEST_F(Differential, Divide) { compare_binary("divide", soft::divide, x87::divide, 4); }

TEST_F(Differential, StoreSingleAndDouble) {
    Random r(5);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        const Extended x = arith_test::random_operand(r);
        const SingleResult s = soft::store_single(x);
        const SingleResult h = x87::store_single(x);
        if (s.value.bits != h.value.bits || s.flags != h.flags) {
            ++failures;
            ADD_FAILURE() << "store_single(" << hex(x) << "): software " << std::hex << s.value.bits << " flags "
                          << int(s.flags) << ", x87 " << h.value.bits << " flags " << int(h.flags);
        }
        const DoubleResult sd = soft::store_double(x);
        const DoubleResult hd = x87::store_double(x);
        if (sd.bits != hd.bits || sd.flags != hd.flags) {
            ++failures;
            ADD_FAILURE() << "store_double(" << hex(x) << "): software " << std::hex << sd.bits << " flags "
                          << int(sd.flags) << ", x87 " << hd.bits << " flags " << int(hd.flags);
        }
    }
}

TEST_F(Differential, LoadSingleAndDouble) {
    Random r(6);
    int failures = 0;
    for (int i = 0; i < kCases && failures < 10; ++i) {
        std::uint64_t bits = r.next();
        if (r.chance(30)) bits &= 0x800FFFFFFFFFFFFFu;  // double subnormal
        if (r.chance(10)) bits |= 0x7FF0000000000000u;  // infinity or NaN
        std::uint32_t single = static_cast<std::uint32_t>(bits);
        if (r.chance(30)) single &= 0x807FFFFFu;
        if (r.chance(10)) single |= 0x7F800000u;
        const ExtendedResult s = soft::load_single(Single{single});
        const ExtendedResult h = x87::load_single(Single{single});
        if (!(s.value == h.value) || s.flags != h.flags) {
            ++failures;
            ADD_FAILURE() << "load_single(" << std::hex << single << "): software " << hex(s.value) << " flags "
                          << int(s.flags) << ", x87 " << hex(h.value) << " flags " << int(h.flags);
        }
        const ExtendedResult sd = soft::load_double(bits);
        const ExtendedResult hd = x87::load_double(bits);
        if (!(sd.value == hd.value) || sd.flags != hd.flags) {
            ++failures;
            ADD_FAILURE() << "load_double(" << std::hex << bits << "): software " << hex(sd.value) << " flags "
                          << int(sd.flags) << ", x87 " << hex(hd.value) << " flags " << int(hd.flags);
        }
    }
}

}  // namespace
}  // namespace velq

#endif
