// The PC text attribute: one byte per screen cell, the foreground colour in
// bits 0-3, the background in bits 4-6, and bit 7 blinking text or a bright
// background (as the video's blink switch says). Colours are the sixteen PC
// colours 0..15 below; the ANSI colour order of terminals swaps red and blue.
#pragma once

#include <cstdint>

namespace quire {

using TextAttribute = std::uint8_t;

// The sixteen PC colours, in their attribute order.
enum PcColour : int {
    kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
    kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

// The attribute of foreground `fg` (0..15) on background `bg` (0..7, or
// 8..15 for bit 7 set).
constexpr TextAttribute composeAttribute(int fg, int bg) { return static_cast<TextAttribute>((bg * 16) | fg); }

// The parts of an attribute: the foreground colour 0..15, the background
// colour 0..7, and bit 7.
constexpr int foregroundOf(TextAttribute attr) { return attr & 0x0F; }
constexpr int backgroundOf(TextAttribute attr) { return (attr >> 4) & 0x07; }
constexpr bool hasBit7(TextAttribute attr) { return (attr & 0x80) != 0; }

// PC colour 0..15 as an ANSI colour 0..15: bits 0 and 2 (blue and red) swap,
// bit 3 (bright) stays.
constexpr int ansiColour(int pcColour) {
    return (pcColour & 0x0A) | ((pcColour & 1) << 2) | ((pcColour & 4) >> 2);
}

}  // namespace quire
