// Placeholder until the number parser lands.
#include "console/input/number_parse.h"
namespace velq {
ParsedItem parse_single_item(std::string_view text, std::size_t start) { return {{}, text.size(), 0}; (void)start; }
}  // namespace velq
