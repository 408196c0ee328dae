// The Windows platform's console logic against a fake console: which key
// presses the console's key events become, where cells, scrolling and the
// cursor land in the screen buffer, and what the end of a run gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_console.h"
#include "platform/platform.h"
#include "platform/windows/console_platform.h"
#include "platform/windows/key_translate.h"

namespace velq::platform::windows {
namespace {

constexpr std::uint32_t kCtrl = modifier::LeftCtrl;
constexpr std::uint32_t kAlt = modifier::LeftAlt;
constexpr std::uint32_t kShift = modifier::Shift;
constexpr std::uint32_t kGrey = modifier::Enhanced;
// Windows reports AltGr as right Alt together with left Ctrl, so this pair must not be taken for a
// Ctrl or Alt combination: Q with '@' has to type '@'.
constexpr std::uint32_t kAltGr = modifier::RightAlt | modifier::LeftCtrl;

// Leaves key_down and repeat at the defaults of KeyEvent; up() clears key_down, and a test that
// needs a held key sets repeat itself.
KeyEvent down(std::uint16_t vk, char16_t ch = 0, std::uint32_t mods = 0) {
    KeyEvent e;
    e.virtual_key = vk;
    e.ch = ch;
    e.control_keys = mods;
    return e;
}

KeyEvent up(std::uint16_t vk, char16_t ch = 0) {
    KeyEvent e = down(vk, ch);
    e.key_down = false;
    return e;
}

// One event and the key press it must become; what is printed when the case fails.
struct KeyCase {
    const char* what;
    KeyEvent event;
    KeyName name;
    std::uint8_t code;
};

// ch() is for keys that type a character, named() for the rest, whose code stays 0 except for
// function keys, where it is the key's number.
KeyCase ch(const char* what, KeyEvent e, std::uint8_t code) { return {what, e, KeyName::Character, code}; }
KeyCase named(const char* what, KeyEvent e, KeyName name, std::uint8_t code = 0) { return {what, e, name, code}; }

// Calls translate_key directly, so no console has to be open. Several cases differ in one detail
// that must decide the result: Tab and Shift+Tab both carry character 9, but only the first types
// it. BellOnly and Dropped are separate results, and the table pins which one each unusable
// combination gives.
TEST(WindowsKeys, EventsBecomeThePcKeyPresses) {
    const std::vector<KeyCase> cases = {
        ch("letter", down('A', u'a'), 'a'),
        ch("shifted letter", down('A', u'A', kShift), 'A'),
        ch("keypad digit with NumLock", down(0x67, u'7'), '7'),
        ch("Enter", down(vk::Return, 13), 13),
        ch("Ctrl+Enter", down(vk::Return, 10, kCtrl), 10),
        ch("Backspace", down(vk::Back, 8), 8),
        ch("Ctrl+Backspace", down(vk::Back, 0x7F, kCtrl), 127),
        ch("Tab", down(vk::Tab, 9), 9),
        ch("Esc", down(vk::Escape, 27), 27),
        ch("Esc without its character, as wine's console on a terminal sends it", down(vk::Escape), 27),
        ch("Enter without its character", down(vk::Return), 13),
        ch("Backspace without its character", down(vk::Back), 8),
        ch("Ctrl+C is a key, not a signal", down('C', 3, kCtrl), 3),
        ch("Ctrl+A", down('A', 1, kCtrl), 1),
        ch("Ctrl+\\", down(0xDC, 0x1C, kCtrl), 28),
        ch("e acute through the PC table", down(0xDE, u'\u00E9'), 130),
        ch("one half", down(0xDC, u'\u00BD'), 171),
        ch("AltGr gives its character", down('Q', u'@', kAltGr), '@'),
        ch("Alt + keypad digits: the character comes with Alt's release", up(vk::Menu, u'\u00E9'), 130),
        named("euro sign has no PC glyph", down('E', u'\u20AC', kAltGr), KeyName::BellOnly),
        named("CJK character", down(0xE5, u'\u4E2D'), KeyName::BellOnly),
        named("second half of a surrogate pair", down(0xE7, 0xDE00), KeyName::BellOnly),
        named("Ctrl+Break", down(vk::Cancel, 3, kCtrl), KeyName::CtrlBreak),
        named("Home", down(vk::Home, 0, kGrey), KeyName::Home),
        named("End", down(vk::End, 0, kGrey), KeyName::End),
        named("Left", down(vk::Left, 0, kGrey), KeyName::Left),
        named("Right", down(vk::Right, 0, kGrey), KeyName::Right),
        named("Up", down(vk::Up, 0, kGrey), KeyName::Up),
        named("Down", down(vk::Down, 0, kGrey), KeyName::Down),
        named("Ins", down(vk::Insert, 0, kGrey), KeyName::Insert),
        named("Del", down(vk::Delete, 0, kGrey), KeyName::Delete),
        named("keypad Left without NumLock", down(vk::Left), KeyName::Left),
        named("Shift+Home is Home", down(vk::Home, 0, kShift | kGrey), KeyName::Home),
        named("Ctrl+Left", down(vk::Left, 0, kCtrl | kGrey), KeyName::CtrlLeft),
        named("Ctrl+Right", down(vk::Right, 0, kCtrl | kGrey), KeyName::CtrlRight),
        named("Ctrl+End", down(vk::End, 0, kCtrl | kGrey), KeyName::CtrlEnd),
        named("Ctrl+Home", down(vk::Home, 0, kCtrl | kGrey), KeyName::CtrlHome),
        named("Ctrl+PgDn", down(vk::Next, 0, kCtrl | kGrey), KeyName::CtrlPgDn),
        named("Right Ctrl counts as Ctrl", down(vk::Left, 0, modifier::RightCtrl | kGrey), KeyName::CtrlLeft),
        named("F1", down(vk::F1), KeyName::Function, 1),
        named("F12", down(vk::F12), KeyName::Function, 12),
        named("PgUp", down(vk::Prior, 0, kGrey), KeyName::BellOnly),
        named("PgDn", down(vk::Next, 0, kGrey), KeyName::BellOnly),
        named("Ctrl+PgUp", down(vk::Prior, 0, kCtrl), KeyName::BellOnly),
        named("Shift+Tab", down(vk::Tab, 9, kShift), KeyName::BellOnly),
        named("Shift+F1", down(vk::F1, 0, kShift), KeyName::BellOnly),
        named("Ctrl+F5", down(vk::F1 + 4, 0, kCtrl), KeyName::BellOnly),
        named("Alt+F10", down(vk::F1 + 9, 0, kAlt), KeyName::BellOnly),
        named("Alt+letter", down('X', u'x', kAlt), KeyName::BellOnly),
        named("Alt+digit", down('5', u'5', kAlt), KeyName::BellOnly),
        named("Alt+-", down(vk::OemMinus, u'-', kAlt), KeyName::BellOnly),
        named("Alt+=", down(vk::OemPlus, u'=', kAlt), KeyName::BellOnly),
        named("Ctrl+2", down('2', 0, kCtrl), KeyName::BellOnly),
        named("Ctrl+PrtSc", down(vk::Snapshot, 0, kCtrl), KeyName::BellOnly),
        named("Alt+comma", down(0xBC, u',', kAlt), KeyName::Dropped),
        named("Ctrl+Up", down(vk::Up, 0, kCtrl | kGrey), KeyName::Dropped),
        named("Alt+Left", down(vk::Left, 0, kAlt | kGrey), KeyName::Dropped),
        named("F13", down(vk::F12 + 1), KeyName::Dropped),
        named("Pause", down(vk::Pause), KeyName::Dropped),
    };
    for (const KeyCase& c : cases) {
        const auto key = translate_key(c.event);
        // Stops the test when there is no key, because the lines below look inside the optional.
        ASSERT_TRUE(key.has_value()) << c.what;
        EXPECT_EQ(key->name, c.name) << c.what;
        EXPECT_EQ(key->code, c.code) << c.what;
    }
}

// These events must give no value at all, which differs from Dropped, a key press with a name of
// its own. Alt's release is in both tables: with a character it types that character, without one
// it is nothing. The first half of a surrogate pair is silent and the second gives BellOnly, so a
// whole pair rings once.
TEST(WindowsKeys, EventsThatAreNoKeyPress) {
    const std::vector<std::pair<const char*, KeyEvent>> cases = {
        {"a key released", up('A', u'a')},
        {"Alt released without a character", up(vk::Menu)},
        {"Shift alone", down(vk::Shift, 0, kShift)},
        {"Ctrl alone", down(vk::Control, 0, kCtrl)},
        {"Alt alone", down(vk::Menu, 0, kAlt)},
        {"CapsLock", down(vk::Capital)},
        {"Windows key", down(vk::LWin)},
        {"first half of a surrogate pair", down(0xE7, 0xD83D)},
    };
    for (const auto& [what, event] : cases) EXPECT_FALSE(translate_key(event).has_value()) << what;
}

// A console whose window (80 x 25) shows rows 200..224 of a 120 x 300
// buffer: everything above is the scroll-back.
class WindowsDisplay : public testing::Test {
protected:
    // The buffer row that shows screen row 1. Screen positions count from 1 and buffer cells from
    // 0, so screen row r, column c is the cell x = c - 1, y = kTop + r - 1.
    static constexpr int kTop = 200;

    // The fake console is global, so it is reset and the platform reopened before each test of
    // this fixture.
    void SetUp() override { open_at(5, kTop + 10); }

    // The fake's window, cursor and attribute are set before display_open, because the platform is
    // expected to start from them. Size 25, visible and 0x1F are also what display_restore must
    // bring back. A test may call this again to start over with another cursor.
    void open_at(int x, int y) {
        fake_reset(120, 300, {0, kTop, 79, kTop + 24});
        fake.cursor_x = x;
        fake.cursor_y = y;
        fake.cursor = {25, true};
        fake.text_attribute = 0x1F;
        display_open(true);
        keyboard_open(true);
    }

    static std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
};

TEST_F(WindowsDisplay, TakesTheWindowNotTheWholeBuffer) {
    EXPECT_EQ(display_size().width, 80);
    EXPECT_EQ(display_size().height, 25);
    int row = 0;
    int col = 0;
    display_start_cursor(row, col);
    // Buffer row 210 lies 10 rows below kTop and x is 5, which makes row 11, column 6 when counted
    // from 1.
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 6);

    // A cursor below the window (the user scrolled up) starts on its last row.
    open_at(3, kTop + 60);
    // Buffer row 260 would be screen row 61, so the row is limited to 25, while the column, still
    // inside the window, stays 3 + 1 = 4.
    display_start_cursor(row, col);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(col, 4);
}

TEST_F(WindowsDisplay, CellsLandInTheWindowWithPcGlyphsAndNativeAttributes) {
    // A letter, an accented letter, a shade, a code below 32 and 0xFF: each must arrive as its
    // picture in UTF-16, 0xFF as the no-break space U+00A0.
    const std::uint8_t codes[] = {'V', 0x82, 0xB0, 0x01, 0xFF};
    display_write(1, 1, codes, 5, 0x07);
    // Columns 76 to 80 of row 25 are the last five cells of the window, so a run one cell too long
    // would show at x 80.
    display_fill(25, 76, 5, 'x', 0x70);
    EXPECT_EQ(fake.text(0, kTop, 5), u"V\u00E9\u2591\u263A\u00A0");
    EXPECT_EQ(fake.at(0, kTop).attr, 0x07);
    EXPECT_EQ(fake.text(75, kTop + 24, 5), u"xxxxx");
    EXPECT_EQ(fake.at(79, kTop + 24).attr, 0x70);
    // Nothing outside: not the scroll-back, not the columns right of the
    // window, not the cell after the fill.
    EXPECT_EQ(fake.text(0, kTop - 1, 5), u".....");
    // The buffer is 120 wide, so a cell at x 80 is outside the window but still inside the buffer.
    // writes_outside would not count it; only the untouched '.' shows that nothing was written
    // there.
    EXPECT_EQ(fake.at(80, kTop + 24).ch, u'.');
    EXPECT_EQ(fake.at(5, kTop).ch, u'.');
    EXPECT_EQ(fake.writes_outside, 0);
}

TEST_F(WindowsDisplay, ScrollingMovesOnlyTheViewportRows) {
    for (int row = 1; row <= 25; ++row) {
        // Each row gets its own letter, A for row 1 up to Y for row 25, so that a row's content
        // tells where it came from.
        const std::uint8_t code = static_cast<std::uint8_t>('A' + row - 1);
        display_fill(row, 1, 80, code, 0x07);
    }
    display_scroll_up(1, 24, 0x07);
    // Row 1 now holds what was row 2. Row 23 holds the X of row 24, and row 24 is the blank one.
    EXPECT_EQ(fake.at(0, kTop).ch, u'B');
    EXPECT_EQ(fake.at(79, kTop + 22).ch, u'X');
    EXPECT_EQ(fake.text(0, kTop + 23, 80), std::u16string(80, u' '));
    EXPECT_EQ(fake.at(0, kTop + 23).attr, 0x07);
    // The label row and the scroll-back above the window stay.
    EXPECT_EQ(fake.text(0, kTop + 24, 80), std::u16string(80, u'Y'));
    EXPECT_EQ(fake.text(0, kTop - 1, 80), std::u16string(80, u'.'));
    EXPECT_EQ(fake.at(80, kTop).ch, u'.');

    // A region of rows inside the screen.
    display_scroll_up(3, 5, 0x70);
    // Rows 2 to 6 held C, D, E, F and G. Scrolling rows 3..5 loses D, moves E and F up by one and
    // blanks row 5 in the new attribute; C and G, just outside the region, stay.
    EXPECT_EQ(fake.at(0, kTop + 1).ch, u'C');
    EXPECT_EQ(fake.at(0, kTop + 2).ch, u'E');
    EXPECT_EQ(fake.at(0, kTop + 3).ch, u'F');
    EXPECT_EQ(fake.at(0, kTop + 4).attr, 0x70);
    EXPECT_EQ(fake.at(0, kTop + 5).ch, u'G');
}

TEST_F(WindowsDisplay, CursorGoesOutWhenTheProgramWaitsAndComesBackAsFound) {
    // Taken as a starting point, so that moves made while opening do not count.
    const int moves = fake.cursor_moves;
    display_move_cursor(3, 7);
    display_set_cursor(CursorShape::Underline);
    EXPECT_EQ(fake.cursor_moves, moves) << "nothing is sent before a wait";
    display_flush();
    // Screen row 3, column 7 is x 6, y kTop + 2.
    EXPECT_EQ(fake.cursor_x, 6);
    EXPECT_EQ(fake.cursor_y, kTop + 2);
    EXPECT_TRUE(fake.cursor.visible);
    EXPECT_EQ(fake.cursor.size, kUnderlineCursorSize);

    display_set_cursor(CursorShape::HalfBlock);
    display_flush();
    EXPECT_EQ(fake.cursor.size, kHalfBlockCursorSize);
    EXPECT_TRUE(fake.cursor.visible);

    display_set_cursor(CursorShape::Hidden);
    display_flush();
    EXPECT_FALSE(fake.cursor.visible);

    // A wrap-pending column stands on the last column.
    display_move_cursor(4, 81);
    // Column 81 of an 80-column screen is held back to x 79; sent as it is, it would put the
    // cursor right of the window.
    display_flush();
    EXPECT_EQ(fake.cursor_x, 79);

    // No flush follows this move, so the restore itself has to send the position. The cursor stays
    // where the program left it, while its size, visibility and the text attribute return to what
    // was found at opening, although the cursor was hidden just before.
    display_move_cursor(9, 1);
    display_restore();
    EXPECT_EQ(fake.cursor_x, 0);
    EXPECT_EQ(fake.cursor_y, kTop + 8);
    EXPECT_EQ(fake.cursor.size, 25);
    EXPECT_TRUE(fake.cursor.visible);
    EXPECT_EQ(fake.text_attribute, 0x1F);
    // A second restore, and a flush after it, change nothing.
    const int sets = fake.cursor_info_sets;
    // Asks for a new shape after the restore; the flush must not send it, or the shape given back
    // to the user would be lost.
    display_set_cursor(CursorShape::HalfBlock);
    display_flush();
    display_restore();
    EXPECT_EQ(fake.cursor_info_sets, sets);
}

TEST_F(WindowsDisplay, TeletypeOutputFollowsTheConsoleCursor) {
    // Sets only the remembered position. The teletype output must start there although no flush
    // has sent it to the console.
    display_move_cursor(24, 79);
    const std::string text = "AB\r\nC\a\bD";
    display_teletype(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // A and B at columns 79 and 80, the wrap to row 25, then CR LF from the
    // last row scrolls the whole window, label row included.
    EXPECT_EQ(fake.text(78, kTop + 22, 2), u"AB");
    // C was typed here first. The bell rings without moving the cursor, BS steps back from column
    // 2 to column 1, and D replaces C.
    EXPECT_EQ(fake.at(0, kTop + 24).ch, u'D');
    EXPECT_EQ(fake.bells, 1);
    // The scroll stays inside the window: the row pushed off its top is not added to the
    // scroll-back.
    EXPECT_EQ(fake.text(0, kTop - 1, 3), u"...");
    // The console's cursor is where the next character would go.
    EXPECT_EQ(fake.cursor_x, 1);
    EXPECT_EQ(fake.cursor_y, kTop + 24);
}

TEST_F(WindowsDisplay, AResizedWindowShowsTheRowsAroundTheCursor) {
    // Rows 1 to 24 get the letters a to x, so a letter names its screen row: o is row 15, t is row
    // 20.
    for (int row = 1; row <= 24; ++row) {
        const std::uint8_t code = static_cast<std::uint8_t>('a' + row - 1);
        display_fill(row, 1, 80, code, 0x07);
    }
    display_move_cursor(20, 5);
    display_set_cursor(CursorShape::Underline);
    // The window becomes 40 x 6 and moves to the bottom of the buffer.
    fake.window = {0, 294, 39, 299};
    // Changing fake.window alone tells the platform nothing; it learns of the new size from this
    // event, which stands in front of the key and must be handled before the key is returned.
    fake.input.push_back(InputEvent{InputKind::Resize, {}});
    fake.input.push_back(InputEvent{InputKind::Key, down('A', u'7')});
    const KeyPress key = keyboard_read();
    EXPECT_EQ(key.code, '7');
    // Rows 15..20 of the screen are shown; the cursor is on the last.
    EXPECT_EQ(fake.text(0, 294, 40), std::u16string(40, u'o'));
    // Six rows fit. With the cursor's row 20 placed last, buffer rows 294..299 show screen rows
    // 15..20, and the 80 columns are cut to the first 40.
    EXPECT_EQ(fake.text(0, 299, 40), std::u16string(40, u't'));
    EXPECT_EQ(fake.at(40, 299).ch, u'.') << "nothing right of the window";
    display_flush();
    // Column 5 is x 4, and screen row 20 is now buffer row 299 and no longer kTop + 19.
    EXPECT_EQ(fake.cursor_x, 4);
    EXPECT_EQ(fake.cursor_y, 299);
    EXPECT_EQ(fake.writes_outside, 0);

    // Output while the window is small reaches only what it shows.
    const std::uint8_t z = 'Z';
    // Row 2 is not among the rows shown, so the Z can only go into the platform's own copy of the
    // screen. It is looked for again once the window has grown.
    display_write(2, 1, &z, 1, 0x07);
    EXPECT_EQ(fake.writes_outside, 0);

    // Grown back, the whole screen is there again.
    fake.window = {0, 275, 79, 299};
    fake.input.push_back(InputEvent{InputKind::Resize, {}});
    // The check takes the resize off the queue and redraws, yet answers false, since a resize is
    // no key press.
    EXPECT_FALSE(keyboard_key_waiting());
    // The window is 25 rows high again, so buffer row 275 is screen row 1 and 298 is row 24. The Z
    // at 276 proves that the redraw comes from the kept screen and not from what the small window
    // showed.
    EXPECT_EQ(fake.text(0, 275, 2), u"aa");
    EXPECT_EQ(fake.at(0, 276).ch, u'Z');
    EXPECT_EQ(fake.text(0, 298, 80), std::u16string(80, u'x'));
}

TEST_F(WindowsDisplay, WaitingSkipsEverythingButKeyPresses) {
    fake.input.push_back(InputEvent{InputKind::Other, {}});
    fake.input.push_back(InputEvent{InputKind::Key, up('A', u'a')});
    fake.input.push_back(InputEvent{InputKind::Key, down(vk::Shift, 0, kShift)});
    // Looking for a key has to remove what is not one. Otherwise these events would stay in front
    // and hide a key behind them.
    EXPECT_FALSE(keyboard_key_waiting());
    EXPECT_TRUE(fake.input.empty()) << "the events that are no key press are taken off";

    KeyEvent held = down('X', u'x');
    // One event that stands for three presses; each read must give one of them.
    held.repeat = 3;
    fake.input.push_back(InputEvent{InputKind::Other, {}});
    fake.input.push_back(InputEvent{InputKind::Key, held});
    fake.input.push_back(InputEvent{InputKind::Key, down('Y', u'y')});
    EXPECT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read().code, 'x');
    // The event itself has been taken by now, and two of its presses are still due. They count as
    // waiting and come before the y behind them.
    EXPECT_TRUE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read().code, 'x');
    EXPECT_EQ(keyboard_read().code, 'x');
    EXPECT_EQ(keyboard_read().code, 'y');

    // Type-ahead is thrown away, repeats included.
    held.repeat = 5;
    fake.input.push_back(InputEvent{InputKind::Key, held});
    fake.input.push_back(InputEvent{InputKind::Key, down('Y', u'y')});
    // Takes one press of five, so four are still owed while the y sits in the console's queue.
    // Discarding must clear both places.
    EXPECT_EQ(keyboard_read().code, 'x');
    keyboard_discard_typeahead();
    EXPECT_FALSE(keyboard_key_waiting());
    // The fake returns false for a read from an empty queue, and the platform reports that as the
    // end of input.
    EXPECT_EQ(keyboard_read().name, KeyName::EndOfInput);
}

TEST_F(WindowsDisplay, ReadingAKeyShowsTheCursorFirstUnlessKeysAreWaiting) {
    display_move_cursor(2, 2);
    display_set_cursor(CursorShape::Underline);
    fake.input.push_back(InputEvent{InputKind::Key, down('A', u'a')});
    // The cursor has been asked for but not flushed, so a later change of this count can only come
    // from the reads.
    const int moves = fake.cursor_moves;
    (void)keyboard_read();
    EXPECT_EQ(fake.cursor_moves, moves) << "a key was waiting: no flush";
    (void)keyboard_read();  // nothing waiting: the cursor is shown, then the wait
    // Row 2, column 2 has now been sent without a call to display_flush: the read did it before
    // waiting. A user would otherwise look at a cursor in the wrong place while the program waits.
    EXPECT_EQ(fake.cursor_x, 1);
    EXPECT_EQ(fake.cursor_y, kTop + 1);
    EXPECT_TRUE(fake.cursor.visible);
}

// Does not use the fixture, whose SetUp would open the platform on a present console.
TEST(WindowsNoConsole, WithoutAConsoleNothingIsTouched) {
    fake_reset(80, 25, {0, 0, 79, 24});
    // Only the two information queries fail because of this. The fake's other calls still work and
    // count, so any call the platform makes by mistake leaves a mark for the checks below.
    fake.present = false;
    display_open(false);
    keyboard_open(false);
    // No size can be read, so the display must fall back to 80 x 25.
    EXPECT_EQ(display_size().width, 80);
    EXPECT_EQ(display_size().height, 25);
    const std::uint8_t a = 'a';
    display_write(1, 1, &a, 1, 0x07);
    display_scroll_up(1, 24, 0x07);
    display_set_cursor(CursorShape::Underline);
    display_flush();
    display_restore();
    // The '.' from fake_reset is still there, so neither the write nor the scroll reached the
    // buffer.
    EXPECT_EQ(fake.at(0, 0).ch, u'.');
    EXPECT_EQ(fake.cursor_moves, 0);
    EXPECT_EQ(fake.cursor_info_sets, 0);
    // With nothing queued, the keyboard must report no key and then the end of input, so that a
    // caller reading keys can stop.
    EXPECT_FALSE(keyboard_key_waiting());
    EXPECT_EQ(keyboard_read().name, KeyName::EndOfInput);
}

}  // namespace
}  // namespace velq::platform::windows
