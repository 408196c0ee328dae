// The cell screen every platform keeps: what a write or fill that runs off
// the screen leaves, and the teletype rules (the cursor's moves, the wrap at
// the last column, and the scroll left to the platform at the bottom row).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cell_screen.h"

namespace velq::platform {
namespace {

// The screen's codes, one string per row.
std::vector<std::string> rows(const CellScreen& s) {
    std::vector<std::string> out;
    for (int row = 1; row <= s.height; ++row) {
        std::string text;
        for (int col = 1; col <= s.width; ++col) text.push_back(static_cast<char>(s.at(row, col).code));
        out.push_back(text);
    }
    return out;
}

CellScreen screen(int width, int height) {
    CellScreen s;
    cell_screen_open(s, width, height);
    return s;
}

struct WriteCase {
    int row, col, count;
    int first, last;  // the span reported (first > last: none)
    std::vector<std::string> shown;
};

TEST(CellScreen, WriteAndFillKeepToTheScreen) {
    const std::vector<WriteCase> cases = {
        {2, 2, 3, 2, 4, {"     ", " ABC ", "     "}},
        {1, 4, 4, 4, 5, {"   AB", "     ", "     "}},   // cut at the right edge
        {3, -1, 4, 1, 2, {"     ", "     ", "CD   "}},  // cut at the left edge
        {0, 1, 3, 1, 0, {"     ", "     ", "     "}},   // above the screen
        {4, 1, 3, 1, 0, {"     ", "     ", "     "}},   // below it
        {1, 6, 2, 6, 5, {"     ", "     ", "     "}},   // right of it
        {2, 1, 0, 1, 0, {"     ", "     ", "     "}},   // nothing
    };
    const std::uint8_t codes[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col << " count " << c.count);
        CellScreen w = screen(5, 3);
        const CellSpan span = cell_screen_write(w, c.row, c.col, codes, c.count, 0x70);
        EXPECT_EQ(span.first > span.last ? 0 : span.first, c.first > c.last ? 0 : c.first);
        EXPECT_EQ(span.first > span.last ? 0 : span.last, c.first > c.last ? 0 : c.last);
        EXPECT_EQ(rows(w), c.shown);
        if (!span.empty()) {
            EXPECT_EQ(w.at(c.row, span.first).attr, 0x70);
        }

        CellScreen f = screen(5, 3);
        const CellSpan filled = cell_screen_fill(f, c.row, c.col, c.count, '#', 0x70);
        EXPECT_EQ(filled.empty(), span.empty());
        if (!span.empty()) {
            EXPECT_EQ(filled.first, span.first);
            EXPECT_EQ(filled.last, span.last);
            for (int col = span.first; col <= span.last; ++col) EXPECT_EQ(f.at(c.row, col), (ScreenCell{'#', 0x70}));
        }
    }
}

TEST(CellScreen, ScrollMovesOnlyItsRows) {
    CellScreen s = screen(3, 4);
    const std::uint8_t text[] = "abcdefghijkl";
    for (int row = 1; row <= 4; ++row) cell_screen_write(s, row, 1, text + 3 * (row - 1), 3, 0x07);
    cell_screen_scroll_up(s, 2, 3, 0x1F);
    EXPECT_EQ(rows(s), (std::vector<std::string>{"abc", "ghi", "   ", "jkl"}));
    EXPECT_EQ(s.at(3, 2), (ScreenCell{' ', 0x1F}));
    int top = -3, bottom = 9;
    EXPECT_TRUE(cell_screen_clip_rows(s, top, bottom));
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 4);
    top = 5;
    bottom = 6;
    EXPECT_FALSE(cell_screen_clip_rows(s, top, bottom));
}

// Feeds bytes one by one, scrolling as the platforms do when asked.
struct Fed {
    int bells = 0;
    int scrolls = 0;
    std::vector<std::pair<int, int>> glyphs;
};
Fed feed(CellScreen& s, const std::string& bytes) {
    Fed fed;
    for (unsigned char c : bytes) {
        const TeletypeStep step = cell_screen_teletype_step(s, c);
        fed.bells += step.bell;
        if (step.glyph) fed.glyphs.emplace_back(step.row, step.col);
        if (step.scroll) {
            ++fed.scrolls;
            cell_screen_scroll_up(s, 1, s.height, 0x07);
        }
    }
    return fed;
}

TEST(CellScreen, TeletypeWrapsAndAsksForTheScroll) {
    CellScreen s = screen(4, 2);
    s.cursor_row = 1;
    s.cursor_col = 3;
    Fed fed = feed(s, "xy\b\bZ\a");
    // y filled the last column: the cursor wrapped; BS does not go back up.
    EXPECT_EQ(rows(s), (std::vector<std::string>{"  xy", "Z   "}));
    EXPECT_EQ(fed.glyphs, (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {2, 1}}));
    EXPECT_EQ(fed.bells, 1);
    EXPECT_EQ(fed.scrolls, 0);
    EXPECT_EQ(s.at(2, 1).attr, 0x07);

    // Wrapping past the bottom row's last column, and LF on the bottom
    // row, scroll the whole screen; CR only goes back.
    fed = feed(s, "abc\rQ\n");
    EXPECT_EQ(fed.scrolls, 2);
    EXPECT_EQ(rows(s), (std::vector<std::string>{"Q   ", "    "}));
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_EQ(s.cursor_col, 2);
    fed = feed(s, "\r\bk");
    EXPECT_EQ(rows(s), (std::vector<std::string>{"Q   ", "k   "}));

    // A cursor left off the screen is brought back onto it first.
    s.cursor_row = 9;
    s.cursor_col = 0;
    fed = feed(s, "m");
    EXPECT_EQ(fed.glyphs, (std::vector<std::pair<int, int>>{{2, 1}}));
}

}  // namespace
}  // namespace velq::platform
