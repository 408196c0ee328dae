// The PC character set (code page 437): which Unicode character stands for
// each of the 256 codes, and how a code is turned into bytes that are safe
// to send to a terminal.  Shared by the platforms that show the codes
// through Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace velq::platform {

// The character code page 437 shows for this code.  Codes 0 and 32 are
// blanks; 1 to 31 and 127 are the glyphs the PC shows for them.
char32_t cp437_to_unicode(std::uint8_t code);

// The code 128..255 whose glyph is this character, or -1.  Only the upper
// half is looked up: a typed character never becomes a control code.
int unicode_to_cp437_upper(char32_t ch);

// Appends what the terminal is sent to show the code as a glyph: its UTF-8
// encoding in a UTF-8 locale, otherwise the code itself when it is
// printable ASCII and a placeholder otherwise.  Never a control byte.
void append_glyph(std::string& out, std::uint8_t code, bool utf8);

// Appends the UTF-8 encoding of a character.
void append_utf8(std::string& out, char32_t ch);

inline constexpr char kGlyphPlaceholder = '?';

}  // namespace velq::platform
