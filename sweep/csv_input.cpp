#include "sweep/csv_input.h"

#include <algorithm>
#include <string_view>

namespace velq::sweep {

bool read_record(CsvReader& reader, std::vector<std::string>& fields) {
    for (;;) {
        fields.clear();
        fields.emplace_back();
        bool quoted = false;       // inside a quoted field
        bool was_quoted = false;   // the current field began with a quote
        bool any = false;          // something besides the line end was read
        int c;
        for (;;) {
            c = std::getc(reader.file);
            if (c == EOF) break;
            if (reader.at_start) {
                reader.at_start = false;
                if (c == 0xEF) {
                    const int b = std::getc(reader.file), d = std::getc(reader.file);
                    if (b == 0xBB && d == 0xBF) continue;
                    // Not a byte order mark: those bytes are data.
                    fields.back() += static_cast<char>(c);
                    if (b != EOF) fields.back() += static_cast<char>(b);
                    if (d != EOF) fields.back() += static_cast<char>(d);
                    any = true;
                    continue;
                }
            }
            if (quoted) {
                if (c == '"') {
                    const int next = std::getc(reader.file);
                    if (next == '"') {
                        fields.back() += '"';
                    } else {
                        quoted = false;
                        if (next != EOF) std::ungetc(next, reader.file);
                    }
                } else {
                    if (c == '\n') ++reader.line;
                    fields.back() += static_cast<char>(c);
                }
                continue;
            }
            if (c == '\n') {
                ++reader.line;
                break;
            }
            if (c == '\r') {
                const int next = std::getc(reader.file);
                if (next == '\n') {
                    ++reader.line;
                    break;
                }
                if (next != EOF) std::ungetc(next, reader.file);
                ++reader.line;
                break;
            }
            any = true;
            if (c == ',') {
                fields.emplace_back();
                was_quoted = false;
            } else if (c == '"' && fields.back().empty() && !was_quoted) {
                quoted = was_quoted = true;
            } else {
                // A quote in an unquoted field, or text after a closing
                // quote, is kept as it stands: lenient, like spreadsheets.
                fields.back() += static_cast<char>(c);
            }
        }
        if (c == EOF && std::ferror(reader.file)) {
            reader.failed = true;
            return false;
        }
        if (any || was_quoted) return true;
        if (c == EOF) return false;
        // An empty line: nothing to compute.
    }
}

namespace {

std::string lower_trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int answer_named(const std::string& name) {
    static constexpr std::string_view kNames[4][2] = {{"frequency", "frequency_mhz"},
                                                       {"diameter", "diameter_inch"},
                                                       {"length", "length_percent"},
                                                       {"placement", "placement_percent"}};
    for (int k = 0; k < 4; ++k)
        if (name == kNames[k][0] || name == kNames[k][1]) return k;
    return -1;
}

}  // namespace

CsvColumns columns_from_first_record(const std::vector<std::string>& first, std::string& error) {
    CsvColumns columns;
    int found[4] = {-1, -1, -1, -1};
    int named = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const int k = answer_named(lower_trimmed(first[i]));
        if (k < 0 || found[k] >= 0) continue;
        found[k] = static_cast<int>(i);
        ++named;
    }
    if (named == 0) return columns;
    if (named < 4) {
        static constexpr const char* kMissing[4] = {"frequency", "diameter", "length", "placement"};
        error = "the header does not name the column";
        for (int k = 0; k < 4; ++k)
            if (found[k] < 0) error += std::string(" ") + kMissing[k];
        return columns;
    }
    for (int k = 0; k < 4; ++k) {
        columns.index[k] = found[k];
        columns.last_answer = std::max(columns.last_answer, static_cast<std::size_t>(found[k]));
    }
    columns.header = true;
    return columns;
}

}  // namespace velq::sweep
