#include "platform/windows/key_translate.h"

#include "platform/cp437.h"

namespace velq::platform::windows {

namespace {

constexpr KeyPress key(KeyName name, std::uint8_t code = 0) { return {name, code}; }
constexpr KeyPress kBell = key(KeyName::BellOnly);
constexpr KeyPress kDrop = key(KeyName::Dropped);

bool is_modifier_alone(std::uint16_t vk) {
    return vk == vk::Shift || vk == vk::Control || vk == vk::Menu || vk == vk::Capital || vk == vk::NumLock ||
           vk == vk::Scroll || vk == vk::LWin || vk == vk::RWin || (vk >= vk::LShift && vk <= vk::RMenu);
}

// The grey keys and the keypad with NumLock off.  The PC gives them with
// Shift the codes they have without it; Ctrl gives a code of its own to a
// few of them, and every other combination is a key the editor does not
// know.
std::optional<KeyPress> navigation_key(std::uint16_t vk, bool plain, bool ctrl) {
    switch (vk) {
        case vk::Up: return plain ? key(KeyName::Up) : kDrop;
        case vk::Down: return plain ? key(KeyName::Down) : kDrop;
        case vk::Left: return plain ? key(KeyName::Left) : ctrl ? key(KeyName::CtrlLeft) : kDrop;
        case vk::Right: return plain ? key(KeyName::Right) : ctrl ? key(KeyName::CtrlRight) : kDrop;
        case vk::Home: return plain ? key(KeyName::Home) : ctrl ? key(KeyName::CtrlHome) : kDrop;
        case vk::End: return plain ? key(KeyName::End) : ctrl ? key(KeyName::CtrlEnd) : kDrop;
        case vk::Insert: return plain ? key(KeyName::Insert) : kDrop;
        case vk::Delete: return plain ? key(KeyName::Delete) : kDrop;
        case vk::Prior: return plain || ctrl ? kBell : kDrop;
        case vk::Next: return plain ? kBell : ctrl ? key(KeyName::CtrlPgDn) : kDrop;
        default: return std::nullopt;
    }
}

bool alt_letter_key(std::uint16_t vk) {
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == vk::OemMinus || vk == vk::OemPlus;
}

}  // namespace

int typed_character_code(char16_t ch) {
    if (ch < 0x80) return ch;
    return unicode_to_cp437_upper(ch);
}

std::optional<KeyPress> translate_key(const KeyEvent& e) {
    const std::uint16_t vk = e.virtual_key;
    if (!e.key_down) {
        // A character entered as Alt + keypad digits arrives with the
        // release of Alt.
        if (vk == vk::Menu && e.ch != 0) {
            const int code = typed_character_code(e.ch);
            return code > 0 ? key(KeyName::Character, static_cast<std::uint8_t>(code)) : kBell;
        }
        return std::nullopt;
    }
    if (is_modifier_alone(vk)) return std::nullopt;

    const bool alt_key = (e.control_keys & (modifier::LeftAlt | modifier::RightAlt)) != 0;
    const bool ctrl_key = (e.control_keys & (modifier::LeftCtrl | modifier::RightCtrl)) != 0;
    const bool shift = (e.control_keys & modifier::Shift) != 0;
    // AltGr is reported as right Alt with left Ctrl; with a character it is
    // just how that character is typed.
    const bool altgr_char = e.ch != 0 && (e.control_keys & modifier::RightAlt) != 0 && ctrl_key;
    const bool alt = alt_key && !altgr_char;
    const bool ctrl = ctrl_key && !altgr_char;

    if (vk == vk::Cancel) return key(KeyName::CtrlBreak);
    if (vk >= vk::F1 && vk <= vk::F12) {
        if (alt || ctrl || shift) return kBell;
        return key(KeyName::Function, static_cast<std::uint8_t>(vk - vk::F1 + 1));
    }
    if (vk > vk::F12 && vk <= vk::F24) return kDrop;
    if (auto nav = navigation_key(vk, !alt && !ctrl, ctrl && !alt)) return nav;
    if (vk == vk::Snapshot) return ctrl && !alt ? kBell : kDrop;
    if (vk == vk::Tab && shift && !alt && !ctrl) return kBell;
    if (vk == vk::Back && ctrl && !alt) return key(KeyName::Character, 127);

    if (alt) return alt_letter_key(vk) ? kBell : kDrop;
    // Ctrl+2 is the PC's NUL key, which the editor answers with the bell.
    if (ctrl && vk == '2') return kBell;

    if (e.ch == 0) {
        // Consoles that deliver these keys without their character (wine's
        // console on a terminal does for Esc) still mean the character.
        switch (vk) {
            case vk::Escape: return key(KeyName::Character, 27);
            case vk::Return: return key(KeyName::Character, ctrl ? 10 : 13);
            case vk::Tab: return key(KeyName::Character, 9);
            case vk::Back: return key(KeyName::Character, 8);
            default: return kDrop;
        }
    }
    // The two halves of a character beyond the basic plane: the first is
    // no key press of its own, the second one that has no PC glyph.
    if (e.ch >= 0xD800 && e.ch <= 0xDBFF) return std::nullopt;
    if (e.ch >= 0xDC00 && e.ch <= 0xDFFF) return kBell;
    const int code = typed_character_code(e.ch);
    if (code < 0) return kBell;
    return key(KeyName::Character, static_cast<std::uint8_t>(code));
}

}  // namespace velq::platform::windows
