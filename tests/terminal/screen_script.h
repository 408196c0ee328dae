// Display operations that the real-terminal test runs twice: in a probe
// program on the terminal platform inside a pseudo-terminal, and in the
// test itself on the in-memory platform.  The two screens must agree.
#pragma once

namespace velq::terminal_test {

inline constexpr int kWidth = 80;
inline constexpr int kHeight = 25;

// Clears, writes plain text, text ending in the last column, two lines of
// every glyph, reverse video, the label row with its last cell, scrolls the
// viewport (leaving the label row), and teletype output with its wrap and
// the whole-screen scroll at the bottom.  Leaves the cursor underlined.
void run_screen_script();

}  // namespace velq::terminal_test
