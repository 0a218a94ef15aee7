// The pure tables behind the terminal backend: code page 437 glyphs, PC
// attributes as terminal colours and text attributes, and terminal keys as
// PC keys. No terminal is touched here.
#include "platform/TerminalMaps.h"

#include <array>

namespace quire {

namespace {

// Code page 437 as shown on a PC screen: 00h-1Fh and 7Fh are the glyphs the
// video adapter draws for those codes, 80h-FFh the accented letters, box
// drawing, blocks, Greek letters and mathematical signs of the code page.
constexpr std::array<char32_t, 256> kCp437 = {
    // 00h-0Fh
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 10h-1Fh
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h-7Fh: ASCII, and the house at 7Fh
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    // 80h-8Fh: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 90h-9Fh: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0h-AFh: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h-BFh: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // C0h-CFh
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // D0h-DFh: box drawing and blocks
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h-EFh: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // F0h-FFh: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// PC colour -> nearest colour of the fixed part (16..255) of the 256-colour
// palette, so that the user's theme cannot change the VGA colours.
constexpr std::array<int, 16> kVgaPalette = {16, 19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};

// Terminal keys by terminfo capability and the PC keys they stand for.
constexpr KeyBinding kKeyBindings[] = {
    {"kcuu1", kUp},
    {"kcud1", kDown},
    {"kcub1", kLeft},
    {"kcuf1", kRight},
    {"kpp", kPgUp},
    {"knp", kPgDn},
    {"khome", kHome},
    {"kend", kEnd},
    {"kich1", kIns},
    {"kdch1", kDel},
    // The keypad's own keys where the terminal reports them apart.
    {"ka1", kHome},
    {"ka3", kPgUp},
    {"kb2", kCentre},
    {"kc1", kEnd},
    {"kc3", kPgDn},
    {"kent", ordinary(kEnter)},
    {"kbs", ordinary(kBackspace)},
    {"kcbt", kShiftTab},
    // F1..F12
    {"kf1", functionKey(1)},
    {"kf2", functionKey(2)},
    {"kf3", functionKey(3)},
    {"kf4", functionKey(4)},
    {"kf5", functionKey(5)},
    {"kf6", functionKey(6)},
    {"kf7", functionKey(7)},
    {"kf8", functionKey(8)},
    {"kf9", functionKey(9)},
    {"kf10", functionKey(10)},
    {"kf11", functionKey(11)},
    {"kf12", functionKey(12)},
    // Shift+F1..F12 (kf13..kf24)
    {"kf13", shift(functionKey(1))},
    {"kf14", shift(functionKey(2))},
    {"kf15", shift(functionKey(3))},
    {"kf16", shift(functionKey(4))},
    {"kf17", shift(functionKey(5))},
    {"kf18", shift(functionKey(6))},
    {"kf19", shift(functionKey(7))},
    {"kf20", shift(functionKey(8))},
    {"kf21", shift(functionKey(9))},
    {"kf22", shift(functionKey(10))},
    {"kf23", shift(functionKey(11))},
    {"kf24", shift(functionKey(12))},
    // Ctrl+F1..F12 (kf25..kf36)
    {"kf25", ctrl(functionKey(1))},
    {"kf26", ctrl(functionKey(2))},
    {"kf27", ctrl(functionKey(3))},
    {"kf28", ctrl(functionKey(4))},
    {"kf29", ctrl(functionKey(5))},
    {"kf30", ctrl(functionKey(6))},
    {"kf31", ctrl(functionKey(7))},
    {"kf32", ctrl(functionKey(8))},
    {"kf33", ctrl(functionKey(9))},
    {"kf34", ctrl(functionKey(10))},
    {"kf35", ctrl(functionKey(11))},
    {"kf36", ctrl(functionKey(12))},
    // Alt+F1..F12 (kf49..kf60)
    {"kf49", alt(functionKey(1))},
    {"kf50", alt(functionKey(2))},
    {"kf51", alt(functionKey(3))},
    {"kf52", alt(functionKey(4))},
    {"kf53", alt(functionKey(5))},
    {"kf54", alt(functionKey(6))},
    {"kf55", alt(functionKey(7))},
    {"kf56", alt(functionKey(8))},
    {"kf57", alt(functionKey(9))},
    {"kf58", alt(functionKey(10))},
    {"kf59", alt(functionKey(11))},
    {"kf60", alt(functionKey(12))},
    // Ctrl with the cursor keys (extended capabilities).
    {"kLFT5", ctrl(kLeft)},
    {"kRIT5", ctrl(kRight)},
    {"kUP5", ctrl(kUp)},
    {"kDN5", ctrl(kDown)},
    {"kPRV5", ctrl(kPgUp)},
    {"kNXT5", ctrl(kPgDn)},
    {"kHOM5", ctrl(kHome)},
    {"kEND5", ctrl(kEnd)},
};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

std::optional<std::uint8_t> unicodeToCp437(char32_t ch) {
    if (ch < 0x80) return static_cast<std::uint8_t>(ch);
    for (int code = 0x80; code <= 0xFF; ++code) {
        if (kCp437[static_cast<std::size_t>(code)] == ch) return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

int vgaPaletteIndex(int pcColour) { return kVgaPalette[static_cast<std::size_t>(pcColour & 15)]; }

int ansiColour(int pcColour) {
    return (pcColour & 0x0A) | ((pcColour & 1) << 2) | ((pcColour & 4) >> 2);
}

ColourDepth colourDepthFor(bool hasColours, int colours, int pairs) {
    if (hasColours && colours >= 256 && pairs >= 256) return ColourDepth::Colour256;
    if (hasColours && colours >= 16 && pairs >= 256) return ColourDepth::Colour16;
    if (hasColours && colours >= 8 && pairs >= 64) return ColourDepth::Colour8;
    return ColourDepth::Monochrome;
}

int pairCount(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Colour256:
    case ColourDepth::Colour16: return 256;
    case ColourDepth::Colour8: return 64;
    case ColourDepth::Monochrome: break;
    }
    return 0;
}

PairColours pairColours(int pair, ColourDepth depth) {
    // Pair numbers are the (effective) attribute XOR 07h, so pair 0 is 07h.
    const int attr = pair ^ 0x07;
    switch (depth) {
    case ColourDepth::Colour256: return {vgaPaletteIndex(attr & 15), vgaPaletteIndex((attr >> 4) & 15)};
    case ColourDepth::Colour16: return {ansiColour(attr & 15), ansiColour((attr >> 4) & 15)};
    case ColourDepth::Colour8: return {ansiColour(attr & 7), ansiColour((attr >> 3) & 7)};
    case ColourDepth::Monochrome: break;
    }
    return {};
}

CellStyle cellStyle(TextAttribute attr, ColourDepth depth, bool noColor, bool blinkEnabled) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool bit7 = (attr & 0x80) != 0;
    CellStyle style;
    if (noColor || depth == ColourDepth::Monochrome) {
        // As a monochrome adapter shows it: any background is reverse video,
        // bright is bold, blue on black is underlined.
        const int background = bg | (bit7 && !blinkEnabled ? 8 : 0);
        if (background != 0) style.flags |= kStyleReverse;
        if (fg & 8) style.flags |= kStyleBold;
        if ((fg & 7) == 1 && background == 0) style.flags |= kStyleUnderline;
        if (bit7 && blinkEnabled) style.flags |= kStyleBlink;
        return style;
    }
    if (depth == ColourDepth::Colour8) {
        // Eight colours: bright foregrounds as bold, bit 7 (blink or bright
        // background) as blink, the only thing such terminals offer for it.
        // A bright background that would lose its text (black on dark grey,
        // the bars of schemes 3 and 6) takes the nearest other grey instead.
        int background = bg;
        if (bit7 && !blinkEnabled && background == (fg & 7)) background = background == 7 ? 0 : 7;
        style.pair = ((background << 3) | (fg & 7)) ^ 0x07;
        if (fg & 8) style.flags |= kStyleBold;
        if (bit7) style.flags |= kStyleBlink;
    } else {
        const int background = bg | (bit7 && !blinkEnabled ? 8 : 0);
        style.pair = ((background << 4) | fg) ^ 0x07;
        if (bit7 && blinkEnabled) style.flags |= kStyleBlink;
    }
    const PairColours colours = pairColours(style.pair, depth);
    style.foreground = colours.foreground;
    style.background = colours.background;
    return style;
}

std::span<const KeyBinding> keyBindings() { return kKeyBindings; }

const KeyBinding* findKeyBinding(std::string_view capability) {
    for (const KeyBinding& binding : kKeyBindings) {
        if (capability == binding.capability) return &binding;
    }
    return nullptr;
}

DecodedKey decodeCharacter(char32_t ch) {
    switch (ch) {
    case 0: return {KeyAction::Ignore, {}};  // Ctrl+Space: no PC character of its own here
    case 3: return {KeyAction::Break, {}};
    case 26: return {KeyAction::Suspend, {}};
    case 27: return {KeyAction::Escape, ordinary(kEsc)};
    case '\n':
    case '\r': return {KeyAction::Key, ordinary(kEnter)};
    case 127:
    case 8: return {KeyAction::Key, ordinary(kBackspace)};
    default: break;
    }
    if (const auto code = unicodeToCp437(ch)) return {KeyAction::Key, ordinary(*code)};
    return {KeyAction::Ignore, {}};
}

}  // namespace quire
