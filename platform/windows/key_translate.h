// From the console's key events to the key presses of the PC keyboard.
// Pure: tests feed it records, the keyboard feeds it what the console
// delivers.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "platform/windows/console_api.h"

namespace velq::platform::windows {

// The Win32 values this file needs.
namespace vk {
inline constexpr std::uint16_t Cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t Back = 0x08;
inline constexpr std::uint16_t Tab = 0x09;
inline constexpr std::uint16_t Return = 0x0D;
inline constexpr std::uint16_t Shift = 0x10;
inline constexpr std::uint16_t Control = 0x11;
inline constexpr std::uint16_t Menu = 0x12;  // Alt
inline constexpr std::uint16_t Pause = 0x13;
inline constexpr std::uint16_t Capital = 0x14;
inline constexpr std::uint16_t Escape = 0x1B;
inline constexpr std::uint16_t Prior = 0x21;  // PgUp
inline constexpr std::uint16_t Next = 0x22;   // PgDn
inline constexpr std::uint16_t End = 0x23;
inline constexpr std::uint16_t Home = 0x24;
inline constexpr std::uint16_t Left = 0x25;
inline constexpr std::uint16_t Up = 0x26;
inline constexpr std::uint16_t Right = 0x27;
inline constexpr std::uint16_t Down = 0x28;
inline constexpr std::uint16_t Snapshot = 0x2C;  // PrtSc
inline constexpr std::uint16_t Insert = 0x2D;
inline constexpr std::uint16_t Delete = 0x2E;
inline constexpr std::uint16_t LWin = 0x5B;
inline constexpr std::uint16_t RWin = 0x5C;
inline constexpr std::uint16_t Apps = 0x5D;
inline constexpr std::uint16_t F1 = 0x70;
inline constexpr std::uint16_t F12 = 0x7B;
inline constexpr std::uint16_t F24 = 0x87;
inline constexpr std::uint16_t NumLock = 0x90;
inline constexpr std::uint16_t Scroll = 0x91;
inline constexpr std::uint16_t LShift = 0xA0;
inline constexpr std::uint16_t RMenu = 0xA5;
inline constexpr std::uint16_t OemPlus = 0xBB;   // the = + key
inline constexpr std::uint16_t OemMinus = 0xBD;  // the - _ key
}  // namespace vk

namespace modifier {
inline constexpr std::uint32_t RightAlt = 0x0001;
inline constexpr std::uint32_t LeftAlt = 0x0002;
inline constexpr std::uint32_t RightCtrl = 0x0004;
inline constexpr std::uint32_t LeftCtrl = 0x0008;
inline constexpr std::uint32_t Shift = 0x0010;
inline constexpr std::uint32_t Enhanced = 0x0100;
}  // namespace modifier

// What one key event is: a key press, or nothing at all (a key released, a
// modifier alone, half of a surrogate pair).
std::optional<KeyPress> translate_key(const KeyEvent& event);

// The code page 437 code for a typed character, or -1 when it has none.
int typed_character_code(char16_t ch);

}  // namespace velq::platform::windows
