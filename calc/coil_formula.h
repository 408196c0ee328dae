// The loaded-dipole coil formula: five computations on a record the caller
// owns.  Nothing here keeps state, so any number of threads can compute side
// by side, each on its own record (and each with the back end it chose with
// use_backend()).
#pragma once

#include <optional>

#include "arith/arith.h"
#include "errors/errors.h"

namespace velq {

// The program's fifteen variables, each written once in this order.
struct DipoleVariables {
    Single frequency_mhz;
    Single diameter_inch;
    Single half_wave_feet;
    Single length_percent;
    Single overall_feet;
    Single placement_percent;
    Single coil_distance_feet;
    Single inner_span_feet;
    Single outer_span_feet;
    Single inductance_scale;
    Single inner_log_term;
    Single inner_wave_term;
    Single outer_log_term;
    Single outer_wave_term;
    Single coil_inductance_uh;
};

// The five computations, in the order the dialogue runs them.  Each reads
// only what the steps before it wrote, and raises a RuntimeError (leaving
// the fields it has not reached untouched) when an operation fails.
void compute_half_wave(DipoleVariables& v);        // needs frequency
void compute_overall_length(DipoleVariables& v);   // needs length, half wave
void compute_coil_distance(DipoleVariables& v);    // needs placement, overall
void compute_coil_inductance(DipoleVariables& v);  // needs all of the above
Single compute_coil_reactance(const DipoleVariables& v);

// The four answers of the dialogue, as the input statement stores them.
struct CoilAnswers {
    Single frequency_mhz;
    Single diameter_inch;
    Single length_percent;
    Single placement_percent;
};

// The five results, in the order the dialogue prints them.
enum class CoilResult : int { HalfWave, Overall, Distance, Inductance, Reactance };
inline constexpr int kCoilResults = 5;

// A whole design: every variable as far as the computation got, and what
// stopped it.  Results before results_reached hold what the dialogue prints;
// the later ones are zero.
struct CoilOutcome {
    DipoleVariables variables{};
    Single coil_reactance{};
    int results_reached = 0;  // 0..5
    std::optional<RuntimeError> error;
};

// The five computations on these answers, as the dialogue runs them: the
// first error stops the rest and is returned, not thrown.
CoilOutcome compute_coil(const CoilAnswers& answers);

// The value of one result (zero when it was not reached).
Single coil_result(const CoilOutcome& outcome, CoilResult result);

}  // namespace velq
