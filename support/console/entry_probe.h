// The line editor's probes as the tests link them: a count of redraws and a
// hook called at every wait for a key.
#pragma once

#include "console/input/line_editor.h"

namespace velq {

// How often the editor has redrawn the entry since the program started.
extern long entry_redraws;

// When set, called each time the editor is about to wait for a key, with
// the entry as it stands, the insert flag and the number of typed
// characters not yet put into it.  For tests that follow an entry key by
// key.
using EntryWaitHook = void (*)(const EntryBuffer& entry, bool insert, int pending);
extern EntryWaitHook entry_wait_hook;

}  // namespace velq
