#include "calc/dipole.h"
namespace velq {
DipoleVariables dipole;
void compute_half_wave(DipoleVariables&) {}
void compute_overall_length(DipoleVariables&) {}
void compute_coil_distance(DipoleVariables&) {}
void compute_coil_inductance(DipoleVariables&) {}
Single compute_coil_reactance(const DipoleVariables&) { return {}; }
void run_dipole_dialogue() { for (;;) {} }
}  // namespace velq
