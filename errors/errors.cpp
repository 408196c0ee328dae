#include "errors/errors.h"

namespace velq {

void raise_runtime_error(ErrorNumber number, Location at) { throw RuntimeError{number, at}; }

std::string_view message_or_unprintable(ErrorNumber number) {
    if (auto text = message_text(number)) return *text;
    return *message_text(error::UnprintableError);
}

}  // namespace velq
