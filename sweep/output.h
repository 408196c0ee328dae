// The text formats of velq-sweep's rows: an aligned table, CSV (RFC 4180),
// TSV and JSON lines.  Every number is the dialogue's display text of the
// stored Single, without the blank the dialogue prints in a positive
// number's sign position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/rows.h"

namespace velq::sweep {

enum class Format { Table, Csv, Tsv, Json, Svg };

struct Layout {
    Format format = Format::Csv;
    bool exact = false;        // each result's bits in hex and its shortest decimal
    bool metric = false;       // the three lengths in metres as well
    bool inches_used = false;  // the inches a diameter in mm or AWG became
    std::size_t answer_width[4] = {0, 0, 0, 0};  // table only: the widest answer text of each column

    // Filled by prepare_layout from the settings above.
    std::vector<std::string> names;
    std::vector<std::size_t> widths;
    std::vector<bool> numeric;
};

// Works out the columns, their names and (for the table) their widths.
void prepare_layout(Layout& layout);

// The texts of the five results of the row before, kept by the caller, so
// that a result equal to the one above it is not formatted again: in grid
// order the half wave and the overall length stay the same for a whole run
// of placements.  A text depends on the bits alone, so it is the same text.
struct ResultTexts {
    std::string_view text(int result, Single value);

private:
    struct Last {
        bool known = false;
        Single value{};
        char buffer[16];
        std::size_t from = 0, length = 0;
    };
    Last last[5];
};

void append_header(const Layout& layout, std::string& out);
void append_row(const Layout& layout, const std::string_view answers[4], const RowOutcome& row, ResultTexts& texts,
                std::string& out);
// A CSV record whose number of fields is not what the input needs.
RowOutcome malformed_record();

// The display text of a Single as the dialogue shows it, sign position
// dropped for positive values.
std::string_view number_text(Single value, char (&buffer)[16]);

}  // namespace velq::sweep
