// Scenario tests of the navigation windows: the whole viewer on the headless
// backend opening on its section menu, moving, choosing, cancelling and
// quitting there, and reaching the menu, the information screen and the
// shipped help file from the command loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "navigation/SectionMenu.h"
#include "tests/support/ViewerHarness.h"
#include "viewer/TextWindow.h"

namespace quire::testing {
namespace {

// Low nibble is the foreground, high nibble the background: 0x1F is bright white on blue, 0x70
// black on light grey. Tests that set their own attributes or use a monochrome display expect
// other values.
constexpr TextAttribute kScreen = 0x1F, kHighlight = 0x70;  // the builder's menu colours, choice 1

// Strips trailing blanks and keeps leading ones, so a comparison still notices text that has
// shifted sideways. An all-blank row becomes the empty string.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A book of `titles` sections named "Section k", ten lines each, after two
// lines of front matter.
BookBuilder menuBook(int titles, int titleLines = 2) {
    BookBuilder b;
    b.packed(false).shortTitle("Menu book");
    // The conditions add up: a value of 3 gives all three title lines, 1 just the first. The
    // number matters to callers because the panel height and the row of the quit box depend on it.
    if (titleLines >= 1) b.titleLine("The Menu Book");
    if (titleLines >= 2) b.titleLine("by Nobody");
    if (titleLines >= 3) b.titleLine("third edition");
    b.line("front 1").line("front 2");
    for (int k = 1; k <= titles; ++k) {
        b.section("Section " + std::to_string(k));
        for (int j = 1; j <= 10; ++j) b.line(std::string("S").append(std::to_string(k)).append(" line ").append(std::to_string(j)));
    }
    return b;
}

// Looks for the hint on the bottom row of the current screen height. False does not prove that the
// menu is closed: a picture menu, or a list that reaches the bottom row, is open without a hint.
bool showsMenu(const ViewerHarness& h) { return h.row(h.v.st.screenRows).find(std::string(kMenuHint)) != std::string::npos; }

// Title k of three "Section k" titles: column 37, row 12 + k.
int titleRow(int k) { return 12 + k; }
// Screen columns count from 1 while string positions count from 0, hence the kTitleColumn - 1 in
// the substr calls and the plain kTitleColumn in the cell calls.
constexpr int kTitleColumn = 37;

// No keys are scripted, so the result of start tells the two openings apart: kRunning means
// start-up finished without needing a key, kScriptEnded means something was already waiting for
// one. The counts 0, 1 and 2 lie on both sides of the limit.
TEST(MenuStartUp, OnlyBooksWithTwoOrMoreTitlesOpenOnTheMenu) {
    for (int titles : {0, 1, 2}) {
        ViewerHarness h(menuBook(titles).build());
        const int result = h.start();
        if (titles < 2) {
            EXPECT_EQ(result, ViewerHarness::kRunning) << titles;
            EXPECT_EQ(trimmed(h.row(2)), "front 1") << titles;
            // The bar colour in the top left corner shows that the text window, and not the menu
            // panel, owns row 1.
            EXPECT_EQ(h.cell(1, 1).attr, h.v.colours.barAttr) << titles;
        } else {
            EXPECT_EQ(result, kScriptEnded);  // waiting on the menu
            EXPECT_TRUE(showsMenu(h));
        }
    }
}

class BoxedMenu : public ::testing::TestWithParam<int> {};

// The parameter is the screen height. Only the bottom border, the hint and the corners move with
// it; the panel and the titles are expected at fixed rows.
TEST_P(BoxedMenu, BorderTitlePanelTitlesAndHint) {
    const int rows = GetParam();
    ViewerHarness h(menuBook(3).build(), rows);
    EXPECT_EQ(h.start(), kScriptEnded);
    // Blinking is off while the menu is up; the quit tests check that it is on again once the
    // program ends.
    EXPECT_FALSE(h.backend.presented.blinkEnabled);
    // Border around the whole screen below the panel.
    EXPECT_EQ(h.cell(1, rows).ch, 0xC0);
    EXPECT_EQ(h.cell(80, rows).ch, 0xD9);
    EXPECT_EQ(h.cell(1, 10).ch, 0xB3);
    EXPECT_EQ(h.cell(80, 10).ch, 0xB3);
    // The panel: rows 1..4 for two title lines, graded shading on both sides.
    const SideShading shade = sideShading(1);
    // The row adds up to 80 columns: 20 of left shading, 41 of panel edge and 19 of right shading.
    EXPECT_EQ(h.row(1), shade.left + std::string(41, '\xDF') + shade.right);
    EXPECT_EQ(h.row(4), shade.left + std::string(41, '\xDC') + shade.right);
    EXPECT_EQ(h.row(2).substr(0, 20), shade.left);
    // Title lines are centred on the full 80 columns with the remainder dropped: (80 - 13) / 2 =
    // 33 for the first line and (80 - 9) / 2 = 35 for the second, both counted from 0.
    EXPECT_EQ(h.row(2).substr(33, 13), "The Menu Book");
    EXPECT_EQ(h.cell(34, 2).attr, 0x1E);
    EXPECT_EQ(h.row(3).substr(35, 9), "by Nobody");
    // Row 5, directly under the panel, already has the plain vertical side: the border has no top
    // corners of its own there.
    EXPECT_EQ(h.cell(1, 5).ch, 0xB3);
    // Titles at the same rows on every height; title 1 highlighted.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(h.row(titleRow(k)).substr(kTitleColumn - 1, 9), "Section " + std::to_string(k));
        EXPECT_EQ(h.cell(kTitleColumn, titleRow(k)).attr, k == 1 ? kHighlight : kScreen);
    }
    const int hintX = 1 + (80 - static_cast<int>(kMenuHint.size())) / 2;
    EXPECT_EQ(h.row(rows).substr(static_cast<std::size_t>(hintX - 1), kMenuHint.size()), kMenuHint);
    EXPECT_EQ(h.cell(hintX, rows).attr, kScreen);
    // Drawing must also leave the console's current attribute at the menu colour, not at the
    // highlight or the panel title's colour.
    EXPECT_EQ(textAttr(h.con), kScreen);
}

INSTANTIATE_TEST_SUITE_P(ScreenHeights, BoxedMenu, ::testing::Values(25, 43, 50),
                         [](const auto& info) { return "rows" + std::to_string(info.param); });

TEST(BoxedMenu, LongestListOnTwentyFourRowsKeepsItsLastRowForTitles) {
    ViewerHarness h(menuBook(56).build(), 24);
    EXPECT_EQ(h.start(), kScriptEnded);
    const MenuLayout layout = layOutMenu(h.v, h.session.nav);
    // The rest of the test depends on this layout, so a mismatch stops it here. topRow is the row
    // above the first title: with 19 titles in column 1 it is 5, the titles fill rows 6 to 24, and
    // Section 19 takes the row where the hint would stand.
    ASSERT_EQ(layout.topRow + layout.rowsInColumn1, 24);
    EXPECT_EQ(h.row(24).find(std::string(kMenuHint)), std::string::npos);
    EXPECT_NE(h.row(24).find("Section 19"), std::string::npos);
    // On 25 rows the same list leaves the hint its row.
    ViewerHarness tall(menuBook(56).build(), 25);
    EXPECT_EQ(tall.start(), kScriptEnded);
    EXPECT_TRUE(showsMenu(tall));
}

TEST(MenuChoice, DownAndEnterOpenTheSectionAndRedraw) {
    ViewerHarness h(menuBook(3).build());
    // The keys are queued before start because the menu opens inside start and reads them there.
    // Without the Enter, start would end with kScriptEnded instead of kRunning.
    h.backend.extended(kDown.code).key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.session.nav.menuChoice, 2);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(2));
    EXPECT_EQ(trimmed(h.row(2)), "S2 line 1");
    // Character 15h is the section sign in the DOS character set. The hex escape ends at the
    // hyphen, which is no hex digit; a letter from A to F there would be taken into the escape.
    EXPECT_NE(h.row(1).find("\x15-Section 2"), std::string::npos);
    EXPECT_EQ(h.row(1).substr(0, 9), "Menu book");
    EXPECT_EQ(h.row(25).substr(0, 4), " L: ");
    // Chosen, not cancelled: the window went to the highlighted title.
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(h.session.nav.menuChoice));
    EXPECT_FALSE(h.backend.presented.cursorVisible);
}

TEST(MenuChoice, CancelKeepsTheWindowAndTheNextOpeningHighlightsTheLastTitle) {
    ViewerHarness h(menuBook(3).build());
    h.backend.extended(kDown.code).extended(kDown.code).key('c');
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.v.st.topLine, 1);
    // Cancelled: the window did not go to the highlighted title.
    EXPECT_NE(h.v.st.topLine, h.book.sectionStart(h.session.nav.menuChoice));
    EXPECT_EQ(trimmed(h.row(2)), "front 1");
    EXPECT_EQ(h.cell(1, 1).attr, h.v.colours.barAttr);

    // A non-zero shift is set so that the check at the end can show that opening, cancelling and
    // choosing leave it alone.
    h.v.st.horizontalOffset = 2;
    h.backend.key('m');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(3)).attr, kHighlight);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(1)).attr, kScreen);

    // The previous run returned with the menu still open, so M is sent again to open it before
    // Enter. Enter alone then takes title 3, the remembered one.
    h.backend.key('M').key(kEnter);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(3));
    EXPECT_EQ(h.v.st.horizontalOffset, 2);
}

TEST(MenuChoice, UpOnTheFirstTitleWrapsToTheLast) {
    ViewerHarness h(menuBook(3).build());
    h.backend.extended(kUp.code).key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(3));
    // The opposite wrap: the menu reopens on title 3, and Down from the last title goes to the
    // first.
    h.backend.key('M').extended(kDown.code).key(kEnter);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(1));
}

TEST(MenuChoice, RightFromTheTwelfthOfThirtyFourTitlesLandsOnTheTwentyFourth) {
    ViewerHarness h(menuBook(34).build());
    // Starts at 1 and so sends 11 Downs, from title 1 to title 12. Right then moves on by 12,
    // giving 24. If 34 titles split into columns of 12, 11 and 11, as 40 split into 14, 13 and 13,
    // column 2 ends at 23 and this lands on the top of column 3.
    for (int i = 1; i < 12; ++i) h.backend.extended(kDown.code);
    h.backend.extended(kRight.code).key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.session.nav.menuChoice, 24);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(24));
}

TEST(MenuChoice, TheHighlightMovesOnTheScreen) {
    ViewerHarness h(menuBook(3).build());
    h.backend.extended(kDown.code).extended(kDown.code);
    EXPECT_EQ(h.start(), kScriptEnded);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(1)).attr, kScreen);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(2)).attr, kScreen);
    // Column 45 is the last character of "Section 3", so the highlight has to cover the whole
    // title and not just its start. The two titles passed on the way must be back in the screen
    // colour.
    EXPECT_EQ(h.cell(kTitleColumn + 8, titleRow(3)).attr, kHighlight);
}

TEST(MenuQuit, EscShowsTheQuitBox) {
    ViewerHarness h(menuBook(3).build());
    h.backend.key(kEsc);
    EXPECT_EQ(h.start(), kScriptEnded);
    // Two title lines: y = 25 div 2 - 1 = 11; the box spans rows 10..16.
    EXPECT_EQ(h.cell(21, 10).ch, 0xC9);
    EXPECT_EQ(h.cell(61, 10).ch, 0xBB);
    EXPECT_EQ(h.cell(21, 16).ch, 0xC8);
    EXPECT_EQ(h.cell(61, 16).ch, 0xBC);
    // The question stands two rows below y, in row 13, and its 12 characters fill columns 35 to
    // 46.
    EXPECT_EQ(h.row(13).substr(34, 12), kMenuQuitText);
    EXPECT_EQ(h.cell(35, 13).attr, kScreen);
    // The titles under the box are covered.
    EXPECT_EQ(h.row(titleRow(2)).substr(kTitleColumn - 1, 9), std::string(9, ' '));
}

TEST(MenuQuit, QuitBoxRowFollowsTheTitleLines) {
    ViewerHarness h(menuBook(3, 3).build(), 50);
    h.backend.key(kEsc);
    EXPECT_EQ(h.start(), kScriptEnded);
    // With three title lines y is 50 div 2 = 25, without the 1 taken off for two lines. The box
    // again starts at y - 1 = 24 and the text stands at y + 2 = 27.
    EXPECT_EQ(h.cell(21, 24).ch, 0xC9);  // y = 25
    EXPECT_EQ(h.row(27).substr(34, 12), kMenuQuitText);
}

TEST(MenuQuit, NoOrEscReturnsToTheSameMenu) {
    // The reference picture: the same menu with title 2 highlighted and no quit box opened. The
    // cases below must come back to it cell for cell, so leftovers of the box or a lost highlight
    // would show.
    ViewerHarness before(menuBook(3).build());
    before.backend.extended(kDown.code);
    EXPECT_EQ(before.start(), kScriptEnded);
    // The braces need one common element type for the loop to deduce, so the letters are written
    // as std::uint8_t to match kEsc. Esc counts as a no here: it closes the box and does not quit.
    for (std::uint8_t answer : {std::uint8_t{'N'}, std::uint8_t{'n'}, kEsc}) {
        ViewerHarness h(menuBook(3).build());
        // An extended key (PgDn reads as "Q") is not an answer.
        h.backend.extended(kDown.code).key(kEsc).extended(kPgDn.code).key('x').key(answer);
        EXPECT_EQ(h.start(), kScriptEnded) << answer;
        EXPECT_EQ(h.backend.presented.cells, before.backend.presented.cells) << answer;
    }
    // An equal picture does not prove that the menu still takes keys, so this viewer answers N and
    // then opens the highlighted section 2.
    ViewerHarness h(menuBook(3).build());
    h.backend.extended(kDown.code).key(kEsc).key('N').key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(2));
}

TEST(MenuQuit, QAndYesEndTheProgramWithTheScreenGivenBack) {
    // Q quits from the menu at once, while Esc asks first and takes Y or Q as a yes. The result 0
    // comes from start itself, since the menu was opened there.
    const std::vector<std::vector<std::uint8_t>> scripts{{'Q'}, {'q'}, {kEsc, 'Y'}, {kEsc, 'y'}, {kEsc, 'Q'}};
    for (const auto& script : scripts) {
        ViewerHarness h(menuBook(3).build());
        for (std::uint8_t k : script) h.backend.key(k);
        EXPECT_EQ(h.start(), 0) << script.size() << script.back();
        EXPECT_GE(h.backend.leaves, 1);
        EXPECT_TRUE(h.backend.presented.cursorVisible);
        EXPECT_TRUE(h.backend.presented.blinkEnabled);
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(trimmed(h.row(y)), "");
    }
}

TEST(MenuQuit, ExtendedKeysWithTheCodesOfQAndCDoNothing) {
    ViewerHarness h(menuBook(3).build());
    // PgDn is 51h ("Q") and Ctrl+F6 63h reads as "C": neither leaves the menu.
    h.backend.extended(kPgDn.code).extended(0x63).key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // Chosen, not cancelled: the window went to the highlighted title.
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(h.session.nav.menuChoice));
}

TEST(MenuKeys, MenuKeysOpenItOnlyWithTwoOrMoreTitles) {
    struct Case {
        int titles;
        std::uint8_t key;
        bool extended;
        bool opens;
    };
    const Case cases[] = {{3, 'M', false, true},        {3, 'm', false, true},          {3, kF10.code, true, true},
                          {3, kF7.ctrl, true, true}, {3, kEsc, false, true},          {1, 'M', false, false},
                          {1, kF10.code, true, false},   {0, 'M', false, false}};
    for (const Case& c : cases) {
        ViewerHarness h(menuBook(c.titles).build());
        // A book with two or more titles starts inside the menu, and C leaves it for the command
        // loop. With fewer titles no menu reads the key, and it would stay queued in front of the
        // key under test.
        if (c.titles >= 2) h.backend.key('C');
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        if (c.extended) {
            h.backend.extended(c.key);
        } else {
            h.backend.key(c.key);
        }
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_EQ(showsMenu(h), c.opens) << c.titles << " " << int(c.key);
    }
}

TEST(MenuKeys, EscWithOneTitleAsksTheCommandLoopQuestion) {
    ViewerHarness h(menuBook(1).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key(kEsc);
    EXPECT_EQ(h.run(), kScriptEnded);
    // With fewer than two titles Esc has no menu to open, so the question appears on the bottom
    // row and the script ends while it waits.
    EXPECT_EQ(h.row(25).substr(0, 17), "  Quit? (Y/N) Y  ");
}

TEST(MenuKeys, QuitFromTheMenuOpenedInTheCommandLoop) {
    ViewerHarness h(menuBook(3).build());
    h.backend.key('C');
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('M').key('Q');
    // The quit result has to pass from the menu through the command loop, so run returns 0 and not
    // kScriptEnded.
    EXPECT_EQ(h.run(), 0);
}

TEST(MenuTitles, LongTitleInAFortyTitleBookIsCutTo22ForGood) {
    BookBuilder b;
    b.packed(false);
    b.line("front");
    for (int k = 1; k <= 40; ++k) {
        b.section(k == 7 ? std::string(30, 'x') : "Title " + std::to_string(k));
        b.line("text " + std::to_string(k));
    }
    ViewerHarness h(b.build());
    h.backend.key('C');
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // Checked before M is sent: the cut happens during start-up and changes the title held by the
    // book, not merely what the menu draws.
    EXPECT_EQ(h.book.sectionTitle(7), std::string(22, 'x'));
    EXPECT_EQ(h.session.nav.maxTitleLength, 22);
    h.backend.key('M');
    EXPECT_EQ(h.run(), kScriptEnded);
    // Three columns at 6, 30 and 54; 14 rows in column 1 from row 8.
    EXPECT_EQ(h.row(14).substr(5, 24), std::string(22, 'x') + "  ");
    EXPECT_EQ(h.row(8).substr(5, 22), "Title 1" + std::string(15, ' '));
    // Column 1 holds 14 titles, so column 2 begins with 15. Column 3 begins with 28, which leaves
    // 13 for column 2.
    EXPECT_EQ(h.row(8).substr(29, 8), "Title 15");
    EXPECT_EQ(h.row(8).substr(53, 8), "Title 28");
    EXPECT_EQ(h.book.sectionTitle(7), std::string(22, 'x'));
}

TEST(MenuColourChoice, StyleAboveFiftyGivesChoiceOneWithGradedShadingAndReadsOne) {
    BookBuilder b = menuBook(3, 1);
    b.menuStyle(57).menuAttrs(0x2E, 0x5F);
    ViewerHarness h(b.build());
    EXPECT_EQ(h.start(), kScriptEnded);
    // The style is rewritten in the book itself, from 57 to 1, yet the shading expected is
    // sideShading(0) and not the sideShading(1) of the BoxedMenu test. The stored style alone
    // therefore no longer tells which shading was drawn.
    EXPECT_EQ(h.book.menuStyle(), 1);
    const SideShading graded = sideShading(0);
    EXPECT_EQ(h.row(1).substr(0, 20), graded.left);
    EXPECT_EQ(h.row(1).substr(61, 19), graded.right);
    EXPECT_EQ(h.cell(1, 1).attr, 0x2E);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(1)).attr, 0x5F);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(2)).attr, 0x2E);
}

TEST(MenuColourChoice, MonochromeUsesWhiteOnBlackAndLeavesTheStyle) {
    BookBuilder b = menuBook(3, 1);
    b.menuStyle(57);
    ViewerHarness h(b.build(), 25, ColourDepth::Monochrome);
    EXPECT_EQ(h.start(), kScriptEnded);
    // On a monochrome display the style stays 57, unlike the colour case above, and the sides are
    // solid blocks instead of graded shading.
    EXPECT_EQ(h.book.menuStyle(), 57);
    EXPECT_EQ(h.row(1).substr(0, 20), std::string(20, '\xDB'));
    EXPECT_EQ(h.cell(1, 1).attr, 0x0F);
    EXPECT_EQ(h.cell(kTitleColumn, titleRow(1)).attr, 0x70);
}

TEST(PictureMenu, MenuLinesMakeTheBackgroundWithoutBorderOrHint) {
    // One picture is shorter than the 25-row screen and one longer. With 5 lines, rows 6 to 25
    // must be blank; with 30, the picture is cut at row 25 and the second loop has nothing to
    // check.
    for (int pictureLines : {5, 30}) {
        BookBuilder b = menuBook(3, 2);
        for (int i = 1; i <= pictureLines; ++i) b.menuLine("Picture " + std::to_string(i));
        ViewerHarness h(b.build());
        h.backend.key('C');
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        // The picture must ignore the text window's shift: with 3 columns applied, "Picture 1"
        // would lose its first letters.
        h.v.st.horizontalOffset = 3;
        h.backend.key('M');
        EXPECT_EQ(h.run(), kScriptEnded);
        for (int y = 1; y <= std::min(pictureLines, 25); ++y) {
            // Rows 13 to 15 carry the titles over the picture and are left out here; the title of
            // section 2 is checked separately below.
            if (y >= titleRow(1) && y <= titleRow(3)) continue;
            EXPECT_EQ(trimmed(h.row(y)), "Picture " + std::to_string(y)) << pictureLines;
        }
        for (int y = pictureLines + 1; y <= 25; ++y) {
            if (y >= titleRow(1) && y <= titleRow(3)) continue;
            EXPECT_EQ(trimmed(h.row(y)), "") << y;
        }
        EXPECT_EQ(h.row(titleRow(2)).substr(kTitleColumn - 1, 9), "Section 2");
        EXPECT_EQ(h.row(25).find("Select"), std::string::npos);

        // The first viewer was left inside the open menu. This one cancels it, to check that the
        // shift of 3 is kept and the text window works again.
        ViewerHarness g(b.build());
        g.backend.key('C');
        ASSERT_EQ(g.start(), ViewerHarness::kRunning);
        g.v.st.horizontalOffset = 3;
        g.backend.key('M').key('c');
        EXPECT_EQ(g.run(), kScriptEnded);
        EXPECT_EQ(g.v.st.horizontalOffset, 3);
        // The text window draws no line past the end once the menu is gone.
        drawTextRow(g.v, g.v.st.lineCount + 1, 2);
        // Reads liveRow because the row was drawn by a direct call to drawTextRow, after run had
        // returned.
        EXPECT_EQ(trimmed(g.liveRow(2)), "");
        EXPECT_EQ(g.cell(1, 1).attr, g.v.colours.barAttr);
    }
}

TEST(MenuAndBlock, TheMarkedBlockFollowsTheJump) {
    ViewerHarness h(menuBook(3).build());
    h.backend.key('C');
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // B starts the block before the jump, so its end must move along with the window to the last
    // line visible from section 2.
    h.backend.key('B').key('M').extended(kDown.code).key(kEnter);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, h.book.sectionStart(2));
    EXPECT_EQ(h.v.st.markLast, lastVisibleLine(h.v));
}

TEST(InformationScreen, OpensOverTheTextAndGivesItBack) {
    BookBuilder b = menuBook(3);
    b.infoLine("About this book");
    ViewerHarness h(b.build());
    h.backend.extended(kDown.code).key(kEnter);
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    // A copy of the whole screen, taken in section 2 so that falling back to the start of the book
    // would not pass as a restored screen. The second viewer repeats the same keys before opening
    // and closing the information screen.
    const TextScreen before = h.backend.presented;
    h.backend.key('I');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_NE(h.row(8).find("About this book"), std::string::npos);
    ViewerHarness g(b.build());
    g.backend.extended(kDown.code).key(kEnter);
    ASSERT_EQ(g.start(), ViewerHarness::kRunning);
    g.backend.key('I').key(' ');
    EXPECT_EQ(g.run(), kScriptEnded);
    EXPECT_EQ(g.v.st.topLine, g.book.sectionStart(2));
    EXPECT_EQ(g.backend.presented.cells, before.cells);
}

// The HELP.DOC that ships with quire, at the root of the source tree.
std::string shippedHelpPath() {
    // Three steps up from this source file: to its folder, to tests, then to the root. __FILE__ is
    // fixed when the test is compiled, so the source tree must still be reachable under that path
    // when it runs.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "HELP.DOC").string();
}

TEST(ShippedHelp, DosTextOfKeyLinesThatFitOnTwentyFiveRows) {
    // Binary mode keeps the CR LF pairs as they are; text mode on Windows would turn each into a
    // single LF and the searches below would fail.
    std::ifstream in(shippedHelpPath(), std::ios::binary);
    ASSERT_TRUE(in) << shippedHelpPath();
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops a short file here, since size() - 2 is unsigned and would wrap to a huge position.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    int lines = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        // Must be an ASSERT: going on with npos would make start wrap round to 1, and the loop
        // would not end.
        ASSERT_NE(end, std::string::npos);
        const std::string line = bytes.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_NE(line.find(": "), std::string::npos) << line;
        // 78 is the 80 columns less one on each side; the text of the help window begins in column
        // 2.
        EXPECT_LE(line.size(), 78u) << line;
        ++lines;
        start = end + 2;
    }
    EXPECT_GE(lines, 10);
    // All of it shows on the smallest screen quire accepts: 24 rows less 4.
    EXPECT_LE(lines, 20);
}

TEST(ShippedHelp, HAndF1ShowItWholeAndTheTextComesBack) {
    for (bool f1 : {false, true}) {
        // Builds a viewer in the command loop with the help key queued but not yet run. One is
        // then run as it is, to look at the open window; the other gets a further key first, to
        // look at the screen after closing.
        auto viewer = [&] {
            auto h = std::make_unique<ViewerHarness>(menuBook(3).build());
            h->backend.key('C');
            // An ASSERT would not compile here, because it returns without a value and this lambda
            // returns the viewer.
            EXPECT_EQ(h->start(), ViewerHarness::kRunning);
            // The result of the help lookup is put in by hand, path and both flags together, so
            // that the viewer shows the file from the source tree.
            h->session.nav.helpPath = shippedHelpPath();
            h->session.nav.helpLookedUp = true;
            h->v.helpFound = true;
            if (f1) {
                h->backend.extended(kF1.code);
            } else {
                h->backend.key('H');
            }
            return h;
        };
        auto shown = viewer();
        ViewerHarness& h = *shown;
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_EQ(h.row(1).substr(37, 6), " Help ");
        EXPECT_EQ(h.row(3).substr(1, 15), "Down, Space, J:");
        // The key part, up to and including the colon, is yellow: 15 characters in columns 2 to
        // 16. Column 17 is already in the normal bright white.
        EXPECT_EQ(h.cell(2, 3).attr, 0x1E);
        EXPECT_EQ(h.cell(17, 3).attr, 0x1F);
        // The first help line stands in row 3, so the twentieth is in row 22. This ties the test
        // to HELP.DOC having 20 lines with these first and last keys; changing them means changing
        // these checks.
        EXPECT_EQ(h.row(22).substr(1, 4), "Esc:");  // the twentieth and last line
        auto closed = viewer();
        closed->backend.key('x');
        EXPECT_EQ(closed->run(), kScriptEnded);
        EXPECT_EQ(trimmed(closed->row(2)), "front 1");
        EXPECT_NE(closed->row(1).find(" F1, <M>enu, <I>nfo "), std::string::npos);
    }
}

}  // namespace
}  // namespace quire::testing
