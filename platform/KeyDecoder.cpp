// The key decoder: terminal bytes in, PC keys out (see KeyDecoder.h for the
// rules and their order). Pure: no terminal, no clock of its own.
#include "platform/KeyDecoder.h"

#include <algorithm>

#include "pc/Utf8.h"

namespace quire {

namespace {

constexpr char kEscByte = '\x1b';
// Longest CSI or SS3 sequence taken as one; anything longer is garbage.
constexpr std::size_t kMaxSequence = 64;

TerminalKey keyOf(PcKey key) { return TerminalKey{TerminalKey::Kind::Key, key}; }

// The modifier parameter of the xterm forms is 1 + Shift 1, Alt 2, Ctrl 4
// (+ Meta 8); 0 or absent means none. Meta has no PC counterpart.
std::optional<TerminalKey> modifiedKey(const ScanKey& key, int modifier) {
    if (modifier <= 0) modifier = 1;
    const int bits = modifier - 1;
    if ((bits & ~7) != 0) return std::nullopt;
    const auto pc = modified(key, {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0});
    if (!pc) return std::nullopt;
    return keyOf(*pc);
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
const ScanKey* letterKey(char final) {
    switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'E': return &kCentre;
    case 'P': return &functionKey(1);
    case 'Q': return &functionKey(2);
    case 'R': return &functionKey(3);
    case 'S': return &functionKey(4);
    default: return nullptr;
    }
}

// The first parameter of the "CSI n ~" forms (VT220 and xterm; 7 and 8 are
// Home and End as rxvt sends them).
const ScanKey* tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return &kHome;
    case 2: return &kIns;
    case 3: return &kDel;
    case 4:
    case 8: return &kEnd;
    case 5: return &kPgUp;
    case 6: return &kPgDn;
    case 23: return &functionKey(11);
    case 24: return &functionKey(12);
    default: break;
    }
    if (n >= 11 && n <= 15) return &functionKey(n - 10);
    if (n >= 17 && n <= 21) return &functionKey(n - 11);
    return nullptr;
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
        const ScanKey* key = tildeKey(param(*n, 0));
        if (key == nullptr) return std::nullopt;
        return modifiedKey(*key, param(*n, 1));
    }
    if (final == 'Z') {
        const int modifier = param(*n, 1);
        if (n->empty() || (param(*n, 0) == 1 && (modifier == 2 || modifier <= 1))) return keyOf(kShiftTab);
        return std::nullopt;
    }
    if (const ScanKey* key = letterKey(final)) {
        const int first = param(*n, 0);
        if (first != -1 && first != 1) return std::nullopt;
        return modifiedKey(*key, param(*n, 1));
    }
    return std::nullopt;
}

std::optional<TerminalKey> interpretSs3(std::string_view params, char final) {
    const auto n = numbers(params);
    if (!n || n->size() > 2) return std::nullopt;
    if (n->empty()) {
        if (const auto c = keypadCharacter(final)) return keyOf(ordinary(*c));
    }
    const ScanKey* key = letterKey(final);
    if (key == nullptr) return std::nullopt;
    // Older terminals put the modifier as the only parameter (ESC O 2 P).
    if (n->size() == 1) return modifiedKey(*key, param(*n, 0));
    if (n->size() == 2 && param(*n, 0) != 1) return std::nullopt;
    return modifiedKey(*key, param(*n, 1));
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
        if (key >= 'A' && key <= 'E') return done(length + 1, keyOf(functionKey(key - 'A' + 1)));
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

// s begins with ESC and is no key string of the table (at least two bytes):
// the ECMA-48 grammar and the Alt keys.
Step decodeEscapeGrammar(std::string_view s) {
    const auto next = static_cast<unsigned char>(s[1]);
    switch (next) {
    case '[': return decodeCsi(s);
    case 'O': return decodeSs3(s);
    case '\r': return done(2, keyOf(kAltEnter));
    case '\b':
    case 0x7F: return done(2, keyOf(kAltBackspace));
    case '\t': return done(2, keyOf(kAltTab));
    default: break;
    }
    // ESC before another ESC or a control character is Esc on its own; the
    // next byte is read again (so Ctrl+C right after Esc still breaks).
    if (next < 0x20) return done(1, keyOf(ordinary(kEsc)));
    if (next < 0x80) {
        const auto alt = altKey(next);
        return done(2, alt ? std::optional<TerminalKey>(keyOf(*alt)) : std::nullopt);
    }
    // Alt with a character beyond ASCII: no PC key.
    const Utf8Char u = decodeUtf8(s, 1);
    if (u.status == Utf8Status::Incomplete) return needMore();
    return done(1 + static_cast<std::size_t>(u.length));
}

// s begins with ESC.
Step decodeEscape(const KeyDecoder& d, std::string_view s) {
    if (s.size() == 1) return needMore();
    if (s[1] == 'O' && s.size() >= 3) {
        if (const auto c = keypadCharacter(s[2])) return done(3, keyOf(ordinary(*c)));
    }
    const TableMatch m = matchTable(d, s);
    if (m.prefixOfLonger) return needMore();
    if (m.full != nullptr) return done(m.full->bytes.size(), keyOf(m.full->key));
    return decodeEscapeGrammar(s);
}

Step decodeOne(const KeyDecoder& d, std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return decodeEscape(d, s);
    if (b < 0x80) return done(1, character(b));
    const Utf8Char u = decodeUtf8(s);
    if (u.status == Utf8Status::Incomplete) return needMore();
    const auto length = static_cast<std::size_t>(u.length);
    if (u.status == Utf8Status::Invalid) return done(length);
    return done(length, character(u.value));
}

// The pending bytes waited the delay out: a lone ESC is Esc, ESC and one
// character is Alt with it (ESC [ and ESC O included), a key (a key string or
// a form of the grammar) that is also the start of a longer key string is
// that key; anything else is a sequence cut short and is dropped.
void settle(KeyDecoder& d, std::vector<TerminalKey>& out) {
    const std::string_view s = d.pending;
    if (s == "\x1b") {
        out.push_back(keyOf(ordinary(kEsc)));
    } else if (s.size() == 2 && s[0] == kEscByte) {
        if (const auto alt = altKey(static_cast<unsigned char>(s[1]))) out.push_back(keyOf(*alt));
    } else if (!s.empty() && s[0] == kEscByte) {
        // A key string of the table, or a form the grammar reads, that waited
        // because a longer key string of the terminal begins with it.
        const TableMatch m = matchTable(d, s);
        const Step step = m.full != nullptr ? done(m.full->bytes.size(), keyOf(m.full->key)) : decodeEscapeGrammar(s);
        if (step.complete && step.key) {
            out.push_back(*step.key);
            const std::string rest(s.substr(step.length));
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
        if (bytes.size() < 2 || bytes[0] != kEscByte) return;
        for (const KeyDecoder::Sequence& s : d.sequences) {
            if (s.bytes == bytes) return;  // the first (the terminfo entry's) wins
        }
        d.sequences.push_back({std::string(bytes), key});
    };
    for (const TerminfoKey& k : terminfo) {
        if (const KeyBinding* b = findKeyBinding(k.capability)) add(k.sequence, b->key);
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
