// The key decoder: terminal bytes in, PC keys out (see KeyDecoder.h for the
// rules and their order). Pure: no terminal, no clock of its own.
#include "platform/KeyDecoder.h"

#include <algorithm>

namespace quire {

namespace {

constexpr char kEsc = '\x1b';
// Longest CSI or SS3 sequence taken as one; anything longer is garbage.
constexpr std::size_t kMaxSequence = 64;

constexpr PcKey ext(std::uint8_t scan) { return PcKey{scan, true}; }
constexpr PcKey chr(std::uint8_t code) { return PcKey{code, false}; }

TerminalKey keyOf(PcKey key) { return TerminalKey{TerminalKey::Kind::Key, key}; }

// A key of the PC's enhanced keyboard and the scan codes it gives with
// Shift, Ctrl and Alt (0: the PC keyboard has no code for that).
struct ModifiedKey {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr ModifiedKey kUp{0x48, 0x48, 0x8D, 0x98};
constexpr ModifiedKey kDown{0x50, 0x50, 0x91, 0xA0};
constexpr ModifiedKey kLeft{0x4B, 0x4B, 0x73, 0x9B};
constexpr ModifiedKey kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr ModifiedKey kHome{0x47, 0x47, 0x77, 0x97};
constexpr ModifiedKey kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr ModifiedKey kPgUp{0x49, 0x49, 0x84, 0x99};
constexpr ModifiedKey kPgDn{0x51, 0x51, 0x76, 0xA1};
constexpr ModifiedKey kIns{0x52, 0x52, 0x92, 0xA2};
constexpr ModifiedKey kDel{0x53, 0x53, 0x93, 0xA3};
constexpr ModifiedKey kCentre{0x4C, 0, 0x8F, 0};  // keypad 5 without NumLock

// F1..F12.
constexpr ModifiedKey functionKey(int n) {
    if (n <= 10) {
        const auto i = static_cast<std::uint8_t>(n);
        return {static_cast<std::uint8_t>(0x3A + i), static_cast<std::uint8_t>(0x53 + i),
                static_cast<std::uint8_t>(0x5D + i), static_cast<std::uint8_t>(0x67 + i)};
    }
    const auto i = static_cast<std::uint8_t>(n - 11);
    return {static_cast<std::uint8_t>(0x85 + i), static_cast<std::uint8_t>(0x87 + i),
            static_cast<std::uint8_t>(0x89 + i), static_cast<std::uint8_t>(0x8B + i)};
}

// The modifier parameter of the xterm forms is 1 + Shift 1, Alt 2, Ctrl 4
// (+ Meta 8); 0 or absent means none. As on the PC, Alt goes before Ctrl and
// Ctrl before Shift; Meta has no PC counterpart.
std::optional<TerminalKey> modified(const ModifiedKey& key, int modifier) {
    if (modifier <= 0) modifier = 1;
    const int bits = modifier - 1;
    if ((bits & ~7) != 0) return std::nullopt;
    std::uint8_t scan = key.plain;
    if (bits & 2) {
        scan = key.alt;
    } else if (bits & 4) {
        scan = key.ctrl;
    } else if (bits & 1) {
        scan = key.shift;
    }
    if (scan == 0) return std::nullopt;
    return keyOf(ext(scan));
}

// The application keypad's SS3 finals and the characters of the keys.
std::optional<std::uint8_t> keypadCharacter(char final) {
    if (final >= 'p' && final <= 'y') return static_cast<std::uint8_t>('0' + (final - 'p'));
    switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'M': return 13;
    default: return std::nullopt;
    }
}

// Final letters of the cursor keys and F1..F4 in the CSI and SS3 forms.
const ModifiedKey* letterKey(char final) {
    static constexpr ModifiedKey kF1 = functionKey(1), kF2 = functionKey(2), kF3 = functionKey(3),
                                 kF4 = functionKey(4);
    switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'E': return &kCentre;
    case 'P': return &kF1;
    case 'Q': return &kF2;
    case 'R': return &kF3;
    case 'S': return &kF4;
    default: return nullptr;
    }
}

// The first parameter of the "CSI n ~" forms (VT220 and xterm; 7 and 8 are
// Home and End as rxvt sends them).
std::optional<ModifiedKey> tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 23: return functionKey(11);
    case 24: return functionKey(12);
    default: break;
    }
    if (n >= 11 && n <= 15) return functionKey(n - 10);
    if (n >= 17 && n <= 21) return functionKey(n - 11);
    return std::nullopt;
}

// Numeric parameters separated by ';' (-1 where one is left empty); nothing
// when they hold anything else (sub-parameters, private bytes).
std::optional<std::vector<int>> numbers(std::string_view params) {
    std::vector<int> out;
    if (params.empty()) return out;
    int value = -1;
    for (const char c : params) {
        if (c == ';') {
            out.push_back(value);
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 99999);
        } else {
            return std::nullopt;
        }
    }
    out.push_back(value);
    return out;
}

int param(const std::vector<int>& n, std::size_t i) { return i < n.size() ? n[i] : -1; }

// Button byte of a mouse report: the wheel is buttons 4 and 5 (64 and 65,
// with 4/8/16 for Shift, Alt and Ctrl); motion, other buttons and releases
// give nothing.
std::optional<TerminalKey> wheel(int button) {
    if (button < 0 || (button & 32) != 0 || (button & 64) == 0 || (button & 128) != 0) return std::nullopt;
    switch (button & 3) {
    case 0: return TerminalKey{TerminalKey::Kind::WheelUp, {}};
    case 1: return TerminalKey{TerminalKey::Kind::WheelDown, {}};
    default: return std::nullopt;
    }
}

std::optional<TerminalKey> character(char32_t ch) {
    const DecodedKey d = decodeCharacter(ch);
    switch (d.action) {
    case KeyAction::Key:
    case KeyAction::Escape: return keyOf(d.key);
    case KeyAction::Break: return TerminalKey{TerminalKey::Kind::Break, {}};
    case KeyAction::Suspend: return TerminalKey{TerminalKey::Kind::Suspend, {}};
    case KeyAction::Ignore: break;
    }
    return std::nullopt;
}

// One step of decoding at the start of the bytes: how many bytes make the
// next item and what it gives, or that it is not complete yet.
struct Step {
    bool complete = true;
    std::size_t length = 0;
    std::optional<TerminalKey> key;
    KeyDecoder::Dropping dropRest = KeyDecoder::Dropping::No;  // the rest of an over-long sequence
};

Step needMore() { return Step{false, 0, std::nullopt}; }
Step done(std::size_t length, std::optional<TerminalKey> key = std::nullopt) { return Step{true, length, key}; }
Step tooLong(std::size_t length, KeyDecoder::Dropping rest) { return Step{true, length, std::nullopt, rest}; }

struct Utf8 {
    enum { Ok, Invalid, Short } state = Invalid;
    std::size_t length = 1;
    char32_t ch = 0;
};

Utf8 readUtf8(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {Utf8::Ok, 1, b0};
    std::size_t n = 0;
    char32_t ch = 0, least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, ch = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, ch = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, ch = b0 & 0x07, least = 0x10000;
    } else {
        return {Utf8::Invalid, 1, 0};
    }
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= s.size()) return {Utf8::Short, 0, 0};
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return {Utf8::Invalid, i, 0};  // the stray byte is read again
        ch = (ch << 6) | (b & 0x3F);
    }
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {Utf8::Invalid, n, 0};
    return {Utf8::Ok, n, ch};
}

std::optional<TerminalKey> interpretCsi(std::string_view params, char final) {
    if (!params.empty() && params[0] >= 0x3C) {
        // A private parameter string: only the SGR mouse report means anything here.
        if (params[0] != '<' || final != 'M') return std::nullopt;
        const auto n = numbers(params.substr(1));
        if (!n || n->size() != 3) return std::nullopt;
        return wheel((*n)[0]);
    }
    const auto n = numbers(params);
    if (!n || n->size() > 2) return std::nullopt;
    if (final == '~') {
        const auto key = tildeKey(param(*n, 0));
        if (!key) return std::nullopt;
        return modified(*key, param(*n, 1));
    }
    if (final == 'Z') {
        const int modifier = param(*n, 1);
        if (n->empty() || (param(*n, 0) == 1 && (modifier == 2 || modifier <= 1))) return keyOf(ext(0x0F));
        return std::nullopt;
    }
    if (const ModifiedKey* key = letterKey(final)) {
        const int first = param(*n, 0);
        if (first != -1 && first != 1) return std::nullopt;
        return modified(*key, param(*n, 1));
    }
    return std::nullopt;
}

std::optional<TerminalKey> interpretSs3(std::string_view params, char final) {
    const auto n = numbers(params);
    if (!n || n->size() > 2) return std::nullopt;
    if (n->empty()) {
        if (const auto c = keypadCharacter(final)) return keyOf(chr(*c));
    }
    const ModifiedKey* key = letterKey(final);
    if (key == nullptr) return std::nullopt;
    // Older terminals put the modifier as the only parameter (ESC O 2 P).
    if (n->size() == 1) return modified(*key, param(*n, 0));
    if (n->size() == 2 && param(*n, 0) != 1) return std::nullopt;
    return modified(*key, param(*n, 1));
}

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// s begins with ESC '['.
Step decodeCsi(std::string_view s) {
    std::size_t i = 2;
    while (i < s.size() && isParameterByte(s[i])) ++i;
    const std::string_view params = s.substr(2, i - 2);
    const std::size_t intermediates = i;
    while (i < s.size() && isIntermediateByte(s[i])) ++i;
    const bool hasIntermediates = i > intermediates;
    if (i >= s.size()) {
        if (i <= kMaxSequence) return needMore();
        return tooLong(i, hasIntermediates ? KeyDecoder::Dropping::CsiIntermediates : KeyDecoder::Dropping::CsiParameters);
    }
    const char final = s[i];
    // A byte that cannot continue the sequence ends it, unread, and the
    // sequence so far is dropped.
    if (!isFinalByte(final)) return done(i);
    const std::size_t length = i + 1;
    if (length > kMaxSequence || hasIntermediates) return done(length);
    if (params.empty() && final == 'M') {
        // The three-byte mouse report: button, column and row, each + 32.
        if (s.size() < length + 3) return needMore();
        return done(length + 3, wheel(static_cast<unsigned char>(s[length]) - 32));
    }
    if (params.empty() && final == '[') {
        // The linux console's F1..F5: ESC [ [ A..E.
        if (s.size() < length + 1) return needMore();
        const char key = s[length];
        if (!isFinalByte(key)) return done(length);
        if (key >= 'A' && key <= 'E') return done(length + 1, keyOf(ext(functionKey(key - 'A' + 1).plain)));
        return done(length + 1);
    }
    return done(length, interpretCsi(params, final));
}

// s begins with ESC 'O'.
Step decodeSs3(std::string_view s) {
    std::size_t i = 2;
    while (i < s.size() && isParameterByte(s[i])) ++i;
    if (i >= s.size()) return i > kMaxSequence ? tooLong(i, KeyDecoder::Dropping::Ss3Parameters) : needMore();
    const char final = s[i];
    if (!isFinalByte(final)) return done(i);
    if (i + 1 > kMaxSequence) return done(i + 1);
    return done(i + 1, interpretSs3(s.substr(2, i - 2), final));
}

// The longest key string of the table that begins `s`, and whether `s` is
// the beginning of a longer one.
struct TableMatch {
    const KeyDecoder::Sequence* full = nullptr;
    bool prefixOfLonger = false;
};

TableMatch matchTable(const KeyDecoder& d, std::string_view s) {
    TableMatch m;
    for (const KeyDecoder::Sequence& seq : d.sequences) {
        const std::string_view bytes = seq.bytes;
        if (bytes.size() > s.size()) {
            if (bytes.substr(0, s.size()) == s) m.prefixOfLonger = true;
        } else if (s.substr(0, bytes.size()) == bytes) {
            if (m.full == nullptr || bytes.size() > m.full->bytes.size()) m.full = &seq;
        }
    }
    return m;
}

// s begins with ESC.
Step decodeEscape(const KeyDecoder& d, std::string_view s) {
    if (s.size() == 1) return needMore();
    if (s[1] == 'O' && s.size() >= 3) {
        if (const auto c = keypadCharacter(s[2])) return done(3, keyOf(chr(*c)));
    }
    const TableMatch m = matchTable(d, s);
    if (m.prefixOfLonger) return needMore();
    if (m.full != nullptr) return done(m.full->bytes.size(), keyOf(m.full->key));

    const auto next = static_cast<unsigned char>(s[1]);
    switch (next) {
    case '[': return decodeCsi(s);
    case 'O': return decodeSs3(s);
    case '\r': return done(2, keyOf(ext(0x1C)));  // Alt+Enter
    case '\b':
    case 0x7F: return done(2, keyOf(ext(0x0E)));  // Alt+Backspace
    case '\t': return done(2, keyOf(ext(0xA5)));  // Alt+Tab
    default: break;
    }
    // ESC before another ESC or a control character is Esc on its own; the
    // next byte is read again (so Ctrl+C right after Esc still breaks).
    if (next < 0x20) return done(1, keyOf(chr(27)));
    if (next < 0x80) {
        const auto alt = altKey(next);
        return done(2, alt ? std::optional<TerminalKey>(keyOf(*alt)) : std::nullopt);
    }
    // Alt with a character beyond ASCII: no PC key.
    const Utf8 u = readUtf8(s.substr(1));
    if (u.state == Utf8::Short) return needMore();
    return done(1 + u.length);
}

Step decodeOne(const KeyDecoder& d, std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return decodeEscape(d, s);
    if (b < 0x80) return done(1, character(b));
    const Utf8 u = readUtf8(s);
    if (u.state == Utf8::Short) return needMore();
    if (u.state == Utf8::Invalid) return done(u.length);
    return done(u.length, character(u.ch));
}

// The pending bytes waited the delay out: a lone ESC is Esc, ESC and one
// character is Alt with it (ESC [ and ESC O included), a key string that is
// also the start of a longer one is that key; anything else is a sequence
// cut short and is dropped.
void settle(KeyDecoder& d, std::vector<TerminalKey>& out) {
    const std::string_view s = d.pending;
    if (s == "\x1b") {
        out.push_back(keyOf(chr(27)));
    } else if (s.size() == 2 && s[0] == kEsc) {
        if (const auto alt = altKey(static_cast<unsigned char>(s[1]))) out.push_back(keyOf(*alt));
    } else if (!s.empty() && s[0] == kEsc) {
        const TableMatch m = matchTable(d, s);
        if (m.full != nullptr) {
            out.push_back(keyOf(m.full->key));
            const std::string rest(s.substr(m.full->bytes.size()));
            d.pending.clear();
            decodeInput(d, rest, d.lastByteMs, out);
            return;
        }
    }
    d.pending.clear();
}

}  // namespace

KeyDecoder makeKeyDecoder(std::span<const TerminfoKey> terminfo) {
    KeyDecoder d;
    auto add = [&](std::string_view bytes, PcKey key) {
        if (bytes.size() < 2 || bytes[0] != kEsc) return;
        for (const KeyDecoder::Sequence& s : d.sequences) {
            if (s.bytes == bytes) return;  // the first (the terminfo entry's) wins
        }
        d.sequences.push_back({std::string(bytes), key});
    };
    for (const TerminfoKey& k : terminfo) {
        if (const KeyBinding* b = findKeyBinding(k.capability)) add(k.sequence, b->key);
    }
    for (const KeyBinding& b : keyBindings()) {
        for (const char* s : b.sequences) {
            if (s == nullptr) break;
            add(s, b.key);
        }
    }
    return d;
}

namespace {

// How far the rest of an over-long sequence reaches into `s` (its final
// byte included) and whether it ends there; a byte that cannot continue it
// ends it unread, as in decodeCsi and decodeSs3.
std::size_t dropRest(KeyDecoder& d, std::string_view s) {
    using Dropping = KeyDecoder::Dropping;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isParameterByte(c) && d.dropping != Dropping::CsiIntermediates) continue;
        if (isIntermediateByte(c) && d.dropping != Dropping::Ss3Parameters) {
            d.dropping = Dropping::CsiIntermediates;
            continue;
        }
        d.dropping = Dropping::No;
        return isFinalByte(c) ? i + 1 : i;
    }
    return i;
}

}  // namespace

void decodeInput(KeyDecoder& d, std::string_view bytes, std::int64_t nowMs, std::vector<TerminalKey>& out) {
    if (nowMs - d.lastByteMs >= kEscapeDelayMs) {
        if (!d.pending.empty()) settle(d, out);
        d.dropping = KeyDecoder::Dropping::No;
    }
    if (bytes.empty()) return;
    d.pending.append(bytes);
    d.lastByteMs = nowMs;
    std::size_t pos = 0;
    while (pos < d.pending.size()) {
        if (d.dropping != KeyDecoder::Dropping::No) {
            pos += dropRest(d, std::string_view(d.pending).substr(pos));
            continue;
        }
        const Step step = decodeOne(d, std::string_view(d.pending).substr(pos));
        d.dropping = step.dropRest;
        if (!step.complete) break;
        if (step.key) out.push_back(*step.key);
        pos += step.length;
    }
    d.pending.erase(0, pos);
}

std::optional<std::int64_t> decodeDeadline(const KeyDecoder& d) {
    if (d.pending.empty()) return std::nullopt;
    return d.lastByteMs + kEscapeDelayMs;
}

}  // namespace quire
