// The line entry editor: one answer typed in place after the prompt.
#pragma once

#include <cstdint>
#include <string>

#include "errors/errors.h"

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

// Runs one entry from the current cursor to Enter.  The break key raises
// error::Break, the end of redirected input error 62 at `at` (the input
// statement's location); neither returns.
EntryBuffer edit_line(Location at);

}  // namespace velq
