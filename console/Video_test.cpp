// Tests of display detection, attribute composition and the direct cell
// writes (absolute 1-based screen coordinates).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"

namespace quire {
namespace {

// Checks how the reported colour depth and the no-colour setting become a video mode, an adapter
// type and the values derived from them, and how runs of characters and attributes land in the
// cell array. The detection cases build a Console on a headless backend and call initVideo before
// reading con.video, since the constructor settles only the mode. The write tests compare single
// cells, or the whole array where nothing may change. The last test covers the blink flag.
struct DisplayCase {
    const char* name;
    ColourDepth depth;
    bool noColor;
    std::uint8_t mode;
    std::uint8_t type;
    bool colour;
    bool egaVga;
    std::uint16_t segment;
    bool retrace;
};

// Makes GoogleTest print the case name when a check fails.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayDetection : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayDetection, ClassifiesTheTerminal) {
    const DisplayCase& c = GetParam();
    HeadlessBackend backend(25, c.depth, c.noColor);
    Console con(backend);
    initVideo(con);
    EXPECT_EQ(getVideoMode(con), c.mode);
    EXPECT_EQ(detectDisplayType(con), c.type);
    EXPECT_EQ(isColourDisplay(con), c.colour);
    EXPECT_EQ(hasEgaOrVga(con), c.egaVga);
    EXPECT_EQ(con.video.videoSegment, c.segment);
    EXPECT_EQ(con.video.waitForRetrace, c.retrace);
}

// Monochrome depth is tested before the no-colour setting, so both monochrome cases give mode 7.
// Eight colours count as CGA, the only case here that waits for retrace. NoColor256 keeps the VGA
// type, yet is no colour display because its mode is 2.
INSTANTIATE_TEST_SUITE_P(
    Terminals, DisplayDetection,
    testing::Values(
        DisplayCase{"Monochrome", ColourDepth::Monochrome, false, 7, kMonoAdapter, false, false, 0xB000, false},
        DisplayCase{"MonochromeNoColor", ColourDepth::Monochrome, true, 7, kMonoAdapter, false, false, 0xB000, false},
        DisplayCase{"EightColours", ColourDepth::Colour8, false, 3, kCgaDisplay, true, false, 0xB800, true},
        DisplayCase{"SixteenColours", ColourDepth::Colour16, false, 3, kVgaColour, true, true, 0xB800, false},
        DisplayCase{"Colours256", ColourDepth::Colour256, false, 3, kVgaColour, true, true, 0xB800, false},
        DisplayCase{"NoColor256", ColourDepth::Colour256, true, 2, kVgaColour, false, true, 0xB800, false}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// The adapter type comes from the backend and the segment from the mode, so initVideo has to run
// again after setVideoMode for the segment to follow.
TEST(VideoMode, ModeSevenSelectsMonoSegmentWhateverTheAdapter) {
    HeadlessBackend backend(25, ColourDepth::Colour256);
    Console con(backend);
    ASSERT_TRUE(hasEgaOrVga(con));
    setVideoMode(con, 7);
    initVideo(con);
    EXPECT_EQ(con.video.videoSegment, 0xB000);
    EXPECT_FALSE(con.video.waitForRetrace);
}

TEST(VideoMode, ColourAdapterInModeTwoIsNotAColourDisplay) {
    HeadlessBackend backend(25, ColourDepth::Colour16);
    Console con(backend);
    EXPECT_TRUE(isColourDisplay(con));
    setVideoMode(con, 2);
    EXPECT_FALSE(isColourDisplay(con));
    EXPECT_EQ(detectDisplayType(con), kVgaColour);
}

TEST(VideoMode, SettingAModeBlanksTheScreenAndHomesTheCursor) {
    HeadlessBackend backend(25);
    Console con(backend);
    writeAttrText(con, 5, 5, 0x1F, "text");
    // The cursor is put away from the corner directly, since writeAttrText does not move it.
    con.screen.cursorX = 40;
    con.screen.cursorY = 12;
    setVideoMode(con, 3);
    EXPECT_EQ(con.screen.at(5, 5), ScreenCell{});
    EXPECT_EQ(con.screen.cursorX, 1);
    EXPECT_EQ(con.screen.cursorY, 1);
}

// The parts are plain ints so that cases can go beyond the four bits each has in the attribute
// byte.
struct AttributeCase {
    int fg, bg;
    TextAttribute expected;
};

TEST(ComposeAttribute, JoinsForegroundAndBackgroundWithoutMasking) {
    // The result is the low byte of fg + 16 * bg. Foreground 18 spills into the background as 12h,
    // 7 + 128 sets the top bit for 87h, and background 17 gives 110h, cut to 10h.
    const AttributeCase cases[] = {
        {15, 1, 0x1F}, {15, 0, 0x0F}, {7, 9, 0x97}, {18, 0, 0x12},
        {7 + 128, 0, 0x87}, {0, 17, 0x10}, {0, 3, 0x30}, {7, 0, 0x07},
    };
    for (const AttributeCase& c : cases) {
        EXPECT_EQ(composeAttribute(c.fg, c.bg), c.expected) << "fg " << c.fg << " bg " << c.bg;
    }
}

class DirectWrites : public testing::Test {
protected:
    // Must come before con, which is constructed from it.
    HeadlessBackend backend{25};
    Console con{backend};

    // Reads along row y only and does not wrap as the writes do, so x + n - 1 must stay within
    // column 80.
    std::string chars(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(con.screen.at(x + i, y).ch));
        return s;
    }
};

// The run starts at cell index 2 * 80 + 78 = 238; indexes 240 and 241 are the first two cells of
// row 4.
TEST_F(DirectWrites, RunPastColumn80GoesOnInTheNextRow) {
    writeAttrText(con, 79, 3, 0x1E, "ABCD");
    EXPECT_EQ(con.screen.at(79, 3), (ScreenCell{'A', 0x1E}));
    EXPECT_EQ(con.screen.at(80, 3), (ScreenCell{'B', 0x1E}));
    EXPECT_EQ(con.screen.at(1, 4), (ScreenCell{'C', 0x1E}));
    EXPECT_EQ(con.screen.at(2, 4), (ScreenCell{'D', 0x1E}));
    EXPECT_EQ(con.screen.at(3, 4), ScreenCell{});
    EXPECT_EQ(con.screen.at(78, 3), ScreenCell{});
}

TEST_F(DirectWrites, NothingIsWrittenPastTheLastCell) {
    // Indexes 1998 and 1999 are the last of the 2000 cells, so Y and Z are dropped and do not come
    // round to row 1.
    writeAttrText(con, 79, 25, 0x70, "WXYZ");
    EXPECT_EQ(con.screen.at(79, 25), (ScreenCell{'W', 0x70}));
    EXPECT_EQ(con.screen.at(80, 25), (ScreenCell{'X', 0x70}));
    EXPECT_EQ(con.screen.cells.size(), 80u * 25u);
    EXPECT_EQ(con.screen.at(1, 1), ScreenCell{});
    writeCharsOnly(con, 80, 25, "QRS");
    // Of the 500 cells asked for only the last one on the screen exists.
    setAttributes(con, 80, 25, 0x4F, 500);
    EXPECT_EQ(con.screen.at(80, 25), (ScreenCell{'Q', 0x4F}));
    // Row 26 starts at index 2000, where the run stops at once. Row 0 starts at -80, and its five
    // negative indexes are skipped one by one.
    writeAttrText(con, 1, 26, 0x70, "below");
    writeAttrText(con, 1, 0, 0x70, "above");
    EXPECT_EQ(chars(1, 1, 5), "     ");
}

TEST_F(DirectWrites, EmptyStringWritesNothing) {
    const std::vector<ScreenCell> before = con.screen.cells;
    writeAttrText(con, 10, 10, 0x1F, "");
    writeCharsOnly(con, 10, 10, "");
    EXPECT_EQ(con.screen.cells, before);
}

TEST_F(DirectWrites, WritesDoNotMoveTheCursor) {
    con.screen.cursorX = 7;
    con.screen.cursorY = 9;
    writeAttrText(con, 1, 1, 0x07, "hello");
    EXPECT_EQ(con.screen.cursorX, 7);
    EXPECT_EQ(con.screen.cursorY, 9);
}

TEST_F(DirectWrites, CharsOnlyKeepEveryCellsAttribute) {
    const TextAttribute attrs[] = {0x1F, 0x4E, 0x07, 0xF0};
    // Four neighbouring cells get different attributes, so an attribute smeared along the run
    // would show.
    for (int i = 0; i < 4; ++i) writeAttrText(con, 20 + i, 7, attrs[i], "-");
    writeCharsOnly(con, 20, 7, "abcd");
    EXPECT_EQ(chars(20, 7, 4), "abcd");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(con.screen.at(20 + i, 7).attr, attrs[i]);
}

TEST_F(DirectWrites, SetAttributesKeepsCharactersAndWraps) {
    writeAttrText(con, 79, 2, 0x07, "wxyz");
    // The count is one short of the text, so z in column 2 of row 3 must keep 07h.
    setAttributes(con, 79, 2, 0x3A, 3);
    EXPECT_EQ(con.screen.at(79, 2), (ScreenCell{'w', 0x3A}));
    EXPECT_EQ(con.screen.at(80, 2), (ScreenCell{'x', 0x3A}));
    EXPECT_EQ(con.screen.at(1, 3), (ScreenCell{'y', 0x3A}));
    EXPECT_EQ(con.screen.at(2, 3), (ScreenCell{'z', 0x07}));
}

TEST_F(DirectWrites, SetAttributesWithCountZeroChangesNothing) {
    writeAttrText(con, 5, 5, 0x1F, "abc");
    const std::vector<ScreenCell> before = con.screen.cells;
    setAttributes(con, 5, 5, 0x70, 0);
    EXPECT_EQ(con.screen.cells, before);
}

TEST(Blink, OnlyCgaAndEgaVgaKindsSwitchIt) {
    struct Case {
        int kind;
        bool acts;
    };
    // Kinds 0 and 4 lie just outside the known ones and must be ignored like the monochrome kind.
    const Case cases[] = {{kAdapterMono, false}, {kAdapterCga, true}, {kAdapterEgaVga, true}, {0, false}, {4, false}};
    for (const Case& c : cases) {
        HeadlessBackend backend(25);
        Console con(backend);
        con.screen.blinkEnabled = true;
        disableBlink(con, c.kind);
        EXPECT_EQ(con.screen.blinkEnabled, !c.acts) << "kind " << c.kind;
        // Set by hand so that the enabling check starts from off even for kinds that disableBlink
        // ignores.
        con.screen.blinkEnabled = false;
        enableBlink(con, c.kind);
        EXPECT_EQ(con.screen.blinkEnabled, c.acts) << "kind " << c.kind;
    }
}

}  // namespace
}  // namespace quire
