// Tests of the key decoder as tables: the key strings of real terminfo
// entries, the application keypad, the xterm forms of modified keys under
// every terminal, unknown and cut-short sequences, the Esc delay and UTF-8.
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/TerminfoKeys.h"

namespace quire {
namespace {

const char* const kTerminals[] = {"xterm-256color", "tmux-256color", "screen", "screen-256color", "linux", "vt100"};

using Keys = std::vector<TerminalKey>;

TerminalKey key(std::uint8_t code) { return TerminalKey{TerminalKey::Kind::Key, PcKey{code, false}}; }
TerminalKey scan(std::uint8_t code) { return TerminalKey{TerminalKey::Kind::Key, PcKey{code, true}}; }
TerminalKey keyOf(PcKey k) { return TerminalKey{TerminalKey::Kind::Key, k}; }
const TerminalKey kWheelUp{TerminalKey::Kind::WheelUp, {}};
const TerminalKey kWheelDown{TerminalKey::Kind::WheelDown, {}};
const TerminalKey kBreak{TerminalKey::Kind::Break, {}};
const TerminalKey kSuspend{TerminalKey::Kind::Suspend, {}};

// All of `bytes` read at once, then the delay let pass.
Keys decodeAll(KeyDecoder& d, std::string_view bytes) {
    Keys out;
    decodeInput(d, bytes, 1000, out);
    decodeInput(d, {}, 1000 + kEscapeDelayMs, out);
    return out;
}

std::string shown(std::string_view bytes) {
    std::string s;
    for (const unsigned char b : bytes) {
        if (b == 0x1B) {
            s += "\\E";
        } else if (b < 0x20 || b >= 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            s += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        } else {
            s += static_cast<char>(b);
        }
    }
    return s;
}

TerminfoKeys loadOrSkip(const char* term) {
    const auto keys = terminfoKeysFor(term);
    if (!keys) ADD_FAILURE() << "no terminfo entry for " << term;
    return keys.value_or(TerminfoKeys{});
}

std::optional<std::uint8_t> keypadCharacterOf(std::string_view seq) {
    if (seq.size() != 3 || seq[0] != '\x1b' || seq[1] != 'O') return std::nullopt;
    const std::string_view finals = "pqrstuvwxyjklmnoMX";
    const std::string_view chars = "0123456789*+,-./\r=";
    const std::size_t i = finals.find(seq[2]);
    if (i == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(chars[i]);
}

// The usual forms of the keys, as xterm and tmux send them, read as the keys
// of their capabilities where the terminal's entry leaves them free.
TEST(KeyDecoderUsualForms, TheKeysOfTheirCapabilities) {
    struct Case {
        const char* capability;
        const char* sequence;
    };
    const Case cases[] = {
        {"kcuu1", "\033OA"},     {"kcuu1", "\033[A"},     {"kcud1", "\033[B"},     {"kcub1", "\033[D"},
        {"kcuf1", "\033[C"},     {"kpp", "\033[5~"},      {"knp", "\033[6~"},      {"khome", "\033OH"},
        {"khome", "\033[1~"},    {"kend", "\033OF"},      {"kend", "\033[4~"},     {"kich1", "\033[2~"},
        {"kdch1", "\033[3~"},    {"kf1", "\033OP"},       {"kf10", "\033[21~"},    {"kcbt", "\033[Z"},
        {"kLFT5", "\033[1;5D"},  {"kRIT5", "\033[1;5C"},  {"kPRV5", "\033[5;5~"},  {"kNXT5", "\033[6;5~"},
        {"kf13", "\033[1;2P"},   {"kf15", "\033[1;2R"},   {"kf31", "\033[18;5~"},  {"kf34", "\033[21;5~"},
        {"kf49", "\033[1;3P"},   {"kf50", "\033[1;3Q"},   {"kf52", "\033[1;3S"},   {"kf54", "\033[17;3~"},
        {"kf56", "\033[19;3~"},  {"kf57", "\033[20;3~"},  {"kf58", "\033[21;3~"},
    };
    for (const Case& c : cases) {
        const KeyBinding* b = findKeyBinding(c.capability);
        ASSERT_NE(b, nullptr) << c.capability;
        KeyDecoder d = makeKeyDecoder({});
        EXPECT_EQ(decodeAll(d, c.sequence), Keys{keyOf(b->key)}) << c.capability << " " << shown(c.sequence);
    }
}

// A usual form that a longer key string of the terminal begins with waits
// for the rest; when the delay runs out first it is still its key, and the
// longer string is the terminal's key.
TEST(KeyDecoderUsualForms, APrefixOfALongerKeyStringIsItsKeyAfterTheDelay) {
    const std::vector<TerminfoKey> terminfo = {{"kf5", "\x1b[A\x1b[B"}, {"kf6", "\x1b[3~x"}};
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const Case cases[] = {
        {"\x1b[A", {keyOf(kUp)}},
        {"\x1b[A\x1b[", {keyOf(kUp), scan(0x1A)}},  // then Alt+[
        {"\x1b[A\x1b[B", {keyOf(functionKey(5))}},
        {"\x1b[3~", {keyOf(kDel)}},
        {"\x1b[3~x", {keyOf(functionKey(6))}},
    };
    for (const Case& c : cases) {
        KeyDecoder d = makeKeyDecoder(terminfo);
        Keys out;
        decodeInput(d, c.bytes, 0, out);
        decodeInput(d, {}, kEscapeDelayMs, out);
        decodeInput(d, {}, 2 * kEscapeDelayMs, out);  // what came after the key waits once more
        EXPECT_EQ(out, c.expected) << shown(c.bytes);
    }
}

// Every key string each terminal family's entry names for a key of the key
// table decodes, read on its own, as that one key. Where an entry gives a
// keypad key's application sequence to another key (vt100's kf5 is ESC O t,
// keypad 4; xterm's ka1 is ESC O w, keypad 7), the keypad's character wins.
TEST(KeyDecoderTerminfo, EveryKeyOfEachTerminalFamily) {
    for (const char* term : kTerminals) {
        const TerminfoKeys info = loadOrSkip(term);
        ASSERT_GE(info.keys.size(), 10u) << term;
        KeyDecoder d = makeKeyDecoder(info.keys);
        bool sawUp = false;
        for (const TerminfoKey& k : info.keys) {
            const KeyBinding* binding = findKeyBinding(k.capability);
            ASSERT_NE(binding, nullptr) << k.capability;
            sawUp = sawUp || k.capability == "kcuu1";
            TerminalKey expected{TerminalKey::Kind::Key, binding->key};
            if (const auto c = keypadCharacterOf(k.sequence)) expected = key(*c);
            EXPECT_EQ(decodeAll(d, k.sequence), Keys{expected}) << term << " " << k.capability << " " << shown(k.sequence);
        }
        EXPECT_TRUE(sawUp) << term;
    }
}

// The keys the families disagree on, by name.
TEST(KeyDecoderTerminfo, KeysOnlyTheEntryNames) {
    struct Case {
        const char* term;
        std::string bytes;
        TerminalKey expected;
    };
    const Case cases[] = {
        {"linux", "\x1b[[A", scan(0x3B)},          {"linux", "\x1b[[E", scan(0x3F)},
        {"linux", "\x1b[25~", scan(0x54)},         {"linux", "\x1b[28~", scan(0x56)},   // Shift+F1, Shift+F3
        {"linux", "\x1b\t", scan(0x0F)},           {"linux", "\x1b[G", scan(0x4C)},
        {"tmux-256color", "\x1b[1~", scan(0x47)},  {"tmux-256color", "\x1b[4~", scan(0x4F)},
        {"xterm-256color", "\x1bOH", scan(0x47)},  {"xterm-256color", "\x1bOF", scan(0x4F)},
        {"vt100", "\x1bOP", scan(0x3B)},           {"vt100", "\x1bOt", key('4')},
        {"vt100", "\x08", key(8)},
    };
    for (const Case& c : cases) {
        KeyDecoder d = makeKeyDecoder(loadOrSkip(c.term).keys);
        EXPECT_EQ(decodeAll(d, c.bytes), Keys{c.expected}) << c.term << " " << shown(c.bytes);
    }
    // Without the linux entry, ESC TAB is Alt+Tab and ESC [ 25 ~ nothing.
    KeyDecoder xterm = makeKeyDecoder(loadOrSkip("xterm-256color").keys);
    EXPECT_EQ(decodeAll(xterm, "\x1b\t"), Keys{scan(0xA5)});
    EXPECT_EQ(decodeAll(xterm, "\x1b[25~"), Keys{});
}

TEST(KeyDecoderKeypad, ApplicationModeGivesItsCharacters) {
    struct Case {
        std::string bytes;
        std::uint8_t ch;
    };
    const Case cases[] = {
        {"\x1bOp", '0'}, {"\x1bOq", '1'}, {"\x1bOr", '2'}, {"\x1bOs", '3'}, {"\x1bOt", '4'},
        {"\x1bOu", '5'}, {"\x1bOv", '6'}, {"\x1bOw", '7'}, {"\x1bOx", '8'}, {"\x1bOy", '9'},
        {"\x1bOk", '+'}, {"\x1bOm", '-'}, {"\x1bOj", '*'}, {"\x1bOo", '/'}, {"\x1bOn", '.'},
        {"\x1bOM", 13},
    };
    for (const char* term : kTerminals) {
        KeyDecoder d = makeKeyDecoder(loadOrSkip(term).keys);
        for (const Case& c : cases) EXPECT_EQ(decodeAll(d, c.bytes), Keys{key(c.ch)}) << term << " " << shown(c.bytes);
        // Several at once, as typed ahead.
        EXPECT_EQ(decodeAll(d, "\x1bOq\x1bOk\x1bOr"), (Keys{key('1'), key('+'), key('2')})) << term;
    }
}

TEST(KeyDecoderXtermForms, ModifiedKeysUnderEveryTerminal) {
    struct Case {
        std::string bytes;
        std::optional<std::uint8_t> scan;  // nothing: the PC has no code for it
    };
    const Case cases[] = {
        {"\x1b[1;2A", 0x48}, {"\x1b[1;2B", 0x50}, {"\x1b[1;2C", 0x4D}, {"\x1b[1;2D", 0x4B},
        {"\x1b[1;5A", 0x8D}, {"\x1b[1;5B", 0x91}, {"\x1b[1;5C", 0x74}, {"\x1b[1;5D", 0x73},
        {"\x1b[1;3A", 0x98}, {"\x1b[1;3B", 0xA0}, {"\x1b[1;3C", 0x9D}, {"\x1b[1;3D", 0x9B},
        {"\x1b[1;2H", 0x47}, {"\x1b[1;2F", 0x4F}, {"\x1b[1;5H", 0x77}, {"\x1b[1;5F", 0x75},
        {"\x1b[1;3H", 0x97}, {"\x1b[1;3F", 0x9F}, {"\x1b[5;2~", 0x49}, {"\x1b[6;2~", 0x51},
        {"\x1b[5;5~", 0x84}, {"\x1b[6;5~", 0x76}, {"\x1b[5;3~", 0x99}, {"\x1b[6;3~", 0xA1},
        {"\x1b[2;5~", 0x92}, {"\x1b[3;5~", 0x93}, {"\x1b[2;3~", 0xA2}, {"\x1b[3;3~", 0xA3},
        {"\x1b[3;2~", 0x53}, {"\x1b[1;2P", 0x54}, {"\x1b[1;5Q", 0x5F}, {"\x1b[1;3S", 0x6B},
        {"\x1b[15;2~", 0x58}, {"\x1b[18;5~", 0x64}, {"\x1b[21;3~", 0x71}, {"\x1b[23;2~", 0x87},
        {"\x1b[24;5~", 0x8A}, {"\x1b[24;3~", 0x8C}, {"\x1b[A", 0x48}, {"\x1bOA", 0x48},
        {"\x1b[H", 0x47},    {"\x1b[7~", 0x47},   {"\x1b[8~", 0x4F},   {"\x1b[11~", 0x3B},
        {"\x1b[Z", 0x0F},    {"\x1bO2P", 0x54},   {"\x1bO5A", 0x8D},
        // Two modifiers: Alt goes before Ctrl, Ctrl before Shift, as on the PC.
        {"\x1b[1;6A", 0x8D}, {"\x1b[1;7D", 0x9B}, {"\x1b[1;4C", 0x9D},
        // Combinations the PC keyboard has no code for.
        {"\x1b[1;9A", std::nullopt}, {"\x1b[1;2E", std::nullopt}, {"\x1b[1;5Z", std::nullopt},
        {"\x1b[3;17~", std::nullopt}, {"\x1b[2A", std::nullopt},
    };
    for (const char* term : kTerminals) {
        KeyDecoder d = makeKeyDecoder(loadOrSkip(term).keys);
        for (const Case& c : cases) {
            const Keys expected = c.scan ? Keys{scan(*c.scan)} : Keys{};
            EXPECT_EQ(decodeAll(d, c.bytes), expected) << term << " " << shown(c.bytes);
        }
    }
}

TEST(KeyDecoderUnknown, DroppedWholeAndTheNextKeyStillReads) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const Case cases[] = {
        {"\x1b[1;5qx", {key('x')}},            // unknown final
        {"\x1b[?1;2cx", {key('x')}},           // a device attributes answer
        {"\x1b[200~x", {key('x')}},            // a bracketed paste mark
        {"\x1b[27;5;13~x", {key('x')}},        // three parameters
        {"\x1b[1 qx", {key('x')}},             // an intermediate byte
        {"\x1b[Ix", {key('x')}},               // focus in
        {"\x1b[1:2Ax", {key('x')}},            // sub-parameters
        {"\x1bO2x", {}},                       // an SS3 key we do not know (x is its final)
        {"\x1b[1;\x1b[A", {scan(0x48)}},       // cut short by the next sequence
        {"\x1b[1;5\x03", {kBreak}},            // cut short by a control character
        {"\x1b[[Zx", {key('x')}},              // the linux F-key form with another letter
        {"\x1b[" + std::string(80, '1') + "Ax", {key('x')}},  // far too long
    };
    for (const char* term : kTerminals) {
        KeyDecoder d = makeKeyDecoder(loadOrSkip(term).keys);
        for (const Case& c : cases) EXPECT_EQ(decodeAll(d, c.bytes), c.expected) << term << " " << shown(c.bytes);
    }
}

// A sequence too long to be taken gives the same keys however the reads cut
// it (within the delay): nothing of it is typed.
TEST(KeyDecoderUnknown, TooLongDroppedAlikeInPieces) {
    const std::string cases[] = {
        "\x1b[" + std::string(80, '1') + "Ax",                        // parameters
        "\x1b[5;" + std::string(70, '(') + "5x",                      // intermediates, then a byte that ends it
        "\x1b[1" + std::string(70, ' ') + "qx",                       // intermediates, then a final
        "\x1bO" + std::string(70, '6') + "\rx",                       // SS3 parameters, then a byte that ends it
        "\x1bO" + std::string(70, '0') + "2Px",                       // SS3 with a final after all
    };
    for (const std::string& bytes : cases) {
        KeyDecoder whole = makeKeyDecoder({});
        const Keys expected = decodeAll(whole, bytes);
        EXPECT_EQ(expected.back(), key('x')) << shown(bytes);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
            KeyDecoder d = makeKeyDecoder({});
            Keys out;
            for (std::size_t at = 0; at < bytes.size(); at += piece) decodeInput(d, bytes.substr(at, piece), 1000, out);
            decodeInput(d, {}, 1000 + kEscapeDelayMs, out);
            EXPECT_EQ(out, expected) << shown(bytes) << " in pieces of " << piece;
        }
    }
}

TEST(KeyDecoderUnknown, CutShortByTheDelayDroppedWhole) {
    struct Case {
        std::string bytes;
        Keys expected;  // once the delay has passed
    };
    const Case cases[] = {
        {"\x1b[1;5", {}},       {"\x1b[<64;10", {}}, {"\x1b[M`", {}}, {"\x1bO5", {}},
        {"\x1b[[", {}},         {"\xc3", {}},        {"\x1b\xe2\x82", {}},
        {"\x1b[", {scan(0x1A)}},  // Alt+[
        {"\x1bO", {scan(0x18)}},  // Alt+O
    };
    KeyDecoder d = makeKeyDecoder(loadOrSkip("linux").keys);
    for (const Case& c : cases) {
        Keys out;
        decodeInput(d, c.bytes, 0, out);
        EXPECT_EQ(out, Keys{}) << shown(c.bytes);
        EXPECT_EQ(decodeDeadline(d), std::optional<std::int64_t>(kEscapeDelayMs)) << shown(c.bytes);
        decodeInput(d, {}, kEscapeDelayMs, out);
        EXPECT_EQ(out, c.expected) << shown(c.bytes);
        EXPECT_EQ(decodeDeadline(d), std::nullopt) << shown(c.bytes);
        decodeInput(d, "A", kEscapeDelayMs + 1, out);
        EXPECT_EQ(out.back(), key('A')) << shown(c.bytes);
    }
}

TEST(KeyDecoderMouse, WheelNotchesAndNothingElse) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const Case cases[] = {
        {"\x1b[<64;10;5M", {kWheelUp}},  {"\x1b[<65;1;1M", {kWheelDown}}, {"\x1b[<68;3;4M", {kWheelUp}},
        {"\x1b[<81;3;4M", {kWheelDown}}, {"\x1b[<0;10;5M", {}},           {"\x1b[<0;10;5m", {}},
        {"\x1b[<35;10;5M", {}},          {"\x1b[<66;10;5M", {}},          {"\x1b[<64;10;5m", {}},
        {"\x1b[M`!!", {kWheelUp}},       {"\x1b[Ma!!", {kWheelDown}},     {"\x1b[M !!", {}},
        {"\x1b[<64;1;1M\x1b[<64;1;1Mq", {kWheelUp, kWheelUp, key('q')}},
    };
    for (const char* term : kTerminals) {
        KeyDecoder d = makeKeyDecoder(loadOrSkip(term).keys);
        for (const Case& c : cases) EXPECT_EQ(decodeAll(d, c.bytes), c.expected) << term << " " << shown(c.bytes);
    }
}

TEST(KeyDecoderEscape, EscAndALetterWithinAndAfterTheDelay) {
    KeyDecoder d = makeKeyDecoder({});
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::string>> reads;  // when, what
        Keys expected;
    };
    const Case cases[] = {
        {"in one read", {{0, "\x1b" "c"}}, {scan(0x2E)}},
        {"within the delay", {{0, "\x1b"}, {10, "c"}}, {scan(0x2E)}},
        {"just within", {{0, "\x1b"}, {24, "C"}}, {scan(0x2E)}},
        {"after the delay", {{0, "\x1b"}, {25, "c"}}, {key(27), key('c')}},
        {"long after", {{0, "\x1b"}, {500, "c"}}, {key(27), key('c')}},
        {"lone Esc", {{0, "\x1b"}, {25, ""}}, {key(27)}},
        {"not yet", {{0, "\x1b"}, {24, ""}}, {}},
        {"Alt+digit and Alt+comma", {{0, "\x1b" "1\x1b,"}}, {scan(0x78), scan(0x33)}},
        {"Alt with no PC code", {{0, "\x1b!"}}, {}},
        {"Alt+Enter, Alt+Backspace", {{0, "\x1b\r\x1b\x7f"}}, {scan(0x1C), scan(0x0E)}},
        {"Esc twice", {{0, "\x1b\x1b"}, {25, ""}}, {key(27), key(27)}},
        {"Esc then a sequence", {{0, "\x1b\x1b[A"}}, {key(27), scan(0x48)}},
        {"Esc then Ctrl+C", {{0, "\x1b\x03"}}, {key(27), kBreak}},
        {"a sequence in pieces", {{0, "\x1b["}, {10, "1;5"}, {20, "A"}}, {scan(0x8D)}},
        {"a sequence too slow", {{0, "\x1b["}, {30, "A"}}, {scan(0x1A), key('A')}},
    };
    for (const Case& c : cases) {
        Keys out;
        for (const auto& [when, bytes] : c.reads) decodeInput(d, bytes, when, out);
        EXPECT_EQ(out, c.expected) << c.name;
        decodeInput(d, {}, 100000, out);  // settle whatever is left before the next case
    }
}

TEST(KeyDecoderCharacters, ControlsAndUtf8) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const Case cases[] = {
        {"q", {key('q')}},         {"\r", {key(13)}},          {"\n", {key(10)}},
        {"\x7f", {key(8)}},        {"\b", {key(8)}},           {"\t", {key(9)}},
        {"\x13", {key(0x13)}},     {"\x03", {kBreak}},         {"\x1a", {kSuspend}},
        {std::string(1, '\0'), {}},
        {"\xc3\xa4", {key(0x84)}}, {"\xc3\xa9", {key(0x82)}},  {"\xc2\xa0", {key(0xFF)}},
        {"\xe2\x96\x91", {key(0xB0)}},                          // a shade, U+2591
        {"\xe2\x82\xac", {}},                                   // the euro sign: no code page 437 byte
        {"\xf0\x9f\x98\x80x", {key('x')}},                      // beyond the BMP, dropped
        {"\xff" "a", {key('a')}},  {"\xc0\xaf" "a", {key('a')}}, {"\xc3" "a", {key('a')}},
        {"\xed\xa0\x80" "a", {key('a')}},                       // a surrogate
        {"\x1b\xc3\xa4" "a", {key('a')}},                       // Alt+ä: no PC key
    };
    KeyDecoder d = makeKeyDecoder({});
    for (const Case& c : cases) EXPECT_EQ(decodeAll(d, c.bytes), c.expected) << shown(c.bytes);

    // A character split between reads within the delay is one character.
    Keys out;
    decodeInput(d, "\xc3", 0, out);
    decodeInput(d, "\xa4", 5, out);
    EXPECT_EQ(out, Keys{key(0x84)});
}

}  // namespace
}  // namespace quire
