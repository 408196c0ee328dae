// Replays the recorded script runs against the built program, byte for
// byte: answers, editing bytes, garbage, early end of input, the break
// byte, NO87 settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, OutputMatchesByteForByte) {
    const fs::path base = fs::path(VELQ_TRANSCRIPTS) / GetParam();
    std::vector<std::string> environment;
    if (fs::exists(base.string() + ".env")) {
        std::istringstream lines(read_file(base.string() + ".env"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) environment.push_back(line);
    }
    const auto result = velq::test::run_velq(read_file(base.string() + ".in"), environment);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(velq::test::mask_location(result.output), read_file(base.string() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Recorded, Transcript, testing::ValuesIn(transcript_names()),
                         [](const testing::TestParamInfo<std::string>& param_info) { return "run_" + param_info.param; });

}  // namespace
