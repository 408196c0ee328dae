// Run-time errors: their numbers, where in the program they happen, the
// message store, and the raise that hands an error to whoever asked for the
// work.  This is the lowest layer: the arithmetic, the console and the
// formula raise errors; the front ends (the dialogue's start-up, the input
// statement, velq-sweep) catch them.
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
    friend bool operator==(Location, Location) = default;
};

// A raised error: what went wrong and where.  The break key travels the same
// way, as error::Break, from the line editor up to the program's start-up,
// which reports it as the break rather than as an error.
struct RuntimeError {
    ErrorNumber number = 0;
    Location where{};
    friend bool operator==(const RuntimeError&, const RuntimeError&) = default;
};

// Throws RuntimeError{number, at}.  Nothing is written and no state changes:
// the front end that asked for the work decides what the error means (the
// dialogue reports it and ends the run, the input statement asks again, the
// sweep records it for its row).
[[noreturn]] void raise_runtime_error(ErrorNumber number, Location at);

// The text of the message record with this number, if the store has one.
// Numbers below 256 are looked up as 1000h + number.
std::optional<std::string_view> message_text(ErrorNumber number);

// The text the reports show for a number: its record's, or "Unprintable
// error" when the store has none.
std::string_view message_or_unprintable(ErrorNumber number);

}  // namespace velq
