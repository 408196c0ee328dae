// The terminal platform takes the PC character set from the shared table.
#pragma once

#include "platform/cp437.h"

namespace velq::platform::posix {

using velq::platform::append_glyph;
using velq::platform::append_utf8;
using velq::platform::cp437_to_unicode;
using velq::platform::kGlyphPlaceholder;
using velq::platform::unicode_to_cp437_upper;

}  // namespace velq::platform::posix
