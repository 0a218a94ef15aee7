// The section menu's parts: the layout for every title count, the moves of
// the highlight across columns, the colour choices and side shading, and the
// trimming and padding of the titles.
#include "navigation/SectionMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

// One row of the layout table. The x and rows fields of a column the layout does not have are 0,
// and a rows field of 0 makes the test skip that column.
struct LayoutCase {
    int n;
    int columns;
    int x1, x2, x3;
    int rows1, rows2, rows3;
    int topRow;
};

// Titles of 10 characters: every column position is its centre less 5.
class MenuLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

// Checks the layout's fields first, then places every title with titlePosition. The rows fields of
// each case add up to n, so a title placed at an unexpected column leaves some expected column
// short and fails the count.
TEST_P(MenuLayoutTable, ColumnsPositionsRowsAndTopRow) {
    const LayoutCase& c = GetParam();
    const MenuLayout l = computeMenuLayout(c.n, 10);
    EXPECT_EQ(l.columnCount, c.columns);
    EXPECT_EQ(l.topRow, c.topRow);
    EXPECT_EQ(l.rowsInColumn1, c.rows1);
    EXPECT_EQ(l.column1X, c.x1);
    // A column that is not used keeps MenuLayout's default of 1, not the table's 0, so its
    // position is compared only when the column exists.
    if (c.columns >= 2) {
        EXPECT_EQ(l.column2X, c.x2);
    }
    if (c.columns == 3) {
        EXPECT_EQ(l.column3X, c.x3);
    }
    // Count the titles that land in each column and check their rows run on
    // from topRow + 1 without a gap.
    std::map<int, std::vector<int>> rowsByColumn;
    // Titles are visited in rising order, so each column's vector ends up in the order of its
    // titles and can be compared index by index below.
    for (int k = 1; k <= c.n; ++k) {
        int x = 0, y = 0;
        titlePosition(l, k, x, y);
        rowsByColumn[x].push_back(y);
    }
    const std::vector<std::pair<int, int>> expected{{c.x1, c.rows1}, {c.x2, c.rows2}, {c.x3, c.rows3}};
    for (const auto& [x, count] : expected) {
        if (count == 0) continue;
        // An ASSERT, because the next loop indexes the vector up to count and must not run on a
        // shorter one.
        ASSERT_EQ(static_cast<int>(rowsByColumn[x].size()), count) << "column at " << x;
        for (int i = 0; i < count; ++i) EXPECT_EQ(rowsByColumn[x][static_cast<std::size_t>(i)], c.topRow + 1 + i);
    }
}

// The counts sit on both sides of each branch in computeMenuLayout. With 6 titles topRow is 14 - 3
// - 1 = 10, with 7 it is 14 - 3 = 11, and 16 gives 14 - 8 + 1 = 7. With 40 titles column 1 takes
// 13 + 1 = 14, the remaining 26 split into 13 and 13, and topRow is 14 - 7 = 7.
INSTANTIATE_TEST_SUITE_P(
    TitleCounts, MenuLayoutTable,
    ::testing::Values(LayoutCase{1, 1, 36, 0, 0, 1, 0, 0, 13}, LayoutCase{6, 1, 36, 0, 0, 6, 0, 0, 10},
                      LayoutCase{7, 1, 36, 0, 0, 7, 0, 0, 11}, LayoutCase{15, 1, 36, 0, 0, 15, 0, 0, 7},
                      LayoutCase{16, 1, 36, 0, 0, 16, 0, 0, 7}, LayoutCase{17, 2, 16, 56, 0, 9, 8, 0, 10},
                      LayoutCase{30, 2, 16, 56, 0, 15, 15, 0, 7}, LayoutCase{31, 2, 16, 56, 0, 16, 15, 0, 7},
                      LayoutCase{32, 2, 16, 56, 0, 16, 16, 0, 7}, LayoutCase{33, 3, 12, 36, 60, 11, 11, 11, 9},
                      LayoutCase{34, 3, 12, 36, 60, 12, 11, 11, 8}, LayoutCase{40, 3, 12, 36, 60, 14, 13, 13, 7},
                      LayoutCase{56, 3, 12, 36, 60, 19, 19, 18, 5}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "N" + std::to_string(info.param.n); });

TEST(MenuLayout, EveryTitleCountFitsBetweenTheBarsOnItsOwnCell) {
    for (int n = 1; n <= kMaxSectionTitles; ++n) {
        // computeMenuLayout cuts nothing itself, so the test passes the widest title each layout
        // can meet: 22 once there are three columns, since layOutMenu cuts to that, and the full
        // capacity below 33 titles. At 22 the columns start at 6, 30 and 54, and the last ends at
        // 75.
        const int width = n >= 33 ? kThreeColumnTitleWidth : kTitleCapacity;
        const MenuLayout l = computeMenuLayout(n, width);
        std::set<std::pair<int, int>> used;
        for (int k = 1; k <= n; ++k) {
            int x = 0, y = 0;
            titlePosition(l, k, x, y);
            // insert reports false in second when the cell is already taken, which would mean two
            // titles drawn over each other.
            EXPECT_TRUE(used.insert({x, y}).second) << n << " " << k;
            // Rows 2 to 24 leave the first and last rows of a 25-row screen to the frame and the
            // hint.
            EXPECT_GE(y, 2) << n;
            EXPECT_LE(y, 24) << n;
            EXPECT_GE(x, 1) << n;
            EXPECT_LE(x + width - 1, kScreenColumns) << n;
        }
    }
}

// A single key press: from and to are 1-based title numbers, and scan is the code of an extended
// key.
struct MoveCase {
    int n;
    int from;
    std::uint8_t scan;
    int to;
};

// Plain bytes, as moveMenuChoice takes them. In this namespace the names do not mean the key
// constants whose code member the menu reads.
constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kHome = 0x47, kEnd = 0x4F, kLeft = 0x4B, kRight = 0x4D;

TEST(MenuMoves, ArrowsHomeEndAndColumns) {
    // Moves sideways past the end of a shorter column are clamped to n: with 17 titles, Right from
    // 9 gives 9 + 9 = 18, so 17. With 34, Left from 12 gives 12 + 23 = 35, so 34, while Right from
    // 12 gives 24, the first title of column 3, because column 2 has only 11.
    const MoveCase cases[] = {
        // Up and Down wrap; Home and End; other extended keys change nothing.
        {10, 1, kUp, 10}, {10, 10, kDown, 1}, {10, 4, kUp, 3}, {10, 4, kDown, 5},
        {40, 17, kHome, 1}, {40, 17, kEnd, 40}, {10, 4, 0x3B, 4},
        // One column: Left and Right stay.
        {10, 4, kLeft, 4}, {10, 4, kRight, 4},
        // Two columns, N = 17: 9 and 8 titles.
        {17, 1, kRight, 10}, {17, 9, kRight, 17}, {17, 10, kRight, 1}, {17, 17, kRight, 8},
        {17, 3, kLeft, 12}, {17, 12, kLeft, 3}, {17, 9, kLeft, 17},
        // Three columns, N = 34: 12, 11 and 11 titles (lastInColumn2 = 23).
        {34, 12, kRight, 24}, {34, 1, kRight, 13}, {34, 13, kRight, 24}, {34, 23, kRight, 34},
        {34, 24, kRight, 1}, {34, 34, kRight, 11},
        {34, 1, kLeft, 24}, {34, 12, kLeft, 34}, {34, 13, kLeft, 1}, {34, 24, kLeft, 13}, {34, 34, kLeft, 23},
        // Three columns, N = 33: 11 each.
        {33, 11, kRight, 22}, {33, 22, kRight, 33}, {33, 33, kRight, 11}, {33, 1, kLeft, 23},
    };
    for (const MoveCase& c : cases) {
        // The title width of 10 has no effect here: a move depends on the column count,
        // rowsInColumn1 and lastInColumn2.
        const MenuLayout l = computeMenuLayout(c.n, 10);
        EXPECT_EQ(moveMenuChoice(l, c.n, c.from, c.scan), c.to)
            << "N=" << c.n << " from " << c.from << " key " << static_cast<int>(c.scan);
    }
}

// The two menuAttrs values are the window and highlight attributes that colour choice 1 takes from
// the book. With 0 titles the book has no sections, which is enough for the colour tests.
BookBuilder titledBook(int titles, std::uint8_t menuStyle) {
    BookBuilder b;
    b.packed(false).menuStyle(menuStyle).menuAttrs(0x1E, 0x4F);
    for (int i = 1; i <= titles; ++i) {
        b.section("T" + std::to_string(i));
        b.line("text");
    }
    return b;
}

// styleAfter is the menuStyle left in the book after the call, which differs from menuStyle only
// where a value above 50 is reset to 1.
struct ColourCase {
    std::uint8_t menuStyle;
    TextAttribute screen;
    TextAttribute highlight;
    std::uint8_t styleAfter;
};

TEST(MenuColours, ChoiceByUnitsDigitOnAColourDisplay) {
    // Style 23 has units digit 3, so it gets 7 on 0 with highlight 0 on 4: 0x07 and 0x40. A digit
    // of 0 means choice 10, for 0 and 50 alike. Style 57 is reset before the digit is taken, so it
    // gives choice 1 and not 7.
    const ColourCase cases[] = {
        {1, 0x1E, 0x4F, 1},   {2, 0x07, 0x30, 2},   {3, 0x07, 0x40, 3},  {4, 0x4F, 0x30, 4},
        {5, 0x2F, 0x02, 5},   {6, 0x02, 0x70, 6},   {7, 0x02, 0x20, 7},  {8, 0x6F, 0xE0, 8},
        {9, 0x9F, 0x0F, 9},   {10, 0x9F, 0xF0, 10}, {0, 0x9F, 0xF0, 0},  {23, 0x07, 0x40, 23},
        {50, 0x9F, 0xF0, 50}, {51, 0x1E, 0x4F, 1},  {57, 0x1E, 0x4F, 1}, {255, 0x1E, 0x4F, 1},
    };
    for (const ColourCase& c : cases) {
        // A new book for each case, because chooseMenuColours may write the style back.
        ViewerHarness h(titledBook(0, c.menuStyle).build());
        const MenuColours m = chooseMenuColours(h.v);
        EXPECT_EQ(composeAttribute(m.windowForeground, m.windowBackground), c.screen) << int(c.menuStyle);
        EXPECT_EQ(m.highlightAttr, c.highlight) << int(c.menuStyle);
        EXPECT_EQ(h.book.menuStyle(), c.styleAfter) << int(c.menuStyle);
    }
}

TEST(MenuColours, MonochromeIgnoresTheChoiceAndKeepsTheStyle) {
    // 57 shows that the monochrome branch returns before the reset of styles above 50.
    for (std::uint8_t style : {1, 4, 57}) {
        ViewerHarness h(titledBook(0, style).build(), 25, ColourDepth::Monochrome);
        const MenuColours m = chooseMenuColours(h.v);
        EXPECT_EQ(composeAttribute(m.windowForeground, m.windowBackground), 0x0F);
        EXPECT_EQ(m.highlightAttr, 0x70);
        EXPECT_EQ(h.book.menuStyle(), style);
    }
}

TEST(SideShading, ByTensOfTheMenuStyle) {
    // The left side is 11 + 5 + 3 + 1 = 20 characters and the right 19, which with the 41 of the
    // panel's middle fill 80 columns.
    const std::string graded = std::string(11, '\xB0') + std::string(5, '\xB1') + std::string(3, '\xB2') + "\xDB";
    const std::string gradedRight = "\xDB" + std::string(3, '\xB2') + std::string(5, '\xB1') + std::string(10, '\xB0');
    // Each pair of styles marks the two ends of a range. 200 falls in the last one, since
    // sideShading applies no limit of 50 itself.
    const struct {
        std::uint8_t style;
        std::string left, right;
    } cases[] = {
        {0, graded, gradedRight},
        {10, graded, gradedRight},
        {11, std::string(20, '\xB0'), std::string(19, '\xB0')},
        {20, std::string(20, '\xB0'), std::string(19, '\xB0')},
        {21, std::string(20, '\xB1'), std::string(19, '\xB1')},
        {30, std::string(20, '\xB1'), std::string(19, '\xB1')},
        {31, std::string(20, '\xB2'), std::string(19, '\xB2')},
        {40, std::string(20, '\xB2'), std::string(19, '\xB2')},
        {41, std::string(20, '\xDB'), std::string(19, '\xDB')},
        {200, std::string(20, '\xDB'), std::string(19, '\xDB')},
    };
    for (const auto& c : cases) {
        const SideShading s = sideShading(c.style);
        EXPECT_EQ(s.left, c.left) << int(c.style);
        EXPECT_EQ(s.right, c.right) << int(c.style);
    }
}

// The longest title is stored with two trailing spaces, so a length of 14 and not 16 proves that
// trimming comes before measuring.
TEST(PadSectionTitles, TrimsThenPadsToTheLongest) {
    BookBuilder b;
    b.packed(false);
    b.section("Short   ");
    b.line("a");
    b.section("A longer title  ");
    b.line("b");
    b.section("Mid");
    b.line("c");
    ViewerHarness h(b.build());
    padSectionTitles(h.v, h.session.nav);
    EXPECT_EQ(h.session.nav.maxTitleLength, 14);
    EXPECT_EQ(h.book.sectionTitle(1), "Short         ");
    EXPECT_EQ(h.book.sectionTitle(2), "A longer title");
    EXPECT_EQ(h.book.sectionTitle(3), "Mid           ");
}

// With no titles neither loop runs and the longest length stays at its starting 0.
TEST(PadSectionTitles, NoTitlesGivesLengthZero) {
    ViewerHarness h(numberedBook(3).build());
    padSectionTitles(h.v, h.session.nav);
    EXPECT_EQ(h.session.nav.maxTitleLength, 0);
}

TEST(LayOutMenu, ThreeColumnsCutLongTitlesInTheRecordForGood) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= 40; ++i) {
        // One title of 30 characters is enough to pad all forty to 30, so every title is over the
        // limit of 22 when the layout is made.
        b.section(i == 7 ? std::string(30, 'x') : "Title " + std::to_string(i));
        b.line("text");
    }
    ViewerHarness h(b.build());
    padSectionTitles(h.v, h.session.nav);
    ASSERT_EQ(h.session.nav.maxTitleLength, 30);
    const MenuLayout l = layOutMenu(h.v, h.session.nav);
    EXPECT_EQ(l.columnCount, 3);
    // The position comes from the second layout, made after the cut: half of 22 is 11, whereas the
    // uncut 30 would have given 17 - 15 = 2.
    EXPECT_EQ(l.column1X, 17 - 11);
    EXPECT_EQ(h.session.nav.maxTitleLength, 22);
    EXPECT_EQ(h.book.sectionTitle(7), std::string(22, 'x'));
    // The cut also shortens the padding, so short titles stay as long as maxTitleLength: 7
    // characters and 15 spaces.
    EXPECT_EQ(h.book.sectionTitle(1), "Title 1" + std::string(15, ' '));
    // A later layout finds nothing more to cut.
    layOutMenu(h.v, h.session.nav);
    EXPECT_EQ(h.book.sectionTitle(7), std::string(22, 'x'));
    EXPECT_EQ(h.session.nav.maxTitleLength, 22);
}

TEST(LayOutMenu, TwoColumnsKeepLongTitles) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= 20; ++i) {
        b.section(i == 3 ? std::string(40, 'y') : "Title " + std::to_string(i));
        b.line("text");
    }
    ViewerHarness h(b.build());
    padSectionTitles(h.v, h.session.nav);
    const MenuLayout l = layOutMenu(h.v, h.session.nav);
    EXPECT_EQ(l.columnCount, 2);
    // Half of 40 is 20, so the columns start at 21 - 20 = 1 and 61 - 20 = 41; titles of 40
    // characters then meet without overlapping.
    EXPECT_EQ(l.column1X, 1);
    EXPECT_EQ(l.column2X, 41);
    EXPECT_EQ(h.book.sectionTitle(3), std::string(40, 'y'));
}

}  // namespace
}  // namespace quire::testing
