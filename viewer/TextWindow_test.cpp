// Rows of the text window drawn from single book lines: margin, shift and its
// marks, cuts at column 80, tabs, letter groups, hidden prefixes, cell lines.
#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "viewer/TextWindow.h"

namespace quire::testing {
namespace {

// Draws line 1 of the book into row 2 with the given shift and returns the
// live cells of that row.
struct DrawnRow {
    std::string text;
    std::vector<TextAttribute> attrs;
};

DrawnRow drawLine(BookBuilder& b, int shift = 0, int line = 1) {
    CoreHarness h(b.build());
    EXPECT_EQ(h.start(), CoreHarness::kRunning);
    h.v.st.horizontalOffset = static_cast<std::uint8_t>(shift);
    drawTextRow(h.v, line, 2);
    DrawnRow r;
    r.text = h.liveRow(2);
    for (int x = 1; x <= 80; ++x) r.attrs.push_back(h.con.screen.at(x, 2).attr);
    return r;
}

char at(const DrawnRow& r, int x) { return r.text[static_cast<std::size_t>(x - 1)]; }

TEST(TextRow, MarginAndShiftMarks) {
    BookBuilder b;
    b.packed(false).leftMargin(4).line("abcdef");
    EXPECT_EQ(drawLine(b).text.substr(0, 10), "    abcdef");
    const DrawnRow one = drawLine(b, 1);
    EXPECT_EQ(at(one, 1), '\xAE');
    EXPECT_EQ(at(one, 4), 'a');
    const DrawnRow four = drawLine(b, 4);
    EXPECT_EQ(at(four, 1), '\xAE');
    EXPECT_EQ(at(four, 2), 'b');
    // A line wholly left of the window is blank but for the left mark.
    const DrawnRow gone = drawLine(b, 20);
    EXPECT_EQ(gone.text, "\xAE" + std::string(79, ' '));
}

// A margin of more than 80 columns (the byte allows 255) blanks its own row
// and leaves the rows below it, the bottom bar among them, as they were.
TEST(TextRow, MarginWiderThanTheRowStaysInItsRow) {
    for (const int shift : {0, 3}) {
        BookBuilder b;
        b.packed(false).leftMargin(235).line("abc");
        CoreHarness h(b.build());
        ASSERT_EQ(h.start(), CoreHarness::kRunning);
        const std::string bar = h.liveRow(25);
        writeAttrText(h.con, 1, 3, 0x07, std::string(80, 'z'));
        h.v.st.horizontalOffset = static_cast<std::uint8_t>(shift);
        drawTextRow(h.v, 1, 2);
        // The text starts past column 80: the row is cut, with its right mark.
        EXPECT_EQ(h.liveRow(2), (shift > 0 ? "\xAE" : " ") + std::string(78, ' ') + "\xAF") << shift;
        EXPECT_EQ(h.liveRow(3), std::string(80, 'z')) << shift;
        drawTextRow(h.v, 1, 24);
        EXPECT_EQ(h.liveRow(25), bar) << shift;
    }
}

TEST(TextRow, CutAtColumnEightyAndTheRightMark) {
    struct Case {
        int length;
        char col80;
    };
    for (const Case c : {Case{76, 'x'}, Case{77, 'x'}, Case{78, '\xAF'}}) {
        BookBuilder b;
        b.packed(false).leftMargin(4).line(std::string(static_cast<std::size_t>(c.length), 'x'));
        const DrawnRow r = drawLine(b);
        EXPECT_EQ(at(r, 5), 'x') << c.length;
        EXPECT_EQ(at(r, 80), c.col80) << c.length;
    }
}

TEST(TextRow, TabBlanksToTheEdge) {
    BookBuilder b;
    b.packed(false).line(std::string(75, 'x') + "\ty");
    const DrawnRow r = drawLine(b);
    EXPECT_EQ(r.text.substr(75), "     ");
    // A tab in the middle is 8 columns wherever it stands.
    BookBuilder b2;
    b2.packed(false).line("ab\tc");
    EXPECT_EQ(drawLine(b2).text.substr(0, 11), "ab        c");
}

TEST(TextRow, LetterGroupCutShowsTheRightMark) {
    BookBuilder b;
    b.dictionaryEntry(0, "ABCDE").line(std::string(77, 'x') + "\x7F");
    const DrawnRow r = drawLine(b);
    EXPECT_EQ(r.text.substr(77, 3), "AB\xAF");
}

TEST(TextRow, ToggleShiftedOutOfViewDoesNotColourWhatFollows) {
    BookBuilder b;
    b.packed(false).line("ab\x06" "cdef");
    const DrawnRow r = drawLine(b, 3);
    EXPECT_EQ(at(r, 2), 'e');
    EXPECT_EQ(r.attrs[1], 0x07);
    // Unshifted, the toggle colours the rest of the line and the fill.
    const DrawnRow plain = drawLine(b);
    EXPECT_EQ(plain.attrs[0], 0x07);
    EXPECT_EQ(plain.attrs[2], 0x0E);
    EXPECT_EQ(plain.attrs[79], 0x0E);
}

TEST(TextRow, EmphasisColours) {
    BookBuilder b;
    b.packed(false).line("\x06" "b\x05n\x10i\x11n\x03u\x04n");
    const DrawnRow r = drawLine(b);
    EXPECT_EQ(r.text.substr(0, 6), "bninun");
    const std::vector<TextAttribute> want{0x0E, 0x07, 0x0A, 0x07, 0x0F, 0x07};
    EXPECT_EQ(std::vector<TextAttribute>(r.attrs.begin(), r.attrs.begin() + 6), want);
}

TEST(TextRow, HiddenCharacterPrefixesAndFormFeed) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"hidden only", "\x1F", std::string(80, ' ')},
        {"hidden takes no column", "a\x1F" "b", "  ab"},
        {"screen-only marker", "-C-text", "  text"},
        {"program tag", "[X:date] run", "   run"},
        {"tag without end", "[X:date run", "  "},
        {"form feed", "a\x0C" "b", "  a b"},
    };
    for (const Case& c : cases) {
        BookBuilder b;
        b.packed(false).leftMargin(2).hiddenChar(0x1F).line(c.bytes);
        const DrawnRow r = drawLine(b);
        EXPECT_EQ(r.text.substr(0, c.shown.size()), c.shown) << c.name;
        EXPECT_EQ(r.text.substr(c.shown.size()), std::string(80 - c.shown.size(), ' ')) << c.name;
    }
}

TEST(TextRow, LiteralLineShowsHighBytesAsCharacters) {
    BookBuilder b;
    b.dictionaryEntry(1, "zz").literalLine("\x80\xC9\xCD");
    EXPECT_EQ(drawLine(b).text.substr(0, 3), "\x80\xC9\xCD");
    BookBuilder packed;
    packed.dictionaryEntry(1, "zz").line("a\x80");
    EXPECT_EQ(drawLine(packed).text.substr(0, 3), "azz");
}

TEST(TextRow, CellLines) {
    BookBuilder b;
    b.leftMargin(4).cellLine({{0x1F, '=', 40}, {0x1E, '-', 40}});
    const DrawnRow r = drawLine(b);
    EXPECT_EQ(r.text, std::string(40, '=') + std::string(40, '-'));
    EXPECT_EQ(r.attrs[0], 0x1F);
    EXPECT_EQ(r.attrs[79], 0x1E);

    BookBuilder wide;
    wide.cellLine({{0x07, '#', 100}, {0x1E, '*', 5}});
    EXPECT_EQ(drawLine(wide).text, std::string(80, '#'));

    // Shifted: the run that crosses the left edge shows its visible end.
    BookBuilder crossing;
    crossing.cellLine({{0x1A, 'a', 10}, {0x1B, 'b', 10}});
    const DrawnRow s = drawLine(crossing, 5);
    EXPECT_EQ(s.text.substr(0, 16), "\xAE" "aaaabbbbbbbbbb ");
    EXPECT_EQ(s.attrs[1], 0x1A);
    EXPECT_EQ(s.attrs[5], 0x1B);

    // A run longer than the window, shifted, fills its row and no other.
    BookBuilder longRun;
    longRun.cellLine({{0x1A, 'r', 200}, {0x1B, 's', 3}});
    longRun.line("next");
    CoreHarness h(longRun.build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    h.v.st.horizontalOffset = 1;
    drawPage(h.v);
    EXPECT_EQ(h.liveRow(2), "\xAE" + std::string(79, 'r'));
    EXPECT_EQ(h.liveRow(3).substr(0, 4), "\xAE" "xt ");

    BookBuilder plain;
    plain.cellLine({{0, '~', 3}}, false);
    const DrawnRow p = drawLine(plain);
    EXPECT_EQ(p.text.substr(0, 4), "~~~ ");
    EXPECT_EQ(p.attrs[0], 0x07);
}

TEST(TextRow, LinePastTheEndIsBlank) {
    BookBuilder b;
    b.packed(false).line("only");
    EXPECT_EQ(drawLine(b, 0, 2).text, std::string(80, ' '));
}

}  // namespace
}  // namespace quire::testing
