#include "platform/posix/key_decoder.h"

#include <cstdlib>

#include "platform/posix/cp437.h"

namespace velq::platform::posix {

namespace {

constexpr KeyPress key(KeyName name, std::uint8_t code = 0) { return {name, code}; }
constexpr KeyPress kBell = key(KeyName::BellOnly);
constexpr KeyPress kDrop = key(KeyName::Dropped);

int next_byte(KeyDecoder& d, ByteReader read, void* context, int timeout_ms) {
    if (d.pending >= 0) {
        const int b = d.pending;
        d.pending = -1;
        return b;
    }
    return read(context, timeout_ms);
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta.  The PC keyboard knows Shift, Ctrl and Alt; Meta counts as Alt.
struct Mods {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool any() const { return shift || alt || ctrl; }
};

Mods mods_from_param(int param) {
    Mods m;
    if (param < 2) return m;
    const int bits = param - 1;
    m.shift = (bits & 1) != 0;
    m.alt = (bits & 2) != 0 || (bits & 8) != 0;
    m.ctrl = (bits & 4) != 0;
    return m;
}

// The keys a sequence names, before the modifiers are applied.
enum class Base { None, Up, Down, Right, Left, Home, End, Insert, Delete, PgUp, PgDn, Fn, ShiftFn, Begin };

// The PC gives the grey keys with Shift the same codes as without; Ctrl
// gives its own code for a few of them, and everything else is a key the
// editor does not know.
KeyPress apply_mods(Base base, int fn, Mods m) {
    const bool plain = !m.alt && !m.ctrl;
    const bool ctrl = m.ctrl && !m.alt;
    switch (base) {
        case Base::Up: return plain ? key(KeyName::Up) : kDrop;
        case Base::Down: return plain ? key(KeyName::Down) : kDrop;
        case Base::Left: return plain ? key(KeyName::Left) : ctrl ? key(KeyName::CtrlLeft) : kDrop;
        case Base::Right: return plain ? key(KeyName::Right) : ctrl ? key(KeyName::CtrlRight) : kDrop;
        case Base::Home: return plain ? key(KeyName::Home) : ctrl ? key(KeyName::CtrlHome) : kDrop;
        case Base::End: return plain ? key(KeyName::End) : ctrl ? key(KeyName::CtrlEnd) : kDrop;
        case Base::Insert: return plain ? key(KeyName::Insert) : kDrop;
        case Base::Delete: return plain ? key(KeyName::Delete) : kDrop;
        case Base::PgUp: return plain || ctrl ? kBell : kDrop;
        case Base::PgDn: return plain ? kBell : ctrl ? key(KeyName::CtrlPgDn) : kDrop;
        case Base::Fn:
            if (fn < 1 || fn > 12) return kDrop;
            return m.any() ? kBell : key(KeyName::Function, static_cast<std::uint8_t>(fn));
        case Base::ShiftFn: return kBell;
        case Base::Begin:
        case Base::None: return kDrop;
    }
    return kDrop;
}

// The key of a "CSI n ~" (and rxvt's "CSI n ^", "CSI n $", "CSI n @").
Base tilde_key(int n, int& fn) {
    switch (n) {
        case 1: case 7: return Base::Home;   // 7: rxvt
        case 2: return Base::Insert;
        case 3: return Base::Delete;
        case 4: case 8: return Base::End;    // 8: rxvt
        case 5: return Base::PgUp;
        case 6: return Base::PgDn;
        case 11: case 12: case 13: case 14: case 15: fn = n - 10; return Base::Fn;
        case 17: case 18: case 19: case 20: case 21: fn = n - 11; return Base::Fn;
        case 23: case 24: fn = n - 12; return Base::Fn;
        // Shifted function keys of the Linux console and rxvt (F13 on).
        case 25: case 26: case 28: case 29: case 31: case 32: case 33: case 34: return Base::ShiftFn;
        default: return Base::None;
    }
}

// The key of a final letter shared by CSI and SS3 forms.
Base letter_key(int final_byte, int& fn) {
    switch (final_byte) {
        case 'A': return Base::Up;
        case 'B': return Base::Down;
        case 'C': return Base::Right;
        case 'D': return Base::Left;
        case 'H': return Base::Home;
        case 'F': return Base::End;
        case 'E': case 'G': return Base::Begin;  // the keypad's centre key
        case 'P': case 'Q': case 'R': case 'S': fn = final_byte - 'P' + 1; return Base::Fn;
        default: return Base::None;
    }
}

std::vector<int> parse_params(const std::string& params) {
    std::vector<int> values;
    int value = 0;
    bool have = false;
    for (char ch : params) {
        if (ch >= '0' && ch <= '9') {
            if (value < 100000) value = value * 10 + (ch - '0');
            have = true;
        } else {
            values.push_back(have ? value : 0);
            value = 0;
            have = false;
        }
    }
    values.push_back(have ? value : 0);
    return values;
}

KeyPress map_csi(const std::string& params, const std::string& intermediates, int final_byte) {
    // Private markers begin reports, not keys.
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return kDrop;
    if (!intermediates.empty()) return kDrop;
    const std::vector<int> p = parse_params(params);
    const int first = p[0];
    const Mods mods = mods_from_param(p.size() > 1 ? p[1] : 1);
    int fn = 0;
    // rxvt marks its modified keys by the final byte instead.
    Mods rxvt;
    rxvt.ctrl = final_byte == '^' || final_byte == '@';
    rxvt.shift = final_byte == '$' || final_byte == '@';
    switch (final_byte) {
        case '~': case '^': case '$': case '@': {
            const Base base = tilde_key(first, fn);
            return apply_mods(base, fn, final_byte == '~' ? mods : rxvt);
        }
        case 'Z': return kBell;  // Shift-Tab
        case 'R':
            // A late answer to the start-up cursor question (CSI row ; col
            // R) looks like F3 with a modifier, whose row would be 1.
            if (p.size() == 2 && first != 1) return kDrop;
            break;
        case 'a': case 'b': case 'c': case 'd': {  // rxvt's Shift-arrows
            const Base base = letter_key(final_byte - 'a' + 'A', fn);
            return apply_mods(base, fn, Mods{});
        }
        default: break;
    }
    const Base base = letter_key(final_byte, fn);
    return apply_mods(base, fn, mods);
}

KeyPress map_ss3(const std::string& params, int final_byte) {
    const std::vector<int> p = parse_params(params);
    // Old xterms put the modifier straight after SS3 ("SS3 5 D"), newer ones
    // as the second parameter.
    const int mod = p.size() > 1 ? p[1] : p[0];
    int fn = 0;
    switch (final_byte) {
        // rxvt's Ctrl-arrows.
        case 'a': case 'b': case 'c': case 'd': {
            Mods m;
            m.ctrl = true;
            const Base base = letter_key(final_byte - 'a' + 'A', fn);
            return apply_mods(base, fn, m);
        }
        case 'M': return key(KeyName::Character, 13);  // keypad Enter
        case 'j': return key(KeyName::Character, '*');
        case 'k': return key(KeyName::Character, '+');
        case 'l': return key(KeyName::Character, ',');
        case 'm': return key(KeyName::Character, '-');
        case 'n': return key(KeyName::Character, '.');
        case 'o': return key(KeyName::Character, '/');
        case 'X': return key(KeyName::Character, '=');
        default:
            if (final_byte >= 'p' && final_byte <= 'y')
                return key(KeyName::Character, static_cast<std::uint8_t>('0' + (final_byte - 'p')));
            {
                const Base base = letter_key(final_byte, fn);
                return apply_mods(base, fn, mods_from_param(mod));
            }
    }
}

const KeyPress* find_sequence(const KeyDecoder& d, const std::string& bytes) {
    for (const KeySequence& s : d.sequences)
        if (s.bytes == bytes) return &s.key;
    return nullptr;
}

bool is_prefix_of_sequence(const KeyDecoder& d, const std::string& bytes) {
    for (const KeySequence& s : d.sequences)
        if (s.bytes.size() > bytes.size() && s.bytes.compare(0, bytes.size(), bytes) == 0) return true;
    return false;
}

// A byte that cannot continue a sequence ends it: the sequence is dropped
// and the byte starts the next key.
KeyPress abandon(KeyDecoder& d, int b) {
    if (b >= 0) d.pending = b;
    return kDrop;
}

constexpr std::size_t kMaxSequence = 64;

KeyPress decode_csi(KeyDecoder& d, ByteReader read, void* context) {
    std::string seq = "\x1B[";
    int b = next_byte(d, read, context, d.esc_delay_ms);
    if (b == '[') {
        // The Linux console's F1..F5: CSI [ A .. CSI [ E.
        seq.push_back('[');
        b = next_byte(d, read, context, d.esc_delay_ms);
        if (b < 0x20 || b > 0x7E) return abandon(d, b);
        seq.push_back(static_cast<char>(b));
        if (const KeyPress* k = find_sequence(d, seq)) return *k;
        if (b >= 'A' && b <= 'E') return key(KeyName::Function, static_cast<std::uint8_t>(b - 'A' + 1));
        return kDrop;
    }
    std::string params;
    std::string intermediates;
    while (true) {
        if (b < 0) return kDrop;
        if (b >= 0x30 && b <= 0x3F && intermediates.empty()) {
            if (params.size() < kMaxSequence) params.push_back(static_cast<char>(b));
        } else if (b == '$' && !params.empty() && intermediates.empty()) {
            // rxvt ends its Shift forms on '$', an intermediate byte in the
            // standard grammar; no key sends a longer sequence with it.
            seq.push_back('$');
            if (const KeyPress* k = find_sequence(d, seq)) return *k;
            return map_csi(params, "", '$');
        } else if (b >= 0x20 && b <= 0x2F) {
            if (intermediates.size() < kMaxSequence) intermediates.push_back(static_cast<char>(b));
        } else if (b >= 0x40 && b <= 0x7E) {
            seq.push_back(static_cast<char>(b));
            break;
        } else {
            return abandon(d, b);
        }
        // An over-long sequence is still read to its end, just not kept.
        if (seq.size() < kMaxSequence) seq.push_back(static_cast<char>(b));
        b = next_byte(d, read, context, d.esc_delay_ms);
    }
    if (seq.size() >= kMaxSequence) return kDrop;
    if (b == 'M' && params.empty() && intermediates.empty()) {
        // An X10 mouse report: CSI M and three bytes of button, column
        // and row, which may be anything.
        for (int i = 0; i < 3; ++i)
            if (next_byte(d, read, context, d.esc_delay_ms) < 0) break;
        return kDrop;
    }
    if (const KeyPress* k = find_sequence(d, seq)) return *k;
    return map_csi(params, intermediates, b);
}

KeyPress decode_ss3(KeyDecoder& d, ByteReader read, void* context) {
    std::string seq = "\x1BO";
    std::string params;
    while (true) {
        const int b = next_byte(d, read, context, d.esc_delay_ms);
        if (b == kReadTimeout && params.empty()) return kBell;  // Alt-O
        if (b < 0) return kDrop;
        if (b >= 0x30 && b <= 0x3F) {
            if (seq.size() < kMaxSequence) {
                params.push_back(static_cast<char>(b));
                seq.push_back(static_cast<char>(b));
            }
            continue;
        }
        if (b < 0x40 || b > 0x7E) return abandon(d, b);
        if (seq.size() >= kMaxSequence) return kDrop;
        seq.push_back(static_cast<char>(b));
        if (const KeyPress* k = find_sequence(d, seq)) return *k;
        return map_ss3(params, b);
    }
}

// A control string the terminal sends as a reply or report (OSC: colours,
// titles; DCS: status strings; APC, PM, SOS), from the byte after its
// introducer to its end: ST (ESC \) or BEL.  Nothing in it is typed.  The
// bytes of one reply arrive together; a pause ends the string as well, so
// that a lone Alt-P or Alt-] costs at most that pause.
KeyPress skip_control_string(KeyDecoder& d, ByteReader read, void* context) {
    constexpr std::size_t kLongest = 1 << 16;
    const int wait = d.esc_delay_ms < 100 ? 100 : d.esc_delay_ms;
    for (std::size_t n = 0; n < kLongest; ++n) {
        const int b = next_byte(d, read, context, wait);
        if (b < 0 || b == 0x07) return kDrop;
        if (b == 0x1B) {
            const int c = next_byte(d, read, context, wait);
            if (c >= 0 && c != '\\') d.pending = c;
            return kDrop;
        }
    }
    return kDrop;
}

bool alt_bell_key(int b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '=';
}

KeyPress decode_escape(KeyDecoder& d, ByteReader read, void* context) {
    const int b = next_byte(d, read, context, d.esc_delay_ms);
    if (b < 0) return key(KeyName::Character, 27);  // a lone Esc
    if (b == 0x1B) {
        // Esc pressed twice in quick succession: each is a key.
        d.pending = b;
        return key(KeyName::Character, 27);
    }
    if (b == '[') return decode_csi(d, read, context);
    if (b == 'O') return decode_ss3(d, read, context);
    const bool named = is_prefix_of_sequence(d, std::string{'\x1B', static_cast<char>(b)});
    if (!named && (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X')) {
        // Alt with that key, unless more follows at once.
        const int c = next_byte(d, read, context, d.esc_delay_ms);
        if (c == kReadTimeout) return b == ']' ? kDrop : kBell;
        if (c < 0) return kDrop;
        if (c == 0x07) return kDrop;  // an empty string
        if (c == 0x1B) {
            d.pending = c;
            return kDrop;
        }
        return skip_control_string(d, read, context);
    }
    // Some other sequence the terminal description names.
    std::string seq = "\x1B";
    seq.push_back(static_cast<char>(b));
    while (is_prefix_of_sequence(d, seq)) {
        if (const KeyPress* k = find_sequence(d, seq)) return *k;
        const int c = next_byte(d, read, context, d.esc_delay_ms);
        if (c < 0) return kDrop;
        seq.push_back(static_cast<char>(c));
    }
    if (const KeyPress* k = find_sequence(d, seq)) return *k;
    if (seq.size() > 2) return kDrop;
    // Alt held with a key: the PC sounds the bell for the letters, digits,
    // '-' and '=', and knows nothing of the rest.
    return alt_bell_key(b) ? kBell : kDrop;
}

KeyPress decode_utf8(KeyDecoder& d, ByteReader read, void* context, int lead) {
    int extra = 0;
    char32_t ch = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        ch = static_cast<char32_t>(lead & 0x1F);
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        ch = static_cast<char32_t>(lead & 0x0F);
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        ch = static_cast<char32_t>(lead & 0x07);
        least = 0x10000;
    } else {
        return kBell;
    }
    for (int i = 0; i < extra; ++i) {
        const int b = next_byte(d, read, context, d.esc_delay_ms);
        if (b < 0) return kBell;
        if ((b & 0xC0) != 0x80) {
            d.pending = b;  // the start of the next key
            return kBell;
        }
        ch = (ch << 6) | static_cast<char32_t>(b & 0x3F);
    }
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kBell;
    const int code = unicode_to_cp437_upper(ch);
    if (code < 0) return kBell;
    return key(KeyName::Character, static_cast<std::uint8_t>(code));
}

}  // namespace

int esc_delay_from_env(const char* value) {
    if (value == nullptr || *value == '\0') return kDefaultEscDelayMs;
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 1 || ms > 10000) return kDefaultEscDelayMs;
    return static_cast<int>(ms);
}

KeyPress decode_key(KeyDecoder& d, ByteReader read, void* context) {
    const int b = next_byte(d, read, context, -1);
    if (b == kReadEnd) return key(KeyName::EndOfInput);
    if (b < 0) return kDrop;
    if (b == 0x1B) return decode_escape(d, read, context);
    if (b == 0) return kBell;  // Ctrl-Space, Ctrl-2
    if (b == d.backspace_byte || b == d.erase_byte) return key(KeyName::Character, 8);
    if (b < 0x80) return key(KeyName::Character, static_cast<std::uint8_t>(b));
    if (d.utf8) return decode_utf8(d, read, context, b);
    // In other locales the upper half means nothing we can trust.
    return kBell;
}

const std::vector<KeyCapability>& key_capabilities() {
    static const std::vector<KeyCapability> table = [] {
        std::vector<KeyCapability> t = {
            {"khome", key(KeyName::Home)},       {"kend", key(KeyName::End)},
            {"kcub1", key(KeyName::Left)},       {"kcuf1", key(KeyName::Right)},
            {"kcuu1", key(KeyName::Up)},         {"kcud1", key(KeyName::Down)},
            {"kich1", key(KeyName::Insert)},     {"kdch1", key(KeyName::Delete)},
            {"kpp", kBell},                      {"knp", kBell},
            {"kcbt", kBell},                     {"kent", key(KeyName::Character, 13)},
            {"kLFT5", key(KeyName::CtrlLeft)},   {"kRIT5", key(KeyName::CtrlRight)},
            {"kHOM5", key(KeyName::CtrlHome)},   {"kEND5", key(KeyName::CtrlEnd)},
            {"kNXT5", key(KeyName::CtrlPgDn)},   {"kPRV5", kBell},
        };
        static const char* const fkeys[] = {"kf1", "kf2", "kf3", "kf4", "kf5", "kf6",
                                            "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
        for (int i = 0; i < 12; ++i) t.push_back({fkeys[i], key(KeyName::Function, static_cast<std::uint8_t>(i + 1))});
        // F13 and up are the function keys with Shift, Ctrl or Alt.
        static const char* const shifted[] = {
            "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22", "kf23", "kf24",
            "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34", "kf35", "kf36",
            "kf37", "kf38", "kf39", "kf40", "kf41", "kf42", "kf43", "kf44", "kf45", "kf46", "kf47", "kf48"};
        for (const char* name : shifted) t.push_back({name, kBell});
        return t;
    }();
    return table;
}

}  // namespace velq::platform::posix
