#include "platform/cell_screen.h"

#include <algorithm>

namespace velq::platform {

void cell_screen_open(CellScreen& screen, int width, int height) {
    screen.width = width;
    screen.height = height;
    screen.cells.assign(static_cast<std::size_t>(width * height), kBlankCell);
}

namespace {

CellSpan clip_columns(const CellScreen& screen, int row, int col, int count) {
    if (row < 1 || row > screen.height) return {};
    return {std::max(col, 1), std::min(col + count - 1, screen.width)};
}

}  // namespace

CellSpan cell_screen_write(CellScreen& screen, int row, int col, const std::uint8_t* codes, int count,
                           std::uint8_t attr) {
    const CellSpan span = clip_columns(screen, row, col, count);
    for (int c = span.first; c <= span.last; ++c) screen.at(row, c) = {codes[c - col], attr};
    return span;
}

CellSpan cell_screen_fill(CellScreen& screen, int row, int col, int count, std::uint8_t code, std::uint8_t attr) {
    const CellSpan span = clip_columns(screen, row, col, count);
    for (int c = span.first; c <= span.last; ++c) screen.at(row, c) = {code, attr};
    return span;
}

bool cell_screen_clip_rows(const CellScreen& screen, int& top, int& bottom) {
    top = std::max(top, 1);
    bottom = std::min(bottom, screen.height);
    return top <= bottom;
}

void cell_screen_scroll_up(CellScreen& screen, int top, int bottom, std::uint8_t attr) {
    const auto w = static_cast<std::ptrdiff_t>(screen.width);
    const auto first = screen.cells.begin() + (top - 1) * w;
    const auto last = screen.cells.begin() + bottom * w;
    std::move(first + w, last, first);
    std::fill(last - w, last, ScreenCell{' ', attr});
}

TeletypeStep cell_screen_teletype_step(CellScreen& screen, std::uint8_t code) {
    TeletypeStep step;
    screen.cursor_row = std::clamp(screen.cursor_row, 1, screen.height);
    screen.cursor_col = std::clamp(screen.cursor_col, 1, screen.width);
    const auto new_line = [&] {
        if (screen.cursor_row < screen.height) ++screen.cursor_row;
        else step.scroll = true;  // the whole screen, as a teletype does
    };
    switch (code) {
        case 7:
            step.bell = true;
            break;
        case 8:
            if (screen.cursor_col > 1) --screen.cursor_col;
            break;
        case 10:
            new_line();
            break;
        case 13:
            screen.cursor_col = 1;
            break;
        default:
            screen.at(screen.cursor_row, screen.cursor_col) = {code, 0x07};
            step.glyph = true;
            step.row = screen.cursor_row;
            step.col = screen.cursor_col;
            if (++screen.cursor_col > screen.width) {
                screen.cursor_col = 1;
                new_line();
            }
    }
    return step;
}

}  // namespace velq::platform
