// What the parts of the Windows platform need from one another.  Internal
// to platform/windows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/console_api.h"

namespace velq::platform::windows {

// ---- display.cpp
// Takes the console's screen buffer as the display (present: there is
// one, and the console_* display functions reach it); nothing is drawn.
void display_open(bool present);
bool display_present();
// The teletype path of console_output, for a standard output that is the
// console: shown at the console's cursor, which follows.
void display_teletype(const std::uint8_t* bytes, std::size_t count);
// The console's window changed size: the screen is shown again in the
// window as it is now.
void display_note_resize();

// Cursor sizes, in percent of the cell: the bottom scan line (overtype)
// and the lower half (insert).
inline constexpr int kUnderlineCursorSize = 12;
inline constexpr int kHalfBlockCursorSize = 50;

// ---- keyboard.cpp
// present: standard input is the console, in the modes console_win32 set.
void keyboard_open(bool present);

}  // namespace velq::platform::windows
