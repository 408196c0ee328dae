// TEMPORARY adapter over today's code, to be replaced by the real core
// headers when issue10-core lands.  Single-threaded only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "arith/arith.h"
#include "calc/dipole.h"
#include "console/input/number_parse.h"
#include "console/output/number_format.h"
#include "runtime/errors.h"

namespace velq {

struct RuntimeError {
    ErrorNumber number;
    Location where;
};

struct CoilAnswers {
    Single frequency_mhz, diameter_inch, length_percent, placement_percent;
};
enum class CoilResult : int { HalfWave, Overall, Distance, Inductance, Reactance };
struct CoilOutcome {
    DipoleVariables variables{};
    Single coil_reactance{};
    int results_reached = 0;
    std::optional<RuntimeError> error;
};

inline CoilOutcome compute_coil(const CoilAnswers& a) {
    CoilOutcome out;
    DipoleVariables& v = out.variables;
    v.frequency_mhz = a.frequency_mhz;
    v.diameter_inch = a.diameter_inch;
    v.length_percent = a.length_percent;
    v.placement_percent = a.placement_percent;
    set_error_trap(true);
    try {
        compute_half_wave(v);
        out.results_reached = 1;
        compute_overall_length(v);
        out.results_reached = 2;
        compute_coil_distance(v);
        out.results_reached = 3;
        compute_coil_inductance(v);
        out.results_reached = 4;
        out.coil_reactance = compute_coil_reactance(v);
        out.results_reached = 5;
    } catch (const TrappedError& e) {
        out.error = RuntimeError{e.number, {}};
    }
    set_error_trap(false);
    return out;
}

struct AnswerParse {
    std::optional<Single> value;
    ErrorNumber error = 0;
};

inline AnswerParse parse_answer(std::string_view text) {
    AnswerParse out;
    set_error_trap(true);
    try {
        const ParsedItem item = parse_single_item(text, 0);
        if (item.next == 0) out.value = item.value;
        else out.error = error::RedoFromStart;
    } catch (const TrappedError& e) {
        out.error = e.number;
    }
    set_error_trap(false);
    return out;
}

inline std::string answer_reask_text(const AnswerParse& p) {
    std::string out;
    if (p.error != error::RedoFromStart) {
        out += *message_text(p.error);
        out += "\n";
    }
    out += "Redo from start";
    return out;
}

enum class Backend { X87, Software };
inline bool x87_available() { return hardware_available(); }
inline void use_backend(Backend b) {
    select_backend(b == Backend::X87 ? ArithBackend::Hardware : ArithBackend::Software);
    reset_arithmetic();
}

}  // namespace velq
