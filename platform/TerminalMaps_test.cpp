// Tests of the terminal backend's pure tables: colours and keys.
#include "platform/TerminalMaps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quire {
namespace {

// ---- Colours ------------------------------------------------------------------

TEST(Colours, VgaPaletteIndices) {
    // The palette indices are written out again here, so a slip in the table behind
    // vgaPaletteIndex shows up as a mismatch. Only 0..15 are tried; the function masks its
    // argument to those four bits.
    const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(vgaPaletteIndex(pc), expected[pc]) << pc;
}

// Colours and pairs must both suffice, and the richest depth is tried first. With 256 colours but
// 64 pairs, the 256 and 16 colour checks both fail for want of 256 pairs, and the 8 colour check
// passes.
TEST(Colours, DepthFromTerminalCounts) {
    EXPECT_EQ(colourDepthFor(true, 256, 65536), ColourDepth::Colour256);
    EXPECT_EQ(colourDepthFor(true, 256, 64), ColourDepth::Colour8);  // too few pairs for 256 attributes
    EXPECT_EQ(colourDepthFor(true, 16, 256), ColourDepth::Colour16);
    EXPECT_EQ(colourDepthFor(true, 8, 64), ColourDepth::Colour8);
    // Eight foregrounds on eight backgrounds need 64 pairs, so 8 pairs leave no usable colour.
    EXPECT_EQ(colourDepthFor(true, 8, 8), ColourDepth::Monochrome);
    EXPECT_EQ(colourDepthFor(false, 0, 0), ColourDepth::Monochrome);
    // The flag outranks the counts: loadTerminalCaps passes false when setaf or setab is missing,
    // whatever numbers the entry gives.
    EXPECT_EQ(colourDepthFor(false, 256, 256), ColourDepth::Monochrome);
}

// One row of a style table: `blink` is passed as blinkEnabled, and `expected` lists pair,
// foreground, background and flags in that order.
struct StyleCase {
    TextAttribute attr;
    bool blink;
    CellStyle expected;
};

// Compares field by field with EXPECT, so a failure names the field and the remaining rows still
// run. The cast to int makes the attribute print as a number.
void expectStyles(ColourDepth depth, bool noColor, std::initializer_list<StyleCase> cases) {
    for (const StyleCase& c : cases) {
        const CellStyle got = cellStyle(c.attr, depth, noColor, c.blink);
        EXPECT_EQ(got.pair, c.expected.pair) << std::hex << "attr " << int(c.attr) << " blink " << c.blink;
        EXPECT_EQ(got.foreground, c.expected.foreground) << std::hex << "attr " << int(c.attr) << " blink " << c.blink;
        EXPECT_EQ(got.background, c.expected.background) << std::hex << "attr " << int(c.attr) << " blink " << c.blink;
        EXPECT_EQ(got.flags, c.expected.flags) << std::hex << "attr " << int(c.attr) << " blink " << c.blink;
    }
}

TEST(Colours, Depth256ExactVgaColours) {
    // The pair is the effective attribute XOR 07h: 1Eh gives 19h. For 9Eh without blinking, bit 7
    // joins the background (1 becomes 9, palette 63) and the pair is 99h; with blinking it leaves
    // the pair at 19h and sets the flag instead.
    expectStyles(ColourDepth::Colour256, false, {
        {0x07, false, {0x00, 248, 16, 0}},
        {0x1E, false, {0x19, 227, 19, 0}},     // yellow on blue
        {0x70, false, {0x77, 16, 248, 0}},     // black on grey
        {0x06, false, {0x01, 130, 16, 0}},     // brown stays brown
        {0x9E, false, {0x99, 227, 63, 0}},     // bit 7: bright blue background
        {0x9E, true, {0x19, 227, 19, kStyleBlink}},  // bit 7: blinking on blue
        {0xFF, false, {0xF8, 231, 231, 0}},
        {0x8F, true, {0x08, 231, 16, kStyleBlink}},
    });
}

TEST(Colours, Depth16AnsiColours) {
    // The pair keeps PC numbering and only the colours are converted. C1h without blinking is pair
    // C6h, with PC foreground 1 as ANSI 4 and PC background 12 as ANSI 9; with blinking the
    // background drops to PC 4, ANSI 1.
    expectStyles(ColourDepth::Colour16, false, {
        {0x07, false, {0x00, 7, 0, 0}},
        {0x1E, false, {0x19, 11, 4, 0}},   // PC blue is ANSI 4, PC yellow ANSI 11
        {0x4C, false, {0x4B, 9, 1, 0}},    // light red on red
        {0xC1, false, {0xC6, 4, 9, 0}},    // bright red background
        {0xC1, true, {0x46, 4, 1, kStyleBlink}},
    });
}

TEST(Colours, Depth8BoldAndBlink) {
    // Pairs hold three bits for each colour, so 1Eh gives ((1 << 3) | 6) ^ 7 = 9 and its
    // brightness survives only as bold. F7h without blinking would be grey on grey: the background
    // equals the foreground's low bits, is already 7, and so changes to 0.
    expectStyles(ColourDepth::Colour8, false, {
        {0x07, false, {0x00, 7, 0, 0}},
        {0x1E, false, {((1 << 3) | 6) ^ 7, 3, 4, kStyleBold}},
        {0x0F, true, {0x00, 7, 0, kStyleBold}},
        {0x9E, false, {((1 << 3) | 6) ^ 7, 3, 4, kStyleBold | kStyleBlink}},  // bright background: blink
        {0x9E, true, {((1 << 3) | 6) ^ 7, 3, 4, kStyleBold | kStyleBlink}},
        {0x70, false, {((7 << 3) | 0) ^ 7, 0, 7, 0}},
        // Black on dark grey would be black on black: grey takes its place.
        {0x80, false, {((7 << 3) | 0) ^ 7, 0, 7, kStyleBlink}},
        {0x80, true, {0x07, 0, 0, kStyleBlink}},  // blinking black on black, as the attribute says
        {0xF7, false, {((0 << 3) | 7) ^ 7, 7, 0, kStyleBlink}},
    });
}

TEST(Colours, MonochromeAndNoColorAsMonochromeAdapter) {
    // The pair stays 0 and the colours -1 because this branch returns before any pair is worked
    // out. Underline needs a zero background: 81h loses it when bit 7 counts as background 8, and
    // keeps it when bit 7 means blinking.
    const std::initializer_list<StyleCase> cases = {
        {0x07, false, {0, -1, -1, 0}},
        {0x0F, false, {0, -1, -1, kStyleBold}},
        {0x70, false, {0, -1, -1, kStyleReverse}},
        {0x1E, false, {0, -1, -1, kStyleReverse | kStyleBold}},
        {0x01, false, {0, -1, -1, kStyleUnderline}},
        {0x09, false, {0, -1, -1, kStyleUnderline | kStyleBold}},
        {0x87, true, {0, -1, -1, kStyleBlink}},
        {0x87, false, {0, -1, -1, kStyleReverse}},  // bright black background
        {0x81, false, {0, -1, -1, kStyleReverse}},
        {0x81, true, {0, -1, -1, kStyleUnderline | kStyleBlink}},
    };
    expectStyles(ColourDepth::Monochrome, false, cases);
    // noColor must win over the depth, so the same rows hold on terminals that do have colours.
    expectStyles(ColourDepth::Colour256, true, cases);
    expectStyles(ColourDepth::Colour8, true, cases);
}

// Ties cellStyle to pairColours for all 256 attributes in both blink modes. With eight colours
// several attributes share a pair: 07h and 0Fh both give pair 0 and differ only in bold.
TEST(Colours, PairsCoverEveryAttributeOnce) {
    for (ColourDepth depth : {ColourDepth::Colour256, ColourDepth::Colour16, ColourDepth::Colour8}) {
        for (bool blink : {false, true}) {
            for (int attr = 0; attr < 256; ++attr) {
                const CellStyle style = cellStyle(static_cast<TextAttribute>(attr), depth, false, blink);
                ASSERT_GE(style.pair, 0);
                // A pair at or beyond pairCount would never have been initialised.
                ASSERT_LT(style.pair, pairCount(depth)) << attr;
                // The pair the backend initialised has the cell's colours.
                EXPECT_EQ(pairColours(style.pair, depth), (PairColours{style.foreground, style.background})) << attr;
            }
        }
    }
    // Monochrome stays out of the loop above because its pair 0 could not be below a count of 0.
    EXPECT_EQ(pairCount(ColourDepth::Monochrome), 0);
}

// ---- Keys ---------------------------------------------------------------------

TEST(KeyTable, EveryKeyOfThePcKeyboardMap) {
    struct Case {
        const char* capability;
        std::uint8_t scan;
    };
    const Case cases[] = {
        {"kcuu1", 0x48}, {"kcud1", 0x50}, {"kcub1", 0x4B}, {"kcuf1", 0x4D}, {"kpp", 0x49},   {"knp", 0x51},
        {"khome", 0x47}, {"kend", 0x4F},  {"kich1", 0x52}, {"kdch1", 0x53}, {"kcbt", 0x0F},  {"kLFT5", 0x73},
        {"kRIT5", 0x74}, {"kPRV5", 0x84}, {"kNXT5", 0x76}, {"kf13", 0x54},  {"kf15", 0x56},  {"kf31", 0x64},
        {"kf34", 0x67},  {"kf49", 0x68},  {"kf50", 0x69},  {"kf52", 0x6B},  {"kf54", 0x6D},  {"kf56", 0x6F},
        {"kf57", 0x70},  {"kf58", 0x71},  {"kf11", 0x85},  {"kf12", 0x86},  {"kHOM5", 0x77}, {"kEND5", 0x75},
    };
    for (const Case& c : cases) {
        const KeyBinding* b = findKeyBinding(c.capability);
        ASSERT_NE(b, nullptr) << c.capability;
        // The second member of PcKey is true for an extended scan code and false for a character
        // code.
        EXPECT_EQ(b->key, (PcKey{c.scan, true})) << c.capability;
    }
}

TEST(KeyTable, FunctionKeyRanges) {
    struct Range {
        int firstCapability;
        std::uint8_t firstScan;
    };
    // F1..F10, Shift+F1..F10, Ctrl+F1..F10, Alt+F1..F10
    for (const Range r : {Range{1, 0x3B}, Range{13, 0x54}, Range{25, 0x5E}, Range{49, 0x68}}) {
        // Only ten keys of each group have consecutive codes, for example kf16 = 54h + 3 = 57h.
        // F11 does not follow F10: it is 85h, not 3Bh + 10 = 45h.
        for (int i = 0; i < 10; ++i) {
            const std::string cap = "kf" + std::to_string(r.firstCapability + i);
            const KeyBinding* b = findKeyBinding(cap);
            // ASSERT ends the test here, before a null binding is dereferenced below.
            ASSERT_NE(b, nullptr) << cap;
            EXPECT_EQ(b->key, (PcKey{static_cast<std::uint8_t>(r.firstScan + i), true})) << cap;
        }
    }
}

TEST(KeyTable, PlainKeysAsCharacters) {
    EXPECT_EQ(findKeyBinding("kent")->key, (PcKey{13, false}));
    EXPECT_EQ(findKeyBinding("kbs")->key, (PcKey{8, false}));
    EXPECT_EQ(findKeyBinding("nonesuch"), nullptr);
}

// findKeyBinding returns the first match, so a second entry for the same capability could never be
// reached.
TEST(KeyTable, NoCapabilityTwice) {
    // Strings rather than the table's char pointers, so that names are compared by content and not
    // by address.
    std::set<std::string> capabilities;
    for (const KeyBinding& b : keyBindings()) EXPECT_TRUE(capabilities.insert(b.capability).second) << b.capability;
}

TEST(KeyDecoding, Characters) {
    struct Case {
        char32_t ch;
        DecodedKey expected;
    };
    // Break, Suspend and Ignore carry an empty key, while Escape still carries 27 for when Esc
    // stands alone. Characters without a special case go through code page 437: U+00E4 becomes
    // 84h, and U+20AC has no code there and is ignored.
    const Case cases[] = {
        {3, {KeyAction::Break, {}}},
        {26, {KeyAction::Suspend, {}}},
        {27, {KeyAction::Escape, {27, false}}},
        {'\r', {KeyAction::Key, {13, false}}},
        {'\n', {KeyAction::Key, {10, false}}},  // Ctrl+J is no Enter
        {127, {KeyAction::Key, {8, false}}},
        {8, {KeyAction::Key, {8, false}}},
        {9, {KeyAction::Key, {9, false}}},
        {19, {KeyAction::Key, {19, false}}},  // Ctrl+S
        {12, {KeyAction::Key, {12, false}}},  // Ctrl+L
        {17, {KeyAction::Key, {17, false}}},  // Ctrl+Q
        {'q', {KeyAction::Key, {'q', false}}},
        {' ', {KeyAction::Key, {' ', false}}},
        {0x00E4, {KeyAction::Key, {0x84, false}}},  // ä
        {0x20AC, {KeyAction::Ignore, {}}},
        {0, {KeyAction::Ignore, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeCharacter(c.ch), c.expected) << static_cast<std::uint32_t>(c.ch);
}

}  // namespace
}  // namespace quire
