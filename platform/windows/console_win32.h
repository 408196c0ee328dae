// The Win32 side of the console functions: which handles they reach, and
// giving the console back.  Windows only.
#pragma once

#include <windows.h>

namespace velq::platform::windows {

// Points the console functions at these handles (nullptr: none), saves the
// modes, cursor and text attribute they have, and puts the input, when
// there is one, into the keyboard's modes.
void console_attach(HANDLE output, HANDLE input);

// Gives back the modes, cursor and text attribute console_attach found.
// Safe from the console's control handler, which runs on a thread of its
// own: it takes the same lock as every change of those settings, and once
// it has run no later change reaches the console.
void console_give_back();

// Puts a Ctrl+Break key press into the console's input buffer, where the
// line editor finds it in order with the keys typed before it.
void console_inject_break();

}  // namespace velq::platform::windows
