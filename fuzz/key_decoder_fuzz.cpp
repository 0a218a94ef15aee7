/* libFuzzer target for the key decoder: any bytes from the terminal in, PC
 * keys out. For every input:
 *
 *   - never more keys than bytes;
 *   - every key one the PC keyboard has and the decoder can give: an
 *     ordinary character as decodeCharacter gives some character, an
 *     extended code of the enhanced keyboard's table below (cursor and
 *     editing keys, F1..F12 with Shift, Ctrl and Alt, Alt with a character
 *     as altKey gives it), or the key of one of the decoder's key strings;
 *   - the same bytes split at any point (here: at a point the input picks,
 *     and byte by byte) give the same keys, as long as the pieces come
 *     within the Esc delay of each other;
 *   - after the delay has run out nothing stays pending.
 *
 * Input: byte 0 picks the terminal whose terminfo key strings the decoder
 * gets (none, xterm-256color, tmux-256color, screen, screen-256color, linux,
 * vt100, rxvt), byte 1 the split point (as a share of the rest), and the rest
 * are the terminal's bytes. */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/Keys.h"
#include "platform/KeyDecoder.h"
#include "platform/TerminalMaps.h"
#include "platform/TerminfoKeys.h"

namespace {

using quire::KeyDecoder;
using quire::PcKey;
using quire::TerminalKey;

constexpr int kTerminals = 8;
const char* const kTerminalNames[kTerminals] = {nullptr,  "xterm-256color", "tmux-256color", "screen",
                                                "screen-256color", "linux", "vt100", "rxvt"};

std::string describe(const std::vector<TerminalKey>& keys) {
    std::string s;
    char buffer[24];
    for (const TerminalKey& k : keys) {
        std::snprintf(buffer, sizeof buffer, " %d:%s%02X", static_cast<int>(k.kind), k.key.extended ? "x" : "",
                      k.key.code);
        s += buffer;
    }
    return s;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "key_decoder_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The scan codes of the PC's enhanced keyboard that a terminal key can
// stand for: each cursor and editing key alone and with Shift, Ctrl and Alt,
// the function keys likewise, the keypad's centre key, Shift+Tab and the
// Alt forms of Enter, Backspace and Tab.
std::set<std::uint8_t> enhancedKeyboardCodes() {
    std::set<std::uint8_t> codes;
    auto add = [&](const quire::ScanKey& k) {
        for (const std::uint8_t c : {k.code, k.shift, k.ctrl, k.alt}) {
            if (c != 0) codes.insert(c);
        }
    };
    for (const quire::ScanKey& k : {quire::kUp, quire::kDown, quire::kLeft, quire::kRight, quire::kHome, quire::kEnd,
                                    quire::kPgUp, quire::kPgDn, quire::kIns, quire::kDel, quire::kCentre}) {
        add(k);
    }
    for (const quire::ScanKey& k : quire::kFunctionKeys) add(k);
    for (const PcKey k : {quire::kShiftTab, quire::kAltEnter, quire::kAltBackspace, quire::kAltTab}) codes.insert(k.code);
    return codes;
}

struct Terminal {
    KeyDecoder decoder;
    std::set<std::pair<std::uint8_t, bool>> allowed;  // (code, extended)
};

struct Terminals {
    Terminal all[kTerminals];
    Terminals() {
        std::set<std::pair<std::uint8_t, bool>> common;
        for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
            const quire::DecodedKey d = quire::decodeCharacter(ch);
            if (d.action == quire::KeyAction::Key || d.action == quire::KeyAction::Escape) {
                common.insert({d.key.code, d.key.extended});
            }
        }
        for (char32_t ch = 0; ch < 0x80; ++ch) {
            if (const auto alt = quire::altKey(ch)) common.insert({alt->code, alt->extended});
        }
        for (const std::uint8_t c : enhancedKeyboardCodes()) common.insert({c, true});
        for (const char c : std::string_view("0123456789*+,-./=\r")) common.insert({static_cast<std::uint8_t>(c), false});
        for (int t = 0; t < kTerminals; ++t) {
            std::vector<quire::TerminfoKey> keys;
            if (kTerminalNames[t] != nullptr) {
                if (const auto entry = quire::terminfoKeysFor(kTerminalNames[t])) keys = entry->keys;
            }
            all[t].decoder = quire::makeKeyDecoder(keys);
            all[t].allowed = common;
            for (const KeyDecoder::Sequence& s : all[t].decoder.sequences) all[t].allowed.insert({s.key.code, s.key.extended});
        }
    }
};

// Feeds the pieces at time 0 (all within the delay) and settles them once
// the delay has run out.
std::vector<TerminalKey> decodePieces(const KeyDecoder& fresh, const std::vector<std::string_view>& pieces) {
    KeyDecoder d = fresh;
    std::vector<TerminalKey> out;
    for (const std::string_view p : pieces) quire::decodeInput(d, p, 0, out);
    quire::decodeInput(d, {}, 1000, out);
    if (quire::decodeDeadline(d).has_value() || !d.pending.empty()) fail("bytes still pending after the delay", d.pending);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Terminals terminals;
    if (size < 2) return -1;
    const Terminal& terminal = terminals.all[data[0] % kTerminals];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::vector<TerminalKey> whole = decodePieces(terminal.decoder, {bytes});
    if (whole.size() > bytes.size()) fail("more keys than bytes", std::to_string(whole.size()) + describe(whole));
    for (const TerminalKey& k : whole) {
        if (k.kind == TerminalKey::Kind::Key && terminal.allowed.count({k.key.code, k.key.extended}) == 0) {
            fail("a key the decoder's table cannot give", describe({k}));
        }
    }

    const std::size_t cut = bytes.size() * data[1] / 255;
    const std::vector<TerminalKey> split = decodePieces(terminal.decoder, {bytes.substr(0, cut), bytes.substr(cut)});
    if (split != whole) fail("split bytes decode differently", "at " + std::to_string(cut) + describe(whole) + " /" + describe(split));

    std::vector<std::string_view> single;
    for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
    const std::vector<TerminalKey> oneByOne = decodePieces(terminal.decoder, single);
    if (oneByOne != whole) fail("bytes one at a time decode differently", describe(whole) + " /" + describe(oneByOne));
    return 0;
}
