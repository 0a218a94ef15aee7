// Tests of the text attribute: its composition, its parts and the ANSI
// colour order.
#include "pc/Attributes.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(Attributes, PcToAnsiSwapsRedAndBlue) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColour(pc), expected[pc]) << pc;
}

TEST(Attributes, ComposedAndTakenApart) {
    struct Case {
        int fg, bg;
        TextAttribute attr;
        int background;  // what backgroundOf gives back
        bool bit7;
    };
    const Case cases[] = {
        {kLightGrey, kBlack, 0x07, 0, false},  {kYellow, kBlue, 0x1E, 1, false},
        {kBlack, kCyan, 0x30, 3, false},       {kWhite, kRed, 0x4F, 4, false},
        {kBlue, kLightGrey, 0x71, 7, false},   {kYellow, kDarkGrey, 0x8E, 0, true},  // bit 7 set
        {kWhite, kWhite, 0xFF, 7, true},
    };
    for (const Case& c : cases) {
        const TextAttribute a = composeAttribute(c.fg, c.bg);
        EXPECT_EQ(a, c.attr) << c.fg << " on " << c.bg;
        EXPECT_EQ(foregroundOf(a), c.fg) << int(a);
        EXPECT_EQ(backgroundOf(a), c.background) << int(a);
        EXPECT_EQ(hasBit7(a), c.bit7) << int(a);
    }
}

}  // namespace
}  // namespace quire
