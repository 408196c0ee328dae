// Start-up: what the program sets up before its dialogue, in order.
//
// The old checks for the operating-system version, the memory block and the
// interrupt vectors have nothing to check on our platforms and cannot fail
// here, so they raise nothing; what can be observed (the NO87 line, the
// console flags, the screen taken over as it stands) keeps its order.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "arith/arith.h"
#include "calc/dipole.h"
#include "console/output/text_screen.h"
#include "platform/platform.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

extern char** environ;

namespace velq {

ConsoleFlags console_flags;

namespace {

// NO87=<value>: the coprocessor is not used.  The name must be followed by
// "=" at the very start of an entry; a value that is not blank is echoed
// from its first non-blank character on, before anything else is shown.
void apply_no87_setting() {
    constexpr std::string_view kName = "NO87=";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, kName.data(), kName.size()) != 0) continue;
        select_backend(ArithBackend::Software);
        std::string_view value(*entry + kName.size());
        const std::size_t first = value.find_first_not_of(' ');
        if (first != std::string_view::npos) {
            value.remove_prefix(first);
            platform::console_output(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
            platform::console_output(reinterpret_cast<const std::uint8_t*>("\r\n"), 2);
        }
        return;
    }
    select_backend(hardware_available() ? ArithBackend::Hardware : ArithBackend::Software);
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
