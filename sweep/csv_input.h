// Answer sets read from CSV (RFC 4180: quoted fields with "" inside, line
// ends CR LF or LF, a field may span lines), a record at a time.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velq::sweep {

struct CsvReader {
    std::FILE* file = nullptr;
    bool at_start = true;  // a UTF-8 byte order mark is skipped there
    bool failed = false;   // a read error (not the end of the file)
    std::size_t line = 0;  // lines read so far, for messages
};

// Reads the next record into fields.  False at the end of the input (or on
// a read error, which sets failed).  Lines with nothing on them are skipped.
bool read_record(CsvReader& reader, std::vector<std::string>& fields);

// Which field of a record holds each answer, in dialogue order.
struct CsvColumns {
    int index[4] = {0, 1, 2, 3};
    std::size_t last_answer = 3;  // the highest index above: a record needs that many fields and one
                                  // more (without a header, exactly four)
    bool header = false;
};

// Looks at the first record: a header names the four answers (frequency,
// diameter, length, placement, or velq-sweep's own column names, in any
// case and order; other columns are ignored).  A record that names some
// answers but not all is an error, told in `error`.
CsvColumns columns_from_first_record(const std::vector<std::string>& first, std::string& error);

}  // namespace velq::sweep
