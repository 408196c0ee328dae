// The program's probes of the line editor: nobody watches.
#include "console/input/entry_probe.h"

namespace velq::entry_probe {

void waiting_for_key(const EntryBuffer&, bool, int) {}
void redrawn() {}

}  // namespace velq::entry_probe
