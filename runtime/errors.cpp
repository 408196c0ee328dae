// Raising a run-time error and the reports that end a run.
//
// Reports go through the system's direct console output, never through the
// text screen: on the console they start at the console's cursor, and with
// standard output redirected they land in the output.
#include "runtime/errors.h"

#include <cstdint>
#include <string_view>

#include "arith/arith.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace velq {

ErrorNumber current_error = 0;

namespace {

bool trap_armed = false;

// The report names the program's code as a module of fixed width.
constexpr std::string_view kModuleName = "VELQ    ";

// The segment the code runs at.  It is the same for every report of a run
// (and, since nothing here relocates, of every run), so that two runs with
// the same answers write the same bytes.
constexpr std::uint16_t kCodeSegment = 0x1A4F;

void console_write(std::string_view text) {
    platform::console_output(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string_view text_or_unprintable(ErrorNumber number) {
    if (auto text = message_text(number)) return *text;
    return *message_text(error::UnprintableError);
}

void write_hex4(char* out, std::uint16_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i) {
        out[i] = kDigits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
}

void report_runtime_error(ErrorNumber number, Location at) {
    console_write("\r\n");
    console_write(text_or_unprintable(number));
    if (number < 0x9800) {
        if (number < 0x9400) console_write(*message_text(error::InFragment));
        console_write(*message_text(error::ModuleFragment));
        console_write(kModuleName);
        console_write(*message_text(error::AtAddressFragment));
        char address[9];
        write_hex4(address, kCodeSegment);
        address[4] = ':';
        write_hex4(address + 5, at.offset);
        console_write(std::string_view(address, 9));
    }
    console_write("\r\n");
}

}  // namespace

void set_error_trap(bool armed) { trap_armed = armed; }
bool error_trap_armed() { return trap_armed; }

void raise_runtime_error(ErrorNumber number, Location at) {
    if (trap_armed) {
        // The input statement claims errors while it converts an answer;
        // it shows the message and asks again.
        trap_armed = false;
        throw TrappedError{number};
    }
    current_error = number;
    reset_arithmetic();
    report_runtime_error(number, at);
    end_run(0);
}

void report_break() {
    platform::keyboard_discard_typeahead();
    current_error = error::Break;
    console_write(*message_text(error::Break));
    end_run(0);
}

void report_system_fault(std::uint8_t code) {
    console_write(*message_text(error::SystemFaultHead));
    console_write(text_or_unprintable(static_cast<ErrorNumber>(0x9A00 + code)));
    end_run(255);
}

}  // namespace velq
