#include "tests/terminal/screen_script.h"

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace velq::terminal_test {

namespace {

using namespace velq::platform;

void text(int row, int col, const std::string& s, std::uint8_t attr = 0x07) {
    display_write(row, col, reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<int>(s.size()), attr);
}

void tty(const std::string& s) { console_output(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

}  // namespace

void run_screen_script() {
    const DisplaySize size = display_size();
    for (int row = 1; row <= size.height; ++row) display_fill(row, 1, size.width, ' ', 0x07);
    display_set_cursor(CursorShape::Hidden);
    display_move_cursor(1, 1);

    text(1, 1, "Plain text at the top");
    std::string full;
    for (int i = 0; i < kWidth; ++i) full.push_back(static_cast<char>('A' + i % 26));
    text(2, 1, full);  // ends in the last column

    // Every code a cell can hold that is not plain ASCII: the control
    // codes (ESC, CSI and BEL among them) must show as glyphs.
    std::uint8_t glyphs[160];
    int n = 0;
    for (int c = 1; c < 32; ++c) glyphs[n++] = static_cast<std::uint8_t>(c);
    glyphs[n++] = 127;
    for (int c = 128; c < 256; ++c) glyphs[n++] = static_cast<std::uint8_t>(c);
    display_write(3, 1, glyphs, 80, 0x07);
    display_write(4, 1, glyphs + 80, n - 80, 0x07);

    text(5, 10, "reverse", 0x70);
    text(5, 17, " normal");
    display_fill(6, 1, 5, 0xDB, 0x70);

    // The label row, up to its last cell.
    for (int key = 1; key <= 10; ++key) text(size.height, (key - 1) * 8 + 1, std::to_string(key));
    text(size.height, size.width, "Z");

    for (int row = 7; row < size.height; ++row) text(row, 1, "line " + std::to_string(row));
    display_flush();
    // The viewport scrolls; the label row stays.
    display_scroll_up(1, size.height - 1, 0x07);
    display_scroll_up(1, size.height - 1, 0x07);
    text(size.height - 1, 1, "after two scrolls");
    display_scroll_up(5, 10, 0x07);  // a region in the middle
    text(12, 3, "pending");          // written before, shown after the next scroll
    display_scroll_up(1, size.height - 1, 0x07);

    // Teletype output at the console's cursor: CR, LF, BS and BEL act,
    // other codes are glyphs, the last column wraps.
    display_move_cursor(15, 1);
    tty("teletype\r\nsecond\bX line\x07\r\n");
    tty(std::string("glyph \x1b[2J \x9b""31m \x0c ok"));
    display_move_cursor(17, 75);
    tty("0123456789wrapped");
    display_flush();

    // At the bottom row a teletype new line moves the whole screen.
    display_move_cursor(size.height, 40);
    tty("bottom\n!");

    display_move_cursor(10, 5);
    display_set_cursor(CursorShape::Underline);
    display_flush();
}

}  // namespace velq::terminal_test
