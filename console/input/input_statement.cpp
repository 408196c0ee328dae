// The input statement: asks until one line gives every target a value.
#include "console/input/input_statement.h"

#include <cstddef>
#include <string>
#include <vector>

#include "console/input/line_editor.h"
#include "console/input/number_parse.h"
#include "console/output/text_screen.h"

namespace velq {

namespace {

void show_message(ErrorNumber number) {
    std::optional<std::string_view> text = message_text(number);
    if (!text) text = message_text(error::UnprintableError);
    if (!text) return;
    // One run through the character writer, as the characters one by one
    // would go: a script asked again and again writes this most of all.
    write_text(*text);
}

// The trap catches the parser's errors and nothing else: it is disarmed
// again however the parse ends.
struct ArmedTrap {
    ArmedTrap() { set_error_trap(true); }
    ~ArmedTrap() { set_error_trap(false); }
    ArmedTrap(const ArmedTrap&) = delete;
    ArmedTrap& operator=(const ArmedTrap&) = delete;
};

enum class Outcome { Accepted, Redo, Trapped };

struct ParseResult {
    Outcome outcome = Outcome::Redo;
    ErrorNumber trapped = 0;
};

ParseResult parse_line(std::string_view text, std::size_t targets, std::vector<Single>& values) {
    std::size_t position = 0;
    for (std::size_t t = 0; t < targets; ++t) {
        ParsedItem item{};
        try {
            ArmedTrap trap;
            item = parse_single_item(text, position);
        } catch (const TrappedError& trapped) {
            return {Outcome::Trapped, trapped.number};
        }
        values.push_back(item.value);
        if (t + 1 == targets) return {item.next == 0 ? Outcome::Accepted : Outcome::Redo};
        if (item.next != ',') return {Outcome::Redo};
        // The comma is the first character after the item that is not a
        // blank; the next item starts just after it.
        const std::size_t comma = text.find(',', item.position);
        if (comma == std::string_view::npos) return {Outcome::Redo};
        position = comma + 1;
    }
    return {Outcome::Accepted};
}

}  // namespace

void input_statement(const InputDescriptor& descriptor, std::span<Single* const> targets, Location at) {
    std::vector<Single> values;
    values.reserve(targets.size());
    for (;;) {
        write_text(descriptor.prompt);
        if (!(descriptor.flags & NoQuestionMark)) {
            put_char('?');
            put_char(' ');
        }
        const EntryBuffer entry = edit_line(at);
        if (!(descriptor.flags & NoNewLine)) end_input_line();

        values.clear();
        const std::string text = entry.str();
        const ParseResult result = parse_line(text, targets.size(), values);
        if (result.outcome == Outcome::Accepted) {
            for (std::size_t t = 0; t < targets.size(); ++t) *targets[t] = values[t];
            return;
        }
        if (result.outcome == Outcome::Trapped) {
            put_char(13);
            show_message(result.trapped);
        }
        put_char(13);
        show_message(error::RedoFromStart);
        put_char(13);
    }
}

}  // namespace velq
