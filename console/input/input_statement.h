// The input statement: prompt, entry, parse, "Redo from start".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "arith/arith.h"
#include "errors/errors.h"

namespace velq {

enum InputFlags : std::uint8_t {
    NoQuestionMark = 0x01,
    NoNewLine = 0x02,
};

// The statement's fixed part.  Every target is a Single, so the targets
// passed beside it say how many items a line must hold.
struct InputDescriptor {
    std::string_view prompt;
    std::uint8_t flags = NoQuestionMark;
};

// Asks until a whole line gives every target a value, then stores them in
// order.  An answer that cannot be used is reported and asked again here
// (see answer_parse.h); the end of redirected input (error 62, raised at
// `at`) and the break key leave as a RuntimeError.
void input_statement(const InputDescriptor& descriptor, std::span<Single* const> targets, Location at);

}  // namespace velq
