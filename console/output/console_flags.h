// Whether each standard handle is the console, found once at start-up and
// read by the screen output, the line editor and the closing key prompt.
#pragma once

namespace velq {

struct ConsoleFlags {
    bool stdin_is_console = true;
    bool stdout_is_console = true;
};
extern ConsoleFlags console_flags;

}  // namespace velq
