// Placeholder until the line editor lands.
#include "console/input/line_editor.h"
namespace velq {
EntryBuffer edit_line(Location) { return {}; }
}  // namespace velq
