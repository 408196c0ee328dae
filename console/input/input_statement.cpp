// Placeholder until the input statement lands.
#include "console/input/input_statement.h"
namespace velq {
void input_statement(const InputDescriptor&, std::span<Single* const>, Location) {}
}  // namespace velq
