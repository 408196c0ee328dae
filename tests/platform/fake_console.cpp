/*
 * Keeps one console in memory as a global object and implements the console calls on top of it, so
 * that a test can set the state, run the platform code and read back what changed. fake_reset
 * comes first and rebuilds the whole state; the calls then read or change it directly and count
 * what leaves no other trace, such as bells and cursor moves. Positions are zero-based buffer
 * cells, and rectangles include their right and bottom edges. Input events wait in a queue that
 * the test fills at the back and the read takes from the front.
 */
#include "fake_console.h"

namespace velq::platform::windows {

FakeConsole fake;

namespace {

bool inside(const ConsoleRect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// The caller keeps the run inside one row: at() indexes the buffer row after row, so a longer run
// would go on into the next row.
std::u16string FakeConsole::text(int x, int y, int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) s.push_back(at(x + i, y).ch);
    return s;
}

void fake_reset(int buffer_width, int buffer_height, ConsoleRect window) {
    // A fresh object also clears the counters, the queued input and a present flag that an earlier
    // test turned off.
    fake = FakeConsole{};
    fake.buffer_width = buffer_width;
    fake.buffer_height = buffer_height;
    fake.window = window;
    fake.buffer.assign(static_cast<std::size_t>(buffer_width * buffer_height), ConsoleCell{u'.', 0x1E});
    fake.cursor_x = window.left;
    fake.cursor_y = window.top;
}

bool console_screen_info(ConsoleScreenInfo& info) {
    if (!fake.present) return false;
    info.buffer_width = fake.buffer_width;
    info.buffer_height = fake.buffer_height;
    info.window = fake.window;
    info.cursor_x = fake.cursor_x;
    info.cursor_y = fake.cursor_y;
    info.attributes = fake.text_attribute;
    return true;
}

void console_write_cells(int x, int y, const ConsoleCell* cells, int count) {
    for (int i = 0; i < count; ++i) {
        // Checked cell by cell, so a run across an edge still stores its inner part. With a width
        // of 120, x 118 and count 4, two cells are stored and writes_outside grows by 2;
        // unchecked, x 120 would land on the next row's first cell.
        if (x + i < 0 || x + i >= fake.buffer_width || y < 0 || y >= fake.buffer_height) {
            ++fake.writes_outside;
            continue;
        }
        fake.at(x + i, y) = cells[i];
    }
}

// The source's cells go to the destination; the source cells that the
// destination does not cover get the fill; nothing outside the clip (or
// the buffer) changes.
void console_scroll(const ConsoleRect& rect, const ConsoleRect& clip, int dest_x, int dest_y, ConsoleCell fill) {
    // Source and destination usually overlap, so the moved cells are read from this copy and not
    // from cells already filled or overwritten.
    const std::vector<ConsoleCell> before = fake.buffer;
    const ConsoleRect buffer{0, 0, fake.buffer_width - 1, fake.buffer_height - 1};
    // As large as rect: rows 1..3 moved to dest_y 0 give a bottom of 0 + 3 - 1 = 2, which leaves
    // row 3 alone for the fill.
    const ConsoleRect dest{dest_x, dest_y, dest_x + rect.right - rect.left, dest_y + rect.bottom - rect.top};
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
            if (!inside(dest, x, y) && inside(clip, x, y) && inside(buffer, x, y)) fake.at(x, y) = fill;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            const int tx = dest_x + (x - rect.left);
            const int ty = dest_y + (y - rect.top);
            // The clip limits where a cell lands, not where it comes from. The last test keeps the
            // index into the copy in range.
            if (inside(clip, tx, ty) && inside(buffer, tx, ty) && inside(buffer, x, y))
                fake.at(tx, ty) = before[static_cast<std::size_t>(y * fake.buffer_width + x)];
        }
}

// Counts the call even when the position stays the same, so a test can prove that no call was
// made.
void console_set_cursor_position(int x, int y) {
    ++fake.cursor_moves;
    fake.cursor_x = x;
    fake.cursor_y = y;
}

bool console_cursor_info(ConsoleCursorInfo& info) {
    if (!fake.present) return false;
    info = fake.cursor;
    return true;
}

void console_set_cursor_info(const ConsoleCursorInfo& info) {
    ++fake.cursor_info_sets;
    fake.cursor = info;
}

void console_set_text_attribute(std::uint16_t attr) { fake.text_attribute = attr; }

void console_bell() { ++fake.bells; }

bool console_peek_input(InputEvent& event) {
    if (fake.input.empty()) return false;
    event = fake.input.front();
    return true;
}

bool console_read_input(InputEvent& event) {
    // An empty buffer would wait for ever; the tests count it as the
    // console gone.
    if (fake.input.empty()) return false;
    event = fake.input.front();
    fake.input.pop_front();
    return true;
}

void console_flush_input() { fake.input.clear(); }

}  // namespace velq::platform::windows
