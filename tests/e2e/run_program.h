// Runs the built velq as a script would: standard input from bytes,
// standard output captured, an environment of our choosing, and no
// controlling terminal (so nothing reaches the terminal the tests run in).
#pragma once

#include <string>
#include <vector>

namespace velq::test {

struct RunResult {
    std::string output;
    int exit_status = -1;   // -1 when the program did not exit normally
    int signal = 0;         // the signal that ended it, if any
    long peak_rss_kb = 0;
};

enum class OutputTo { Pipe, DevFull, ClosedPipe };

RunResult run_velq(const std::string& input, const std::vector<std::string>& environment = {},
                   OutputTo output_to = OutputTo::Pipe);

// The location of an error report depends on the build; the expected
// outputs write it as SSSS:OOOO.
std::string mask_location(std::string output);

}  // namespace velq::test
