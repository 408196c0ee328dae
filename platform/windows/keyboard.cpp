// The keyboard on the Win32 console.  Standard input, when it is the
// console, runs without line input, echo and processed input for the whole
// run (console_win32 sets the modes), so Ctrl+C arrives as a key, and keys
// typed while the program computes wait in the console's input buffer.
#include "platform/platform.h"
#include "platform/windows/console_platform.h"
#include "platform/windows/key_translate.h"

namespace velq::platform {

namespace windows {

namespace {

struct Keyboard {
    bool present = false;
    // A held key arrives as one event with a repeat count: the presses
    // after the first are handed out from here.
    KeyPress repeated;
    int repeats_left = 0;
};

Keyboard k;

// Takes the first event off the buffer (one is known to be there).
void consume() {
    InputEvent event;
    console_read_input(event);
}

}  // namespace

void keyboard_open(bool present) {
    k = Keyboard{};
    k.present = present;
}

}  // namespace windows

using windows::k;

bool keyboard_key_waiting() {
    using namespace windows;
    if (!k.present) return false;
    if (k.repeats_left > 0) return true;
    // Events that are no key press (a release, a modifier alone, the mouse,
    // focus) are taken off, so that they do not count as a key waiting.
    InputEvent event;
    while (console_peek_input(event)) {
        if (event.kind == InputKind::Key && translate_key(event.key)) return true;
        consume();
        if (event.kind == InputKind::Resize) display_note_resize();
    }
    return false;
}

KeyPress keyboard_read() {
    using namespace windows;
    if (!k.present) return {KeyName::EndOfInput, 0};
    if (k.repeats_left > 0) {
        --k.repeats_left;
        return k.repeated;
    }
    // With a key already typed there is no wait and nothing to show first.
    if (!keyboard_key_waiting()) display_flush();
    for (;;) {
        InputEvent event;
        if (!console_read_input(event)) return {KeyName::EndOfInput, 0};
        if (event.kind == InputKind::Resize) {
            display_note_resize();
            display_flush();
            continue;
        }
        if (event.kind != InputKind::Key) continue;
        const auto key = translate_key(event.key);
        if (!key) continue;
        if (event.key.repeat > 1) {
            k.repeated = *key;
            k.repeats_left = event.key.repeat - 1;
        }
        return *key;
    }
}

void keyboard_discard_typeahead() {
    using namespace windows;
    if (!k.present) return;
    console_flush_input();
    k.repeats_left = 0;
}

}  // namespace velq::platform
