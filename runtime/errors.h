// Run-time errors: the numbers, the raise operation and the input
// statement's trap.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velq {

// High byte selects the kind of error and the form of its report:
// 1..255 numbered errors, 80xxh report fragments, 90xxh-97xxh fatal errors,
// 98xxh start-up errors, 9Axxh support-library faults.
using ErrorNumber = std::uint16_t;

namespace error {
inline constexpr ErrorNumber IllegalFunctionCall = 5;
inline constexpr ErrorNumber Overflow = 6;
inline constexpr ErrorNumber OutOfMemory = 7;
inline constexpr ErrorNumber DivisionByZero = 11;
inline constexpr ErrorNumber TypeMismatch = 13;
inline constexpr ErrorNumber InputPastEnd = 62;
inline constexpr ErrorNumber RedoFromStart = 0x8000;
inline constexpr ErrorNumber HitAnyKey = 0x8007;
inline constexpr ErrorNumber InFragment = 0x8008;
inline constexpr ErrorNumber ModuleFragment = 0x800B;
inline constexpr ErrorNumber AtAddressFragment = 0x800C;
inline constexpr ErrorNumber Break = 0x800D;
inline constexpr ErrorNumber UnprintableError = 0x10FF;
inline constexpr ErrorNumber RequiresDos = 0x9800;
inline constexpr ErrorNumber InitializationFailed = 0x9801;
inline constexpr ErrorNumber StartupOutOfMemory = 0x9802;
inline constexpr ErrorNumber SystemFaultHead = 0x9AFF;
}  // namespace error

// Where in the program's code an operation failed: the offset just after the
// failing operation (or after the call, for errors raised inside a called
// operation).  Every failing operation has an offset of its own; the segment
// is the run's and is added by the report.
struct Location {
    std::uint16_t offset = 0;
};

// The error that ends the run; 0 while the run goes on and at a normal end.
extern ErrorNumber current_error;

// Thrown by raise_runtime_error while the input statement's trap is armed,
// and caught by the input statement.
struct TrappedError {
    ErrorNumber number;
};

// Arms or disarms the trap.  Only the input statement uses it, around the
// parsing of one item.
void set_error_trap(bool armed);
bool error_trap_armed();

// Reports the error and ends the run, unless the trap is armed: then it
// throws TrappedError and the input statement carries on.
[[noreturn]] void raise_runtime_error(ErrorNumber number, Location at);

// The text of the message record with this number, if the store has one.
// Numbers below 256 are looked up as 1000h + number.
std::optional<std::string_view> message_text(ErrorNumber number);

// The break key ended the entry: "*Break*" at the current output position,
// then the end of the run.
[[noreturn]] void report_break();

// A fatal fault of the support library, code c of 9A00h + c.
[[noreturn]] void report_system_fault(std::uint8_t code);

}  // namespace velq
