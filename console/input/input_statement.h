// The input statement: prompt, entry, parse, "Redo from start".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "arith/arith.h"
#include "runtime/errors.h"

namespace velq {

enum InputFlags : std::uint8_t {
    NoQuestionMark = 0x01,
    NoNewLine = 0x02,
};

inline constexpr std::uint8_t kTypeSingle = 4;

struct InputDescriptor {
    std::string_view prompt;
    std::uint16_t item_count = 2;  // targets + 1
    std::uint8_t flags = NoQuestionMark;
    std::span<const std::uint8_t> type_codes;
};

// Asks until a whole line gives every target a value, then stores them in
// order.  Only Single targets (type code 4) are supported.  `at` is the
// location reported for errors the statement does not trap (the end of
// redirected input).
void input_statement(const InputDescriptor& descriptor, std::span<Single* const> targets, Location at);

}  // namespace velq
