// The key decoder fed the bytes real terminals send.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace velq::platform::posix {
namespace {

// The bytes arrive in bursts; between two bursts the typist pauses, so a
// read that is willing to wait only a little times out there.
struct Script {
    std::vector<std::string> bursts;
    std::size_t burst = 0;
    std::size_t pos = 0;
    std::vector<int> waits{};  // the timeout of every read that timed out
};

int script_read(void* context, int timeout_ms) {
    auto& s = *static_cast<Script*>(context);
    while (s.burst < s.bursts.size() && s.pos >= s.bursts[s.burst].size()) {
        if (timeout_ms >= 0) {
            s.waits.push_back(timeout_ms);
            ++s.burst;
            s.pos = 0;
            return kReadTimeout;
        }
        ++s.burst;
        s.pos = 0;
    }
    if (s.burst >= s.bursts.size()) return kReadEnd;
    return static_cast<unsigned char>(s.bursts[s.burst][s.pos++]);
}

KeyPress K(KeyName name, int code = 0) { return {name, static_cast<std::uint8_t>(code)}; }
KeyPress C(int code) { return K(KeyName::Character, code); }
const KeyPress kBell = K(KeyName::BellOnly);
const KeyPress kDrop = K(KeyName::Dropped);

std::string show(const KeyPress& k) { return std::to_string(static_cast<int>(k.name)) + "/" + std::to_string(k.code); }

std::string printable(const std::vector<std::string>& bursts) {
    std::string r;
    for (const std::string& b : bursts) {
        for (unsigned char c : b) {
            if (c == 0x1B) r += "ESC";
            else if (c < 32 || c >= 127) r += "\\x" + std::to_string(c);
            else r.push_back(static_cast<char>(c));
        }
        r += " | ";
    }
    return r;
}

std::vector<KeyPress> decode_all(KeyDecoder& decoder, Script& script) {
    std::vector<KeyPress> keys;
    while (true) {
        const KeyPress k = decode_key(decoder, script_read, &script);
        if (k.name == KeyName::EndOfInput) break;
        keys.push_back(k);
        if (keys.size() > 50) break;
    }
    return keys;
}

struct Case {
    std::vector<std::string> bursts;
    std::vector<KeyPress> keys;
};

void run_cases(const std::vector<Case>& cases, const KeyDecoder& setup) {
    for (const Case& c : cases) {
        KeyDecoder decoder = setup;
        Script script{c.bursts};
        const std::vector<KeyPress> got = decode_all(decoder, script);
        std::string want_text, got_text;
        for (const KeyPress& k : c.keys) want_text += show(k) + " ";
        for (const KeyPress& k : got) got_text += show(k) + " ";
        EXPECT_EQ(got_text, want_text) << "input: " << printable(c.bursts);
    }
}

TEST(KeyDecoder, XtermSequences) {
    run_cases(
        {
            {{"\x1b[D"}, {K(KeyName::Left)}},
            {{"\x1b[C"}, {K(KeyName::Right)}},
            {{"\x1b[A\x1b[B"}, {K(KeyName::Up), K(KeyName::Down)}},
            {{"\x1b[H\x1b[F"}, {K(KeyName::Home), K(KeyName::End)}},
            {{"\x1b[2~\x1b[3~"}, {K(KeyName::Insert), K(KeyName::Delete)}},
            {{"\x1b[5~\x1b[6~"}, {kBell, kBell}},
            {{"\x1b[1;5D\x1b[1;5C"}, {K(KeyName::CtrlLeft), K(KeyName::CtrlRight)}},
            {{"\x1b[1;5F\x1b[1;5H"}, {K(KeyName::CtrlEnd), K(KeyName::CtrlHome)}},
            {{"\x1b[6;5~\x1b[5;5~"}, {K(KeyName::CtrlPgDn), kBell}},
            {{"\x1b[1;2D"}, {K(KeyName::Left)}},  // Shift with a grey key is the key
            {{"\x1b[1;3D\x1b[1;5A\x1b[3;5~"}, {kDrop, kDrop, kDrop}},  // Alt-Left, Ctrl-Up, Ctrl-Del
            {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {K(KeyName::Function, 1), K(KeyName::Function, 2), K(KeyName::Function, 3), K(KeyName::Function, 4)}},
            {{"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"},
             {K(KeyName::Function, 5), K(KeyName::Function, 6), K(KeyName::Function, 10), K(KeyName::Function, 11), K(KeyName::Function, 12)}},
            {{"\x1b[1;2P\x1b[1;5Q\x1b[15;3~\x1b[24;2~"}, {kBell, kBell, kBell, kBell}},  // modified F-keys
            {{"\x1b[Z"}, {kBell}},  // Shift-Tab
        },
        KeyDecoder{});
}

TEST(KeyDecoder, LinuxConsoleSs3AndRxvtSequences) {
    run_cases(
        {
            {{"\x1b[[A\x1b[[B\x1b[[E"}, {K(KeyName::Function, 1), K(KeyName::Function, 2), K(KeyName::Function, 5)}},
            {{"\x1b[1~\x1b[4~"}, {K(KeyName::Home), K(KeyName::End)}},
            {{"\x1b[25~\x1b[34~"}, {kBell, kBell}},  // Shift-F1, Shift-F8 on the console
            {{"\x1b[G"}, {kDrop}},                   // the keypad's centre key
            {{"\x1bOD\x1bOC\x1bOH\x1bOF"}, {K(KeyName::Left), K(KeyName::Right), K(KeyName::Home), K(KeyName::End)}},
            {{"\x1bO5D\x1bO5C"}, {K(KeyName::CtrlLeft), K(KeyName::CtrlRight)}},
            {{"\x1bOM\x1bOp\x1bOn"}, {C(13), C('0'), C('.')}},
            {{"\x1b[7~\x1b[8~"}, {K(KeyName::Home), K(KeyName::End)}},
            {{"\x1bOd\x1bOc"}, {K(KeyName::CtrlLeft), K(KeyName::CtrlRight)}},
            {{"\x1b[7^\x1b[8^\x1b[6^\x1b[5^"}, {K(KeyName::CtrlHome), K(KeyName::CtrlEnd), K(KeyName::CtrlPgDn), kBell}},
            {{"\x1b[2$\x1b[3$x"}, {K(KeyName::Insert), K(KeyName::Delete), C('x')}},
        },
        KeyDecoder{});
}

TEST(KeyDecoder, EscapeTimeoutAndAlt) {
    run_cases(
        {
            {{"\x1b", "a"}, {C(27), C('a')}},                 // a lone Esc, then a key
            {{"\x1b\x1b[D"}, {C(27), K(KeyName::Left)}},      // Esc twice quickly
            {{"\x1b"}, {C(27)}},                              // Esc, then the end
            {{"\x1bx\x1bZ\x1b" "7\x1b-\x1b="}, {kBell, kBell, kBell, kBell, kBell}},
            {{"\x1b,\x1b\x7f"}, {kDrop, kDrop}},
            {{"\x1b[", "x"}, {kDrop, C('x')}},                // cut short
            {{"\x1b[1;", "5D"}, {kDrop, C('5'), C('D')}},
            {{"\x1bO", "x"}, {kBell, C('x')}},                // Alt-O
        },
        KeyDecoder{});

    KeyDecoder decoder;
    decoder.esc_delay_ms = esc_delay_from_env("25");
    Script script{{"\x1b", "q"}};
    EXPECT_EQ(show(decode_key(decoder, script_read, &script)), show(C(27)));
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_EQ(script.waits[0], 25);

    EXPECT_EQ(esc_delay_from_env(nullptr), kDefaultEscDelayMs);
    EXPECT_EQ(esc_delay_from_env("abc"), kDefaultEscDelayMs);
    EXPECT_EQ(esc_delay_from_env("0"), kDefaultEscDelayMs);
    EXPECT_EQ(esc_delay_from_env("100"), 100);
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWhole) {
    run_cases(
        {
            {{"\x1b[200~a"}, {kDrop, C('a')}},                  // bracketed paste mark
            {{"\x1b[?1;2cb"}, {kDrop, C('b')}},                 // a device report
            {{"\x1b[>0;276;0cc"}, {kDrop, C('c')}},
            {{"\x1b[1;5Xd"}, {kDrop, C('d')}},
            {{"\x1b[99~e"}, {kDrop, C('e')}},
            {{"\x1b[3 qf"}, {kDrop, C('f')}},                    // an intermediate byte
            {{"\x1b[12;7Rg\x1b[1;5R"}, {kDrop, C('g'), kBell}},  // a late cursor report; Ctrl-F3
            {{"\x1b[" + std::string(200, '1') + "~g"}, {kDrop, C('g')}},
            {{"\x1b[1\x1b[D"}, {kDrop, K(KeyName::Left)}},       // a new sequence cuts one short
            {{"\x1b[1\r\x1bO1\t"}, {kDrop, C(13), kDrop, C(9)}},    // so does a key
            {{"\x1bO" + std::string(200, '5') + "Dh"}, {kDrop, C('h')}},
        },
        KeyDecoder{});
}

TEST(KeyDecoder, ControlBytesAndBackspace) {
    run_cases(
        {
            {{"\x7f"}, {C(8)}},  // the terminal's Backspace (kbs = DEL)
            {{"\x08"}, {C(8)}},  // Ctrl-H
            {{std::string(1, '\0')}, {kBell}},  // Ctrl-Space, Ctrl-2
            {{"\r\n\t\x03\x01\x1c"}, {C(13), C(10), C(9), C(3), C(1), C(28)}},
            {{"a Z~"}, {C('a'), C(' '), C('Z'), C('~')}},
        },
        KeyDecoder{});
    KeyDecoder bs_is_ctrl_h;
    bs_is_ctrl_h.backspace_byte = 8;
    run_cases({{{"\x08\x7f"}, {C(8), C(127)}}}, bs_is_ctrl_h);  // then DEL is Ctrl-Backspace
    // A description whose Backspace is ^H (vt100, vt220, ansi) in a
    // terminal whose erase character is DEL: both are Backspace.
    KeyDecoder described_ctrl_h_erase_del = bs_is_ctrl_h;
    described_ctrl_h_erase_del.erase_byte = 127;
    run_cases({{{"ab\x7f\x08"}, {C('a'), C('b'), C(8), C(8)}}}, described_ctrl_h_erase_del);
    KeyDecoder both_ctrl_h = bs_is_ctrl_h;
    both_ctrl_h.erase_byte = 8;
    run_cases({{{"\x08\x7f"}, {C(8), C(127)}}}, both_ctrl_h);
}

// What a terminal sends on its own (answers to queries, reports it was
// asked for by someone else) is read to its end and never typed.
TEST(KeyDecoder, TerminalRepliesAndReportsAreDropped) {
    run_cases(
        {
            {{"\x1b]11;rgb:0000/0000/0000\x07" "5"}, {kDrop, C('5')}},        // OSC colour reply, BEL
            {{"\x1b]10;rgb:ffff/ffff/ffff\x1b\\" "5"}, {kDrop, C('5')}},   // ended by ST
            {{"\x1bP1$r2 q\x1b\\" "x"}, {kDrop, C('x')}},                  // DCS status string
            {{"\x1b_Gi=1;OK\x1b\\" "x"}, {kDrop, C('x')}},                 // APC
            {{"\x1b^privacy\x1b\\\x1bXsos\x1b\\" "x"}, {kDrop, kDrop, C('x')}},  // PM, SOS
            {{"\x1b[M !!" "x"}, {kDrop, C('x')}},                             // X10 mouse report
            {{"\x1b[M\xff\xff\xff" "x"}, {kDrop, C('x')}},
            {{"\x1b[<0;12;5M\x1b[<0;12;5m" "x"}, {kDrop, kDrop, C('x')}},  // SGR mouse
            {{"\x1b[I\x1b[O" "x"}, {kDrop, kDrop, C('x')}},                // focus in, out
            {{"\x1b[200~" "1.5" "\x1b[201~"}, {kDrop, C('1'), C('.'), C('5'), kDrop}},  // paste markers
            {{"\x1b]2;title", "x"}, {kDrop, C('x')}},                          // cut off by a pause
            {{"\x1bP", "x"}, {kBell, C('x')}},                                 // Alt-P typed alone
        },
        KeyDecoder{});
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437) {
    KeyDecoder utf8;
    utf8.utf8 = true;
    run_cases(
        {
            {{"\xc3\xa9\xc3\xb1\xc2\xbd"}, {C(130), C(164), C(171)}},    // é ñ ½
            {{"\xe2\x96\x88\xce\xb1\xe2\x89\xa1"}, {C(219), C(224), C(240)}},  // █ α ≡
            {{"\xc2\xa0"}, {C(255)}},                                    // no-break space
            {{"\xe2\x82\xac\xe2\x98\xba"}, {kBell, kBell}},              // € has no code; ☺ is not typed as 1
            {{"\xf0\x9f\x98\x80"}, {kBell}},                             // an emoji
            {{"\xc3" "a"}, {kBell, C('a')}},                             // broken: the next byte is kept
            {{"\xc3", "a"}, {kBell, C('a')}},                            // cut off by a pause
            {{"\xc0\xaf\xff"}, {kBell, kBell, kBell}},                   // overlong form, stray bytes
            {{"\xed\xa0\x80"}, {kBell}},                                 // a surrogate
        },
        utf8);
    // In another locale the upper half is not trusted.
    run_cases({{{"\xe9\x82"}, {kBell, kBell}}}, KeyDecoder{});
}

TEST(KeyDecoder, TheTerminalDescriptionComesFirst) {
    KeyDecoder decoder;
    decoder.sequences = {
        {"\x1bOD", K(KeyName::Left)},
        {"\x1b[11~", K(KeyName::Function, 1)},
        {"\x1bz1", K(KeyName::Home)},         // a form none of the built-in rules know
        {"\x1b[E", K(KeyName::Function, 9)},  // overrides the keypad centre
    };
    run_cases(
        {
            {{"\x1bz1\x1b[E\x1bOD\x1b[11~"}, {K(KeyName::Home), K(KeyName::Function, 9), K(KeyName::Left), K(KeyName::Function, 1)}},
            {{"\x1bz2"}, {kDrop}},
            {{"\x1bz", "x"}, {kDrop, C('x')}},
        },
        decoder);
}

}  // namespace
}  // namespace velq::platform::posix

namespace velq::platform::posix {
namespace {

// Any byte stream: every key takes at least one byte, and what comes out is
// a key the editor knows how to take.
TEST(KeyDecoder, RandomBytesAlwaysMakeProgressAndValidKeys) {
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    // Bytes that make sequences likely.
    const char interesting[] = "\x1b[O;0123456789~ABCDEFHPQRSZ^$@abcd\x7f\x08\r\xc3\xe2\x96\x88\xa9";
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        for (int i = 0; i < 500; ++i) {
            const std::uint32_t r = next();
            bytes.push_back(r < 160 ? interesting[r % (sizeof interesting - 1)] : static_cast<char>(next()));
        }
        for (bool utf8 : {false, true}) {
            KeyDecoder decoder;
            decoder.utf8 = utf8;
            Script script{{bytes}};
            std::size_t keys = 0;
            while (true) {
                const KeyPress k = decode_key(decoder, script_read, &script);
                if (k.name == KeyName::EndOfInput) break;
                ASSERT_LE(++keys, bytes.size()) << "round " << round;
                const bool coded = k.name == KeyName::Character || k.name == KeyName::Function;
                EXPECT_TRUE(k.name != KeyName::Function || (k.code >= 1 && k.code <= 12)) << int(k.code);
                EXPECT_TRUE(coded || k.code == 0) << static_cast<int>(k.name);
            }
        }
    }
}

}  // namespace
}  // namespace velq::platform::posix
