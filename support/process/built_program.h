// How a test starts one of the programs of this build: directly, or, in a
// cross build, through the emulator that runs the target's programs here
// (CMake's CMAKE_CROSSCOMPILING_EMULATOR, handed over as VELQ_EMULATOR).
#pragma once

#include <string>
#include <vector>

namespace velq::test {

// The argument vector that runs the built program `binary` with `args`;
// its first element is the file to execute.
inline std::vector<std::string> program_command(const std::string& binary, const std::vector<std::string>& args = {}) {
#ifdef VELQ_EMULATOR
    std::vector<std::string> argv{VELQ_EMULATOR};
#else
    std::vector<std::string> argv;
#endif
    argv.push_back(binary);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The same command as words for sh, each quoted.
inline std::string program_shell_command(const std::string& binary, const std::vector<std::string>& args = {}) {
    std::string command;
    for (const std::string& word : program_command(binary, args)) {
        if (!command.empty()) command += ' ';
        command += shell_quote(word);
    }
    return command;
}

}  // namespace velq::test
