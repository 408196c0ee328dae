// Turning the bytes a terminal sends for a key press into the key presses
// of the PC keyboard.  Pure: the bytes come from a reader function, so the
// tests feed it strings and the terminal feeds it its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velq::platform::posix {

// What a ByteReader returns instead of a byte.
inline constexpr int kReadTimeout = -1;  // nothing arrived within the wait
inline constexpr int kReadEnd = -2;      // the input is gone

// Returns the next byte (0..255), kReadTimeout or kReadEnd.  timeout_ms < 0
// waits for as long as it takes.
using ByteReader = int (*)(void* context, int timeout_ms);

// A sequence the terminal's description names for a key.
struct KeySequence {
    std::string bytes;
    KeyPress key;
};

struct KeyDecoder {
    // From the terminal description; looked up before the built-in forms.
    std::vector<KeySequence> sequences;
    int backspace_byte = 127;  // what the terminal's Backspace key sends
    // The terminal's own erase character (the tty's VERASE; -1: none).  A
    // terminal description and the tty often disagree on whether Backspace
    // sends DEL or ^H; both are Backspace then.  Only where both say ^H is
    // DEL told apart, as Ctrl-Backspace.
    int erase_byte = -1;
    bool utf8 = false;         // typed characters arrive as UTF-8
    int esc_delay_ms = 50;     // how long a lone Esc waits for more
    int pending = -1;          // a byte read ahead that starts the next key
};

// The default wait after Esc, and the one ESCDELAY asks for (milliseconds;
// the default when it is unset or unusable).
inline constexpr int kDefaultEscDelayMs = 50;
int esc_delay_from_env(const char* value);

// Reads one key press.  Unknown sequences are read to their end and give
// KeyName::Dropped; the end of the input gives KeyName::EndOfInput.
KeyPress decode_key(KeyDecoder& decoder, ByteReader read, void* context);

// The terminal description's names for the keys, with what each gives.
struct KeyCapability {
    const char* name;
    KeyPress key;
};
const std::vector<KeyCapability>& key_capabilities();

}  // namespace velq::platform::posix
