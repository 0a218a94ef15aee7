// The PC keyboard as the program speaks of it: a key as the PC reads it (a
// character code, or for an extended key a scan code), the names of the keys
// the program binds, and the one table of the enhanced keyboard's scan codes
// alone and with Shift, Ctrl and Alt. The terminal's key table and decoder
// (platform/) name keys from here, and everything that compares keys
// (console/ and above) compares them with these names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quire {

// A key as the PC reads it: a character, or with `extended` a scan code.
struct PcKey {
    std::uint8_t code = 0;
    bool extended = false;
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The key that gives character `code`, and the extended key of scan code `scan`.
constexpr PcKey ordinary(std::uint8_t code) { return PcKey{code, false}; }
constexpr PcKey extended(std::uint8_t scan) { return PcKey{scan, true}; }

// ---- Character keys -----------------------------------------------------------
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTabKey = 9;  // the Tab key (kTab is the tab byte of a book line)
constexpr std::uint8_t kCtrlL = 12;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlS = 19;
constexpr std::uint8_t kEsc = 27;

// ---- The enhanced keyboard's extended keys ---------------------------------------
// A key that reads as an extended key: its scan code alone and with Shift,
// Ctrl and Alt (0 where the PC has no code for the combination). Used as a
// PcKey it is the key alone, so `key == kUp` asks for Up.
struct ScanKey {
    std::uint8_t code, shift, ctrl, alt;
    constexpr operator PcKey() const { return extended(code); }
};

//                            alone  Shift  Ctrl   Alt
inline constexpr ScanKey kUp{0x48, 0x48, 0x8D, 0x98};
inline constexpr ScanKey kDown{0x50, 0x50, 0x91, 0xA0};
inline constexpr ScanKey kLeft{0x4B, 0x4B, 0x73, 0x9B};
inline constexpr ScanKey kRight{0x4D, 0x4D, 0x74, 0x9D};
inline constexpr ScanKey kHome{0x47, 0x47, 0x77, 0x97};
inline constexpr ScanKey kEnd{0x4F, 0x4F, 0x75, 0x9F};
inline constexpr ScanKey kPgUp{0x49, 0x49, 0x84, 0x99};
inline constexpr ScanKey kPgDn{0x51, 0x51, 0x76, 0xA1};
inline constexpr ScanKey kIns{0x52, 0x52, 0x92, 0xA2};
inline constexpr ScanKey kDel{0x53, 0x53, 0x93, 0xA3};
inline constexpr ScanKey kCentre{0x4C, 0, 0x8F, 0};  // keypad 5 without NumLock

// F1..F12 (index: number - 1).
inline constexpr std::array<ScanKey, 12> kFunctionKeys{{
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};
// Function key n, 1..12.
constexpr const ScanKey& functionKey(int n) { return kFunctionKeys[static_cast<std::size_t>(n - 1)]; }
inline constexpr const ScanKey& kF1 = functionKey(1);
inline constexpr const ScanKey& kF7 = functionKey(7);
inline constexpr const ScanKey& kF10 = functionKey(10);

// The key with one modifier held.
constexpr PcKey shift(const ScanKey& key) { return extended(key.shift); }
constexpr PcKey ctrl(const ScanKey& key) { return extended(key.ctrl); }
constexpr PcKey alt(const ScanKey& key) { return extended(key.alt); }

// The key with any modifiers held, as the PC reads it: Alt goes before Ctrl
// and Ctrl before Shift; nothing where the PC has no code for it.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
constexpr std::optional<PcKey> modified(const ScanKey& key, Modifiers held) {
    const std::uint8_t scan = held.alt ? key.alt : held.ctrl ? key.ctrl : held.shift ? key.shift : key.code;
    if (scan == 0) return std::nullopt;
    return extended(scan);
}

// Keys that read as characters alone and as scan codes with a modifier.
inline constexpr PcKey kShiftTab = extended(0x0F);
inline constexpr PcKey kAltTab = extended(0xA5);
inline constexpr PcKey kAltEnter = extended(0x1C);
inline constexpr PcKey kAltBackspace = extended(0x0E);

// Alt with a character: letters in either case, digits, '-', '=' and the
// punctuation keys of the enhanced keyboard; nothing for any other.
constexpr std::optional<PcKey> altKey(char32_t ch) {
    constexpr std::array<std::uint8_t, 26> kAltLetters = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    };
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (ch >= 'A' && ch <= 'Z') return extended(kAltLetters[ch - 'A']);
    if (ch >= '1' && ch <= '9') return extended(static_cast<std::uint8_t>(0x78 + (ch - '1')));
    switch (ch) {
    case '0': return extended(0x81);
    case '-': return extended(0x82);
    case '=': return extended(0x83);
    case '[': return extended(0x1A);
    case ']': return extended(0x1B);
    case ';': return extended(0x27);
    case '\'': return extended(0x28);
    case '`': return extended(0x29);
    case '\\': return extended(0x2B);
    case ',': return extended(0x33);
    case '.': return extended(0x34);
    case '/': return extended(0x35);
    default: return std::nullopt;
    }
}

}  // namespace quire
