// The line entry editor: one answer typed in place after the prompt.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/errors.h"

namespace velq {

inline constexpr int kMaxEntry = 255;

struct EntryBuffer {
    // Always terminated by 0 at text[length]; what lies beyond is never
    // read, so it is not cleared: an entry starts with every answer asked
    // again, and a script can ask again millions of times.
    std::uint8_t text[kMaxEntry + 1];
    int length = 0;  // L
    int cursor = 0;  // P, 0..L
    EntryBuffer() { text[0] = 0; }
    std::string str() const { return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)); }
};

// How often the editor has redrawn the entry since the start of the run (a
// redraw writes the text from one index to its end).  Typed characters are
// applied in runs so that a burst costs one redraw per run.
extern long entry_redraws;

// When set, called each time the editor is about to wait for a key, with
// the entry as it stands, the insert flag and the number of typed
// characters not yet put into it.  For tests that follow an entry key by
// key.
using EntryWaitHook = void (*)(const EntryBuffer& entry, bool insert, int pending);
extern EntryWaitHook entry_wait_hook;

// Runs one entry from the current cursor to Enter.  Does not return on the
// break key (report_break) or at the end of redirected input (error 62,
// raised at `at`, the input statement's location).
EntryBuffer edit_line(Location at);

}  // namespace velq
