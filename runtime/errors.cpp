#include "runtime/errors.h"
#include "runtime/runtime.h"
#include <cstdlib>
namespace velq {
ErrorNumber current_error = 0;
ConsoleFlags console_flags;
void set_error_trap(bool) {}
bool error_trap_armed() { return false; }
void raise_runtime_error(ErrorNumber n, Location) { current_error = n; std::exit(0); }
std::optional<std::string_view> message_text(ErrorNumber) { return std::nullopt; }
void report_break() { std::exit(0); }
void report_system_fault(std::uint8_t) { std::exit(255); }
void start_run() { std::exit(0); }
void reset_variables() {}
void end_run(int s) { std::exit(s); }
}  // namespace velq
