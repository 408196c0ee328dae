// Start-up and the termination sequence.
#pragma once

namespace velq {

struct ConsoleFlags {
    bool stdin_is_console = true;
    bool stdout_is_console = true;
};
extern ConsoleFlags console_flags;

[[noreturn]] void start_run();
void reset_variables();
[[noreturn]] void end_run(int status);

}  // namespace velq
