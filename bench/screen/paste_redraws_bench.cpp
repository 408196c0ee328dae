// Pasting 255 characters into an empty entry: how many times the editor
// redraws the entry.  Typed characters are applied in runs of up to 16, so
// a paste should cost at most 16 redraws, however fast it arrives.
#include <cstdio>
#include <string>

#include "console/input/line_editor.h"
#include "console/output/text_screen.h"
#include "platform/memory/memory_platform.h"
#include "runtime/runtime.h"

int main() {
    using namespace velq;
    platform::memory_reset();
    platform::memory.stdin_console = platform::memory.stdout_console = true;
    console_flags = {true, true};
    screen_open(true);
    write_text("Frequency (Mhz): ");
    platform::memory_type(std::string(255, '7'));
    platform::memory_type("\r");
    const long before = entry_redraws;
    const EntryBuffer entry = edit_line(Location{0});
    std::printf("paste of 255 characters: %ld redraws (target <= 16), entry of %d characters\n",
                entry_redraws - before, entry.length);
}
