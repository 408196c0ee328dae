// The line entry editor on the terminal platform, for the real-terminal key
// tests: clears the screen, shows a prompt, edits one entry and shows the
// text it returned between brackets on the next row.
#include <string>

#include "console/input/line_editor.h"
#include "console/output/text_screen.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

int main() {
    using namespace velq;
    platform::system_open();
    console_flags.stdout_is_console = platform::stdout_is_console();
    console_flags.stdin_is_console = platform::stdin_is_console();
    screen_open(console_flags.stdout_is_console);
    clear_screen();
    set_key_line(false);
    write_text("? ");
    const EntryBuffer entry = edit_line(Location{0x10});
    end_input_line();
    print_text("[" + entry.str() + "]", Ending::EndOfLine);
    end_run(0);
}
