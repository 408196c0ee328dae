// The loaded-dipole coil formula and the dialogue around it.
#pragma once

#include "arith/arith.h"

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

extern DipoleVariables dipole;

void compute_half_wave(DipoleVariables& v);
void compute_overall_length(DipoleVariables& v);
void compute_coil_distance(DipoleVariables& v);
void compute_coil_inductance(DipoleVariables& v);
Single compute_coil_reactance(const DipoleVariables& v);

[[noreturn]] void run_dipole_dialogue();

}  // namespace velq
