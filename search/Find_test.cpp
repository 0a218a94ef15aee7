// Tests of the find helpers: the line match, the hidden prefix, and which
// screen columns the highlight of a match may touch, checked against what the
// text window really draws.
#include "search/Find.h"

#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "viewer/TextWindow.h"

namespace quire::testing {
namespace {

// Table-driven checks of the find helpers in two layers. The line match and the hidden prefix
// length are tested on plain strings; the highlight columns are tested on a small book that is
// built, started and drawn, so the table is held against real screen cells as well as against the
// returned columns.
struct MatchCase {
    const char* name;
    std::string line;
    std::string key;  // already capitalised, as the find makes it
    int pos;
};

class FindInLine : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindInLine, FirstOccurrence) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(findInLine(c.line, c.key), c.pos) << c.name;
}

// Only a..z folds, so 0x84 in the line doesn't match 0x8E in the key. Literals such as "\x84" "a"
// are split because a hex escape would otherwise take the following letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInLine,
    ::testing::Values(MatchCase{"small letters fold", "a hello there", "HELLO", 3},
                      MatchCase{"mixed case", "HeLLo", "HELLO", 1},
                      MatchCase{"first of two", "ab ab", "AB", 1},
                      MatchCase{"code 128 and above is not folded", "\x84" "a", "\x8E" "A", 0},
                      MatchCase{"code 128 and above matches itself", "x\x84", "\x84", 2},
                      MatchCase{"capital key does not fold the line's 128+", "\x8E", "\x84", 0},
                      MatchCase{"empty key", "anything", "", 0},
                      MatchCase{"key longer than line", "ab", "ABC", 0},
                      MatchCase{"at the end", "the end", "END", 5}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must be unique within the suite.
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The result can exceed the line: "[Xno close" has 10 characters and gives 11, "[X" has 2 and
// gives 4. Code that uses it as an offset must allow for that.
TEST(HiddenPrefixLength, MarkerTagsAndOrdinaryLines) {
    EXPECT_EQ(hiddenPrefixLength("-C-screen only"), 3);
    EXPECT_EQ(hiddenPrefixLength("[Xprog]rest"), 7);
    EXPECT_EQ(hiddenPrefixLength("[X]]rest"), 4);       // the first "]" from position 4 on
    EXPECT_EQ(hiddenPrefixLength("[Xno close"), 11);    // length + 1
    EXPECT_EQ(hiddenPrefixLength("[X"), 4);             // at least 4
    EXPECT_EQ(hiddenPrefixLength("plain [X]"), 0);
    EXPECT_EQ(hiddenPrefixLength("-C"), 0);
}

// One line, one window setting, one match: the columns the highlight may
// touch and the characters the window shows there.
struct ColumnCase {
    const char* name;
    // The cell line is ten '=' followed by five '#', so a match at 9 of length 4 straddles both
    // runs and shows "==##".
    std::string bytes;       // the packed line (unpacked book), or "" for the cell line
    int margin;
    int shift;
    int pos, length;         // in the decoded line
    std::vector<int> columns;
    std::string shown;       // the screen characters at those columns
};

class ShownColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ShownColumns, MatchWindowDrawing) {
    const ColumnCase& c = GetParam();
    BookBuilder b;
    // The hidden character is set for every case, but only the case with 0x1F in its bytes meets
    // it.
    b.packed(false).leftMargin(static_cast<std::uint8_t>(c.margin)).hiddenChar(0x1F);
    if (c.bytes.empty()) {
        b.cellLine({{0x07, '=', 10}, {0x07, '#', 5}});
    } else {
        b.line(c.bytes);
    }
    CoreHarness h(b.build());
    // An assertion that ends the test, since the steps below need a running viewer.
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // The shift must be set before drawPage, because shownColumns reads the current window state
    // and the cells have to be drawn with the same shift.
    h.v.st.horizontalOffset = static_cast<std::uint8_t>(c.shift);
    drawPage(h.v);
    EXPECT_EQ(shownColumns(h.v, 1, c.pos, c.length), c.columns) << c.name;
    std::string shown;
    for (const int x : c.columns) shown.push_back(static_cast<char>(h.con.screen.at(x, 2).ch));
    EXPECT_EQ(shown, c.shown) << c.name;
}

// Puts the next character in column 79, so the tail added by a case decides what happens at
// columns 79 and 80.
const std::string kLong78 = std::string(78, 'a');

// For ordinary text, column = position - hidden prefix + margin - shift: position 1 with margin 4
// and shift 2 lands in column 3. With shift 8, positions 7..11 fall on -1..3; column 1 lies under
// the left mark, which leaves 2 and 3. Cell lines ignore the margin.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownColumns,
    ::testing::Values(
        ColumnCase{"plain", "hello world", 0, 0, 7, 5, {7, 8, 9, 10, 11}, "world"},
        ColumnCase{"margin", "hello world", 4, 0, 7, 5, {11, 12, 13, 14, 15}, "world"},
        ColumnCase{"shift", "hello world", 0, 3, 7, 5, {4, 5, 6, 7, 8}, "world"},
        ColumnCase{"shift cuts the start", "hello world", 0, 7, 7, 5, {2, 3, 4}, "rld"},
        ColumnCase{"left mark covers column 1", "hello world", 0, 8, 7, 5, {2, 3}, "ld"},
        ColumnCase{"shifted off entirely", "hello world", 0, 20, 7, 5, {}, ""},
        ColumnCase{"margin and shift", "hello world", 4, 2, 1, 5, {3, 4, 5, 6, 7}, "hello"},
        ColumnCase{"screen-only marker", "-C-abc", 0, 0, 4, 3, {1, 2, 3}, "abc"},
        ColumnCase{"screen-only marker and margin", "-C-abc", 2, 0, 4, 3, {3, 4, 5}, "abc"},
        ColumnCase{"match in the marker", "-C-abc", 0, 0, 1, 4, {1}, "a"},
        ColumnCase{"program tag", "[Xrun]go", 0, 0, 7, 2, {1, 2}, "go"},
        ColumnCase{"match in the tag", "[Xrun]go", 0, 0, 4, 4, {1}, "g"},
        ColumnCase{"toggles take no column", "a\x06" "bo\x05" "ld", 0, 0, 2, 4, {2, 3, 4, 5}, "bold"},
        ColumnCase{"tab is 8 columns", "a\tb", 0, 0, 1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "a        b"},
        ColumnCase{"hidden character is not drawn", "ab\x1F" "cd", 0, 0, 2, 3, {2, 3}, "bc"},
        ColumnCase{"cell line has no margin", "", 5, 0, 9, 4, {9, 10, 11, 12}, "==##"},
        ColumnCase{"cell line shifted", "", 0, 3, 9, 4, {6, 7, 8, 9}, "==##"},
        ColumnCase{"cell line shifted into its second run", "", 0, 11, 11, 4, {2, 3}, "##"},
        ColumnCase{"right edge", kLong78 + "wo", 0, 0, 79, 2, {79, 80}, "wo"},
        ColumnCase{"cut without a mark", kLong78 + "wor", 0, 0, 79, 3, {79, 80}, "wo"},
        ColumnCase{"right mark covers column 80", kLong78 + "words", 0, 0, 79, 4, {79}, "w"}),
    [](const auto& info) {
        // Names that differ only in punctuation or spaces would become equal here, so a new case
        // needs different words.
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace quire::testing
