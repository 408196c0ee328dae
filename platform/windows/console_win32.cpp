// The console functions on the Win32 console API.
#include "platform/windows/console_win32.h"

#include <vector>

#include "platform/windows/console_api.h"

namespace velq::platform::windows {

namespace {

HANDLE g_output = nullptr;
HANDLE g_input = nullptr;

// Guards the settings that console_give_back restores, against the control
// handler's thread.
SRWLOCK g_lock = SRWLOCK_INIT;
bool g_given_back = false;
bool g_have_output_state = false;
bool g_have_input_mode = false;
DWORD g_output_mode = 0;
DWORD g_input_mode = 0;
CONSOLE_CURSOR_INFO g_cursor{};
WORD g_attributes = 0x07;

class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&g_lock); }
    ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

SHORT to_short(int v) { return static_cast<SHORT>(v); }

bool to_event(const INPUT_RECORD& record, InputEvent& event) {
    event = InputEvent{};
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
        event.kind = InputKind::Key;
        event.key.key_down = k.bKeyDown != FALSE;
        event.key.repeat = k.wRepeatCount;
        event.key.virtual_key = k.wVirtualKeyCode;
        event.key.scan_code = k.wVirtualScanCode;
        event.key.ch = static_cast<char16_t>(k.uChar.UnicodeChar);
        event.key.control_keys = k.dwControlKeyState;
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        event.kind = InputKind::Resize;
    }
    return true;
}

}  // namespace

void console_attach(HANDLE output, HANDLE input) {
    Locked lock;
    g_output = output;
    g_input = input;
    if (g_output != nullptr) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        g_have_output_state = GetConsoleMode(g_output, &g_output_mode) != FALSE &&
                              GetConsoleCursorInfo(g_output, &g_cursor) != FALSE &&
                              GetConsoleScreenBufferInfo(g_output, &info) != FALSE;
        if (g_have_output_state) g_attributes = info.wAttributes;
    }
    if (g_input != nullptr && GetConsoleMode(g_input, &g_input_mode) != FALSE) {
        g_have_input_mode = true;
        DWORD mode = g_input_mode;
        // Keys one by one, unechoed, Ctrl+C as a key; the window's size
        // changes reported; no mouse events, and no VT sequences for keys.
        mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                    ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        mode |= ENABLE_WINDOW_INPUT;
        SetConsoleMode(g_input, mode);
    }
}

void console_give_back() {
    Locked lock;
    if (g_given_back) return;
    g_given_back = true;
    if (g_have_input_mode) SetConsoleMode(g_input, g_input_mode);
    if (g_have_output_state) {
        SetConsoleMode(g_output, g_output_mode);
        SetConsoleCursorInfo(g_output, &g_cursor);
        SetConsoleTextAttribute(g_output, g_attributes);
    }
}

void console_inject_break() {
    if (g_input == nullptr) return;
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = VK_CANCEL;
    record.Event.KeyEvent.uChar.UnicodeChar = 3;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    WriteConsoleInputW(g_input, &record, 1, &written);
}

bool console_screen_info(ConsoleScreenInfo& info) {
    CONSOLE_SCREEN_BUFFER_INFO raw;
    if (g_output == nullptr || GetConsoleScreenBufferInfo(g_output, &raw) == FALSE) return false;
    info.buffer_width = raw.dwSize.X;
    info.buffer_height = raw.dwSize.Y;
    info.window = {raw.srWindow.Left, raw.srWindow.Top, raw.srWindow.Right, raw.srWindow.Bottom};
    info.cursor_x = raw.dwCursorPosition.X;
    info.cursor_y = raw.dwCursorPosition.Y;
    info.attributes = raw.wAttributes;
    return true;
}

void console_write_cells(int x, int y, const ConsoleCell* cells, int count) {
    if (g_output == nullptr || count <= 0) return;
    std::vector<CHAR_INFO> row(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        row[static_cast<std::size_t>(i)].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
        row[static_cast<std::size_t>(i)].Attributes = cells[i].attr;
    }
    SMALL_RECT region{to_short(x), to_short(y), to_short(x + count - 1), to_short(y)};
    WriteConsoleOutputW(g_output, row.data(), COORD{to_short(count), 1}, COORD{0, 0}, &region);
}

void console_scroll(const ConsoleRect& rect, const ConsoleRect& clip, int dest_x, int dest_y, ConsoleCell fill) {
    if (g_output == nullptr) return;
    const SMALL_RECT r{to_short(rect.left), to_short(rect.top), to_short(rect.right), to_short(rect.bottom)};
    const SMALL_RECT c{to_short(clip.left), to_short(clip.top), to_short(clip.right), to_short(clip.bottom)};
    CHAR_INFO f;
    f.Char.UnicodeChar = static_cast<WCHAR>(fill.ch);
    f.Attributes = fill.attr;
    ScrollConsoleScreenBufferW(g_output, &r, &c, COORD{to_short(dest_x), to_short(dest_y)}, &f);
}

void console_set_cursor_position(int x, int y) {
    if (g_output == nullptr) return;
    SetConsoleCursorPosition(g_output, COORD{to_short(x), to_short(y)});
}

bool console_cursor_info(ConsoleCursorInfo& info) {
    CONSOLE_CURSOR_INFO raw;
    if (g_output == nullptr || GetConsoleCursorInfo(g_output, &raw) == FALSE) return false;
    info.size = static_cast<int>(raw.dwSize);
    info.visible = raw.bVisible != FALSE;
    return true;
}

void console_set_cursor_info(const ConsoleCursorInfo& info) {
    Locked lock;
    if (g_output == nullptr || g_given_back) return;
    const CONSOLE_CURSOR_INFO raw{static_cast<DWORD>(info.size), info.visible ? TRUE : FALSE};
    SetConsoleCursorInfo(g_output, &raw);
}

void console_set_text_attribute(std::uint16_t attr) {
    Locked lock;
    if (g_output == nullptr || g_given_back) return;
    SetConsoleTextAttribute(g_output, attr);
}

void console_bell() {
    if (g_output == nullptr) return;
    DWORD written = 0;
    WriteConsoleW(g_output, L"\a", 1, &written, nullptr);
}

bool console_peek_input(InputEvent& event) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (g_input == nullptr || PeekConsoleInputW(g_input, &record, 1, &count) == FALSE || count == 0) return false;
    return to_event(record, event);
}

bool console_read_input(InputEvent& event) {
    INPUT_RECORD record;
    DWORD count = 0;
    for (;;) {
        if (g_input == nullptr || ReadConsoleInputW(g_input, &record, 1, &count) == FALSE) return false;
        if (count == 1) return to_event(record, event);
    }
}

void console_flush_input() {
    if (g_input != nullptr) FlushConsoleInputBuffer(g_input);
}

}  // namespace velq::platform::windows
