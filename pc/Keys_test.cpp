// The PC's keys: Alt with a character, and a key with its modifiers in the
// PC's order of precedence.
#include "pc/Keys.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

// Expected codes are literals, so a wrong entry in altKey's tables shows: '9' gives 0x78 + 8 =
// 0x80, and '0' comes after it at 0x81.
TEST(PcKeys, AltWithACharacter) {
    struct Case {
        char32_t ch;
        std::uint8_t scan;
    };
    const Case cases[] = {
        {'c', 0x2E}, {'C', 0x2E}, {'a', 0x1E}, {'q', 0x10}, {'p', 0x19}, {'l', 0x26}, {'z', 0x2C},
        {'m', 0x32}, {'x', 0x2D}, {'1', 0x78}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
        {'[', 0x1A}, {']', 0x1B}, {';', 0x27}, {'\'', 0x28}, {'`', 0x29}, {'\\', 0x2B}, {',', 0x33},
        {'.', 0x34}, {'/', 0x35},
    };
    // The cast lets the failure message print the character; each case is ASCII, so nothing is
    // lost.
    for (const Case& c : cases) EXPECT_EQ(altKey(c.ch), std::optional<PcKey>(PcKey{c.scan, true})) << char(c.ch);
    EXPECT_EQ(altKey('!'), std::nullopt);
    EXPECT_EQ(altKey(27), std::nullopt);
    // Only ASCII letters are folded and looked up, so a lower-case letter beyond them gives
    // nothing.
    EXPECT_EQ(altKey(0x00E4), std::nullopt);
}


TEST(PcKeys, AltGoesBeforeCtrlAndCtrlBeforeShift) {
    struct Case {
        Modifiers held;
        std::optional<PcKey> up, centre;
    };
    // With all three held, kCentre gives nothing: Alt is chosen first, and its 0 does not fall
    // back to Ctrl's 0x8F.
    const Case cases[] = {
        {{}, PcKey{0x48, true}, PcKey{0x4C, true}},
        {{.shift = true}, PcKey{0x48, true}, std::nullopt},
        {{.ctrl = true}, PcKey{0x8D, true}, PcKey{0x8F, true}},
        {{.shift = true, .ctrl = true}, PcKey{0x8D, true}, PcKey{0x8F, true}},
        {{.alt = true}, PcKey{0x98, true}, std::nullopt},
        {{.shift = true, .ctrl = true, .alt = true}, PcKey{0x98, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The flags print as digits in the order Shift, Ctrl, Alt, so 110 means Shift and Ctrl.
        EXPECT_EQ(modified(kUp, c.held), c.up) << c.held.shift << c.held.ctrl << c.held.alt;
        EXPECT_EQ(modified(kCentre, c.held), c.centre) << c.held.shift << c.held.ctrl << c.held.alt;
    }
}

TEST(PcKeys, AKeyAloneIsItsScanCodeExtended) {
    EXPECT_EQ(PcKey(kF1), (PcKey{0x3B, true}));
    EXPECT_EQ(ctrl(kF7), (PcKey{0x64, true}));
    // F12 is at index 11, outside the run of codes that ends with F10.
    EXPECT_EQ(alt(functionKey(12)), (PcKey{0x8C, true}));
    EXPECT_NE(PcKey(kPgDn), ordinary('Q'));  // 51h: the same code, another key
}

}  // namespace
}  // namespace quire
