// What the parts of the terminal platform (display, keyboard, system and
// its signal handlers) need from one another.  Internal to platform/posix.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace velq::platform::posix {

// ---- display.cpp
// Takes the terminal on fd (-1: there is none) as the display; nothing is
// drawn yet.
void display_open(int fd, bool utf8);
// True when output can be addressed on a terminal.
bool display_addressable();
// The display's file descriptor (-1 without one).
int display_fd();
// Where the console's cursor stands at start, when the terminal told us.
void display_set_start_cursor(int row, int col);
// The teletype path of console_output, for a standard output that is the
// display: shown at the console's cursor, which follows.
void display_teletype(const std::uint8_t* bytes, std::size_t count);
// Async-signal-safe: writes the prepared restoring sequences.
void display_signal_restore();
// Async-signal-safe: the screen may have been changed behind our back (the
// program was stopped and continued); the next flush redraws it.
void display_note_resumed();
// Set while one of our signal handlers runs (display_restore then sends
// only the prepared bytes).
extern volatile std::sig_atomic_t g_in_signal_handler;
bool display_resumed_pending();

// ---- keyboard.cpp
// Puts standard input, when it is a terminal, into raw mode and prepares
// the key decoder.
void keyboard_open(bool utf8);
// Async-signal-safe: the terminal modes as they were found / raw again.
void keyboard_restore_mode();
void keyboard_reapply_mode();
// Asks the terminal where its cursor is (the keyboard must be open and the
// display be the same terminal).  False when it does not answer in time.
bool keyboard_query_cursor(int display_fd, int& row, int& col);

// Writes all bytes to fd, retrying after signals; a refused write is lost.
void write_all(int fd, const char* bytes, std::size_t count);

}  // namespace velq::platform::posix
