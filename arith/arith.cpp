// Placeholder until the arithmetic lands.
#include "arith/arith.h"
namespace velq {
bool hardware_available() { return false; }
void select_backend(ArithBackend) {}
ArithBackend current_backend() { return ArithBackend::Software; }
void reset_arithmetic() {}
void check_faults(std::uint8_t, Location) {}
Extended load_single(Single) { return {}; }
Extended load_double(std::uint64_t) { return {}; }
Extended add(Extended a, Extended, Location) { return a; }
Extended subtract(Extended a, Extended, Location) { return a; }
Extended multiply(Extended a, Extended, Location) { return a; }
Extended divide(Extended a, Extended, Location) { return a; }
Single store_single(Extended, Location) { return {}; }
std::uint64_t store_double(Extended, Location) { return 0; }
Extended power(Extended a, Extended, Location) { return a; }
Extended natural_log(Extended a, Location) { return a; }
bool magnitude_at_least(Extended, Extended) { return false; }
}  // namespace velq
