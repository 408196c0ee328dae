#include "platform/posix/terminfo.h"

#include <curses.h>
#include <term.h>

namespace velq::platform::posix {

namespace {
bool loaded = false;
}

bool terminfo_load(int fd) {
    int status = 0;
    loaded = setupterm(nullptr, fd, &status) == OK;
    return loaded;
}

std::string terminfo_string(const char* name) {
    if (!loaded) return {};
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

bool terminfo_flag(const char* name) { return loaded && tigetflag(name) > 0; }

std::string terminfo_param(const std::string& capability, int p1, int p2) {
    if (capability.empty()) return {};
    const char* value = tiparm(capability.c_str(), p1, p2);
    return value == nullptr ? std::string{} : std::string{value};
}

}  // namespace velq::platform::posix
