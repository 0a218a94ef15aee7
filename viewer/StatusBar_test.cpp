// The two bars, the position indicator, the section title in the top bar and
// the bottom-bar message.
#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "viewer/StatusBar.h"

namespace quire::testing {
namespace {

// Each section has a heading line and 30 text lines, more than a page of the 25-row screen. With
// no titles the book is the single front line.
BookBuilder titledBook(int titles) {
    BookBuilder b;
    b.packed(false).shortTitle("Book");
    b.line("front");
    for (int i = 1; i <= titles; ++i) {
        b.section("Title " + std::to_string(i));
        for (int k = 0; k < 30; ++k) b.line("text");
    }
    return b;
}

TEST(NumberField, RightAlignsAndKeepsLongNumbers) {
    EXPECT_EQ(numberField(23, 5), "   23");
    EXPECT_EQ(numberField(100, 4), " 100");
    // A number too long for the field widens it instead of losing digits.
    EXPECT_EQ(numberField(123456, 5), "123456");
}

TEST(TopBar, RightPartDependsOnTitlesAndHelp) {
    struct Case {
        int titles;
        bool help;
        std::string right;
    };
    // Without titles the help flag changes nothing; with titles it decides whether F1 is shown.
    for (const Case& c : {Case{0, false, " <H>elp, <I>nfo "}, Case{0, true, " <H>elp, <I>nfo "},
                          Case{1, false, "<M>enu, <I>nfo "}, Case{3, true, " F1, <M>enu, <I>nfo "}}) {
        CoreHarness h(titledBook(c.titles).build());
        ASSERT_EQ(h.start(), CoreHarness::kRunning);
        // Start-up sets helpFound to true, so the case's value goes in afterwards and the bars are
        // drawn again.
        h.v.helpFound = c.help;
        drawStatusBars(h.v);
        const std::string top = h.liveRow(1);
        EXPECT_EQ(top.substr(80 - c.right.size()), c.right) << c.titles << c.help;
        EXPECT_EQ(top.substr(0, 4), "Book");
    }
}

TEST(TopBar, SectionTitleCentredBetweenLimits) {
    CoreHarness h(titledBook(2).build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // The tests may run where a HELP.DOC lies; the first half is without one.
    h.v.helpFound = false;
    drawStatusBars(h.v);
    // Left limit 4 + 3 = 7, right limit 65: "\x15-Title 1" (9 characters) starts at 7 + (59 - 9) / 2.
    const std::string top = h.liveRow(1);
    EXPECT_EQ(top.substr(31, 9), "\x15-Title 1");
    h.v.helpFound = true;
    drawStatusBars(h.v);
    // With F1 shown the right limit is 60: 54 columns less 9 leave 45, half of it is 22, and the
    // text starts at column 29, index 28.
    EXPECT_EQ(h.liveRow(1).substr(7 + (54 - 9) / 2 - 1, 9), "\x15-Title 1");
}

TEST(TopBar, LongerTitleIsReplacedCleanly) {
    BookBuilder b;
    b.packed(false).shortTitle("Book");
    b.section("A very much longer title of the book");
    for (int k = 0; k < 30; ++k) b.line("text");
    b.section("Short");
    for (int k = 0; k < 30; ++k) b.line("text");
    CoreHarness h(b.build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // Only the position is redrawn, not the whole bar, so leftovers of the first title would show
    // unless showSectionTitle blanks them.
    h.v.st.topLine = h.book.sectionStart(2);
    showPosition(h.v);
    const std::string top = h.liveRow(1);
    EXPECT_NE(top.find("\x15-Short"), std::string::npos);
    EXPECT_EQ(top.find("longer"), std::string::npos);
    EXPECT_EQ(top.find("title"), std::string::npos);
}

TEST(BottomBar, OutputKeysFollowThePermission) {
    struct Case {
        int permission;
        std::string keys;
    };
    // Permission 3 stands for the values that are neither 1 nor 2 and shows no output keys, like
    // 0.
    for (const Case& c : {Case{0, std::string(19, ' ')}, Case{1, "<P>rint,          "}, Case{2, "<P>rint, <T>o file,"},
                          Case{3, std::string(19, ' ')}}) {
        BookBuilder b = titledBook(0);
        b.outputPermission(static_cast<std::uint8_t>(c.permission));
        CoreHarness h(b.build());
        ASSERT_EQ(h.start(), CoreHarness::kRunning);
        std::string keys = c.keys;
        keys.resize(19, ' ');
        // The columns before the output keys add up to 53, so they start at index 53 and <Q>uit
        // follows at 72.
        EXPECT_EQ(h.liveRow(25).substr(53, 19), keys) << c.permission;
        EXPECT_EQ(h.liveRow(25).substr(72), " <Q>uit ");
    }
}

TEST(Message, CutAtEightyAndWaitsForAKey) {
    CoreHarness h(titledBook(0).build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // Kept for comparison, since the message must give way to the same bar.
    const std::string bar = h.liveRow(25);
    h.backend.key('k');
    showMessage(h.v, std::string(100, 'm'));
    // Two blanks and 78 letters fill the row, so the key hint is cut off. row() still shows the
    // message while liveRow() has the bar back, which lets both be checked after the call.
    EXPECT_EQ(h.row(25), "  " + std::string(78, 'm'));
    EXPECT_EQ(h.cell(1, 25).attr, h.v.messageAttr);
    // Proves that the message waited for the queued key and took it.
    EXPECT_EQ(h.backend.keysLeft(), 0u);
    EXPECT_EQ(h.liveRow(25), bar);

    h.backend.key('k');
    showMessage(h.v, "Short");
    EXPECT_EQ(h.row(25).substr(0, 26), "  Short.  Press any key.  ");
    // The message is 26 characters long, and the old bar stays visible to its right.
    EXPECT_EQ(h.row(25).substr(26), bar.substr(26));
}

}  // namespace
}  // namespace quire::testing
