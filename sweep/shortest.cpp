#include "sweep/shortest.h"

#include <charconv>

namespace velq::sweep {

std::string shortest_answer_text(Single value) {
    const float f = float_of(value);
    char buffer[64];
    // The dialogue rounds a text to double first and then to Single, so the
    // shortest text of the Single is checked against that reading; 17
    // digits always read back.
    for (int precision = 0; precision <= 17; precision = precision == 0 ? 9 : precision + 1) {
        const auto result = precision == 0 ? std::to_chars(buffer, buffer + sizeof buffer, f)
                                           : std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(f),
                                                           std::chars_format::general, precision);
        std::string text(buffer, result.ptr);
        const AnswerParse back = parse_answer(text);
        if (back.value && back.value->bits == value.bits) return text;
        if (precision == 17) return text;
    }
    return {};
}

void make_shortest_texts(const Layout& layout, const RowOutcome& row, ShortestTexts& out) {
    out.inch_used.clear();
    if (layout.inches_used && knows_inches(row))
        out.inch_used = shortest_answer_text(row.diameter_inch);
    for (int r = 0; r < 5; ++r) {
        std::string& text = out.results[r];
        text.clear();
        if (!layout.exact || r >= row.reached) continue;
        // The shortest text that reads back as the same float, in whichever
        // of plain and exponent notation is shorter.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, float_of(row.results[r]));
        text.assign(buffer, result.ptr);
    }
}

}  // namespace velq::sweep
