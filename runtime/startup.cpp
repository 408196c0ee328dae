// Start-up: what the program sets up before its dialogue, in order.
//
// The old checks for the operating-system version, the memory block and the
// interrupt vectors have nothing to check on our platforms and cannot fail
// here, so they raise nothing; what can be observed (the NO87 line, the
// console flags, the screen taken over as it stands) keeps its order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arith/arith.h"
#include "calc/dipole.h"
#include "console/output/text_screen.h"
#include "platform/platform.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace velq {

ConsoleFlags console_flags;

namespace {

// NO87=<value>: the coprocessor is not used.  A value that is not blank is
// echoed from its first non-blank character on, before anything else is
// shown.
void apply_no87_setting() {
    const std::optional<std::string> setting = platform::environment_value("NO87");
    if (!setting) {
        select_backend(hardware_available() ? ArithBackend::Hardware : ArithBackend::Software);
        return;
    }
    select_backend(ArithBackend::Software);
    std::string_view value(*setting);
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    value.remove_prefix(first);
    platform::console_output(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    platform::console_output(reinterpret_cast<const std::uint8_t*>("\r\n"), 2);
}

}  // namespace

void reset_variables() { dipole = DipoleVariables{}; }

void start_run() {
    platform::system_open();
    apply_no87_setting();
    reset_arithmetic();
    console_flags.stdout_is_console = platform::stdout_is_console();
    console_flags.stdin_is_console = platform::stdin_is_console();
    screen_open(console_flags.stdout_is_console);
    reset_variables();
    reset_arithmetic();
    run_dipole_dialogue();
}

}  // namespace velq
