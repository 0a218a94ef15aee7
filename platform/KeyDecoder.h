// The key decoder: the bytes a terminal sends turned into PC keys, with no
// I/O of its own. The caller hands it what it read and when (milliseconds of
// a monotonic clock) and asks it, when nothing more came, whether the delay
// that tells a lone Esc from a sequence has run out.
//
// What it reads, first rule that fits:
//  - the application keypad's SS3 forms (ESC O p..y, j k l m n o, M, X) are
//    the keypad's characters, as a PC keypad with NumLock on gives them;
//  - the key strings of the terminal's terminfo entry, for the
//    capabilities of TerminalMaps' key table;
//  - the ECMA-48 grammar: CSI with parameters and intermediates, SS3, with
//    the xterm, VT220 and rxvt forms of cursor, editing and function keys and
//    their modifier parameter (1 + Shift 1, Alt 2, Ctrl 4) whatever the
//    terminal's name (the scan codes come from pc/Keys);
//    SGR mouse reports (and the older three-byte ones) for the wheel;
//  - ESC and one more character is Alt with it; an ESC that nothing follows
//    within the delay is Esc;
//  - UTF-8 characters become their code page 437 byte.
// Every complete sequence gives one key or nothing: an unknown sequence, a
// combination the PC keyboard has no code for and a sequence cut short by
// the delay are dropped whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TerminalMaps.h"

namespace quire {

// How long the bytes of one sequence may lie apart.
constexpr std::int64_t kEscapeDelayMs = 25;

// One key string of a terminfo entry: the capability ("kcuu1", "kLFT5") and
// the bytes the terminal sends for it.
struct TerminfoKey {
    std::string capability;
    std::string sequence;
};

struct TerminalKey {
    enum class Kind {
        Key,        // `key` is the PC key
        Break,      // Ctrl+C
        Suspend,    // Ctrl+Z
        WheelUp,    // one notch of the mouse wheel towards the start
        WheelDown,  // one notch towards the end
    };
    Kind kind = Kind::Key;
    PcKey key;
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

struct KeyDecoder {
    // The terminal's key strings (all beginning with ESC), from its
    // terminfo entry; the first of two alike wins.
    struct Sequence {
        std::string bytes;
        PcKey key;
    };
    std::vector<Sequence> sequences;
    // Bytes of a sequence not yet complete, and when the last of them came.
    std::string pending;
    std::int64_t lastByteMs = 0;
    // A CSI or SS3 sequence that grew past the longest one taken is dropped
    // as it comes in, up to and with its final byte, just as it is when it
    // comes all at once; this is where in its grammar it stands.
    enum class Dropping { No, Ss3Parameters, CsiParameters, CsiIntermediates };
    Dropping dropping = Dropping::No;
};

// A decoder for a terminal with these terminfo key strings (capabilities the
// key table does not know, and strings that do not begin with ESC, are left out).
KeyDecoder makeKeyDecoder(std::span<const TerminfoKey> terminfo);

// Decodes `bytes` read at `nowMs` and appends the keys they complete to `out`.
// Bytes still pending from earlier that waited the delay out are settled
// first (a lone ESC is Esc, anything longer is dropped). Call it with no
// bytes to settle them when the delay has passed.
void decodeInput(KeyDecoder& decoder, std::string_view bytes, std::int64_t nowMs, std::vector<TerminalKey>& out);

// When the pending bytes are to be settled, if any are pending.
std::optional<std::int64_t> decodeDeadline(const KeyDecoder& decoder);

}  // namespace quire
