// The fixed dialogue: the title, four questions and five results.
#pragma once

namespace velq {

// Runs the dialogue once and returns after its last line.  A run-time error
// or the break key leaves it as a RuntimeError, after everything before the
// failing step is on the screen; the caller reports it and ends the run.
void run_dipole_dialogue();

}  // namespace velq
