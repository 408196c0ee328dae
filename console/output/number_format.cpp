// Placeholder until the number display lands.
#include "console/output/number_format.h"
namespace velq {
NumberText format_single(Single) { return {{' ', '0'}, 2}; }
std::string format_single_string(Single v) { auto t = format_single(v); return std::string(t.chars, t.length); }
}  // namespace velq
