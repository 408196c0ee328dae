// The two points where a test program can watch the line editor: each wait
// for a key and each redraw of the entry.  Like the platform, the probes are
// chosen at link time: velq links the empty ones (entry_probe_none.cpp,
// library velq_entry_probe_none), the tests link the ones in
// support/console/entry_probe.cpp.
#pragma once

#include "console/input/line_editor.h"

namespace velq::entry_probe {

// The editor is about to wait for a key, with the entry as it stands, the
// insert flag and the number of typed characters not yet put into it.
void waiting_for_key(const EntryBuffer& entry, bool insert, int pending);

// The editor wrote the entry again from one index to its end.  Typed
// characters are applied in runs, so a burst costs one redraw per run.
void redrawn();

}  // namespace velq::entry_probe
