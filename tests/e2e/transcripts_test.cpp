// Replays the recorded script runs against the built program, byte for
// byte: answers, editing bytes, garbage, early end of input, the break
// byte, NO87 settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VELQ_TRANSCRIPTS))
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each run as recorded, and again with NO87 set but blank wherever the
// recording does not set it itself: the software back end must give the
// same bytes as the x87 unit (where there is one), and a blank NO87 prints
// nothing.
enum class Back { AsRecorded, NoCoprocessor };

class Transcript : public testing::TestWithParam<std::tuple<std::string, Back>> {};

TEST_P(Transcript, OutputMatchesByteForByte) {
    const fs::path base = fs::path(VELQ_TRANSCRIPTS) / std::get<0>(GetParam());
    std::vector<std::string> environment;
    if (fs::exists(base.string() + ".env")) {
        std::istringstream lines(read_file(base.string() + ".env"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) environment.push_back(line);
    }
    const bool sets_no87 = std::any_of(environment.begin(), environment.end(),
                                       [](const std::string& e) { return e.rfind("NO87=", 0) == 0; });
    if (std::get<1>(GetParam()) == Back::NoCoprocessor && !sets_no87) environment.push_back("NO87=");
    const auto result = velq::test::run_velq(read_file(base.string() + ".in"), environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(velq::test::mask_location(result.output), read_file(base.string() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Recorded, Transcript,
                         testing::Combine(testing::ValuesIn(transcript_names()),
                                          testing::Values(Back::AsRecorded, Back::NoCoprocessor)),
                         [](const testing::TestParamInfo<Transcript::ParamType>& param_info) {
                             return "run_" + std::get<0>(param_info.param) +
                                    (std::get<1>(param_info.param) == Back::NoCoprocessor ? "_NO87" : "");
                         });

}  // namespace
