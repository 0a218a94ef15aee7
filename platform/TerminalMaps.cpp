// The pure tables behind the terminal backend: PC attributes as terminal
// colours and text attributes, and terminal keys as PC keys. No terminal is
// touched here.
#include "platform/TerminalMaps.h"

#include <array>

#include "pc/CodePage437.h"

namespace quire {

namespace {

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

int vgaPaletteIndex(int pcColour) { return kVgaPalette[static_cast<std::size_t>(pcColour & 15)]; }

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
    const int fg = foregroundOf(attr);
    const int bg = backgroundOf(attr);
    const bool bit7 = hasBit7(attr);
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
    case '\r': return {KeyAction::Key, ordinary(kEnter)};  // Enter; Ctrl+J (LF) stays an ordinary control code
    case 127:
    case 8: return {KeyAction::Key, ordinary(kBackspace)};
    default: break;
    }
    if (const auto code = typedCharToCp437(ch)) return {KeyAction::Key, ordinary(*code)};
    return {KeyAction::Ignore, {}};
}

}  // namespace quire
