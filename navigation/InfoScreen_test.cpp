// The information screen: the framed window over the text, the centred
// lines, the key that closes it, and the covered cells put back exactly.
#include "navigation/InfoScreen.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

BookBuilder infoBook(int infoLines) {
    BookBuilder b = numberedBook(200);
    b.shortTitle("Info book").outputPermission(2);
    for (int i = 1; i <= infoLines; ++i) b.infoLine("Information line " + std::to_string(i));
    return b;
}

// A viewer on a book of ten information lines, with a marked block over the
// window's rows so that its colours must come back too.
std::unique_ptr<ViewerHarness> markedViewer(int rows) {
    auto h = std::make_unique<ViewerHarness>(infoBook(10).build(), rows);
    EXPECT_EQ(h->start(), ViewerHarness::kRunning);
    // The block starts at the last text row and follows the window up to row 9.
    h->backend.key('B');
    for (int i = 0; i < rows - 10; ++i) h->backend.extended(kDown.code);
    EXPECT_EQ(h->run(), kScriptEnded);
    return h;
}

class InfoScreenRows : public ::testing::TestWithParam<int> {};

TEST_P(InfoScreenRows, WindowStaysAtRowsSixToTwenty) {
    const int rows = GetParam();
    auto h = markedViewer(rows);
    const TextScreen before = h->backend.presented;
    h->backend.key('I');
    EXPECT_EQ(h->run(), kScriptEnded);  // waiting inside the window
    const TextScreen& open = h->backend.presented;
    EXPECT_EQ(h->cell(8, 6).attr, 0x1F);
    EXPECT_EQ(h->cell(9, 6).ch, 0xDA);
    EXPECT_EQ(h->cell(71, 6).ch, 0xBF);
    EXPECT_EQ(h->cell(9, 20).ch, 0xC0);
    EXPECT_EQ(h->cell(71, 20).ch, 0xD9);
    EXPECT_EQ(h->cell(72, 13).attr, 0x1F);
    for (int i = 1; i <= 10; ++i) {
        const std::string text = "Information line " + std::to_string(i);
        const int x = 10 + (61 - static_cast<int>(text.size())) / 2;
        EXPECT_EQ(h->row(i + 7).substr(static_cast<std::size_t>(x - 1), text.size()), text) << i;
        EXPECT_EQ(h->cell(x, i + 7).attr, 0x1F);
    }
    // Outside the window nothing changed.
    for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
            if (x >= 8 && x <= 72 && y >= 6 && y <= 20) continue;
            EXPECT_EQ(open.at(x, y), before.at(x, y)) << x << "," << y;
        }
    }
}

TEST_P(InfoScreenRows, AnyKeyGivesBackEveryCoveredCell) {
    auto h = markedViewer(GetParam());
    const TextScreen before = h->backend.presented;
    ASSERT_EQ(before.at(1, 9).attr, h->v.markAttr);
    ASSERT_EQ(before.at(1, 8).attr, h->v.colours.normalAttr);
    h->backend.key('I').key('x');
    EXPECT_EQ(h->run(), kScriptEnded);
    EXPECT_EQ(h->backend.presented.cells, before.cells);
    EXPECT_EQ(h->backend.presented.cursorVisible, before.cursorVisible);
    EXPECT_EQ(textAttr(h->con), h->v.colours.normalAttr);
    EXPECT_TRUE(h->con.windows.savedRegions.empty());
}

INSTANTIATE_TEST_SUITE_P(ScreenHeights, InfoScreenRows, ::testing::Values(25, 43, 50),
                         [](const auto& info) { return "rows" + std::to_string(info.param); });

TEST(InfoScreen, NoLinesStillWaitsAndTheClosingKeyIsUsedUp) {
    ViewerHarness h(infoBook(0).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('I');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.cell(9, 6).ch, 0xDA);
    for (int x = 10; x <= 70; ++x) EXPECT_EQ(h.cell(x, 8).ch, ' ');

    // Down closes the window and does not move the text.
    ViewerHarness g(infoBook(0).build());
    ASSERT_EQ(g.start(), ViewerHarness::kRunning);
    const TextScreen before = g.backend.presented;
    g.backend.key('I').extended(kDown.code);
    EXPECT_EQ(g.run(), kScriptEnded);
    EXPECT_EQ(g.v.st.topLine, 1);
    EXPECT_EQ(g.backend.presented.cells, before.cells);
}

TEST(InfoScreen, ExtendedKeyClosesItWithoutReachingTheCommandLoop) {
    ViewerHarness h(infoBook(3).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.helpFound = false;
    const TextScreen before = h.backend.presented;
    // F1 would otherwise report the missing help file on the bottom bar.
    h.backend.key('i').extended(kF1.code);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.backend.presented.cells, before.cells);
}

TEST(InfoScreen, FullWidthLineStartsAtColumnEleven) {
    BookBuilder b = numberedBook(30);
    b.infoLine(std::string(58, 'w'));
    ViewerHarness h(b.build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('I');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.cell(10, 8).ch, ' ');
    EXPECT_EQ(h.cell(11, 8).ch, 'w');
    EXPECT_EQ(h.cell(68, 8).ch, 'w');
    EXPECT_EQ(h.cell(69, 8).ch, ' ');
}

TEST(InfoScreen, MonochromePanelIsGreyOnBlack) {
    ViewerHarness h(infoBook(1).build(), 25, ColourDepth::Monochrome);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    const PanelColours p = panelColours(h.v);
    EXPECT_EQ(p.foreground, 7);
    EXPECT_EQ(p.background, 0);
    h.backend.key('I');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.cell(8, 6).attr, 0x07);
    EXPECT_EQ(h.cell(40, 8).attr, 0x07);
}

}  // namespace
}  // namespace quire::testing
