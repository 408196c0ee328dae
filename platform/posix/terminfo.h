// The few terminfo calls the terminal platform makes, kept behind plain
// functions: <term.h> defines macros (clear_screen, lines, columns...) that
// must not leak into the rest of the program.
#pragma once

#include <string>

namespace velq::platform::posix {

// Loads the description of $TERM for this terminal; false when there is
// none (no TERM, or an unknown one).
bool terminfo_load(int fd);

// A string capability, or "" when the description lacks it.
std::string terminfo_string(const char* name);

// A boolean capability.
bool terminfo_flag(const char* name);

// A string capability with its parameters filled in.
std::string terminfo_param(const std::string& capability, int p1, int p2 = 0);

}  // namespace velq::platform::posix
