// Status-row questions and the current-section lookup.
#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "viewer/Questions.h"
#include "viewer/TextWindow.h"

namespace quire::testing {
namespace {

TEST(AskText, EscAndEnterReturnTheStartingText) {
    CoreHarness h(numberedBook(50).build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // Esc cancels: no answer, and the caller keeps its starting text.
    h.backend.keys("abc").key(27);
    // The typed letters are dropped along with the edit; the result is empty, not "start".
    EXPECT_EQ(askText(h.v, "Text to find: ", "start"), std::nullopt);
    h.backend.key(13);
    EXPECT_EQ(askText(h.v, "Text to find: ", "start"), std::optional<std::string>("start"));
    h.backend.keys("new").key(13);
    // The first typed letter replaces the starting text instead of being added to it.
    EXPECT_EQ(askText(h.v, "Text to find: ", "start"), std::optional<std::string>("new"));
    // The bars are back afterwards.
    EXPECT_EQ(h.liveRow(25).substr(0, 4), " L: ");
    EXPECT_FALSE(h.con.screen.cursorVisible);
}

TEST(AskSingleKey, EnterTakesDefaultExtendedKeysIgnored) {
    CoreHarness h(numberedBook(50).build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    h.backend.key(13);
    EXPECT_EQ(askSingleKey(h.v, " <A>ppend or <O>verwrite ? ", "AO\x1B", 'A'), std::optional<std::uint8_t>('A'));
    // The question has 27 characters, so the default letter and the cursor stand in column 28.
    EXPECT_EQ(h.backend.presented.cursorX, 28);
    EXPECT_EQ(h.row(25).substr(0, 29), " <A>ppend or <O>verwrite ? A ");
    // End (4Fh, "O") is extended and ignored; x is not accepted; o is.
    h.backend.extended(0x4F).key('x').key('o');
    EXPECT_EQ(askSingleKey(h.v, "? ", "AO\x1B", 'A'), std::optional<std::uint8_t>('O'));
    // The Esc answer also proves that End was skipped before: End taken as "O" would have given
    // the same result there, but left x and o queued to answer this question with "O".
    h.backend.key(27);
    EXPECT_EQ(askSingleKey(h.v, "? ", "AO\x1B", 'A'), std::nullopt);
}

TEST(CurrentSection, Lookup) {
    BookBuilder b;
    b.packed(false);
    for (int i = 0; i < 4; ++i) b.line("front");
    for (int s = 1; s <= 5; ++s) {
        // The section call adds a line of its own and the section starts on the line after it: 4
        // front lines, heading on 5, start at 6.
        b.section(std::nullopt);
        for (int i = 0; i < 9; ++i) b.line("text");
    }
    CoreHarness h(b.build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    // Sections start at 6, 16, 26, 36, 46; the book has 54 lines.
    struct Case {
        int top, first, last, section;
    };
    // In order: inside a section, on a start, in the last section, before the first, and on the
    // first start.
    for (const Case c : {Case{30, 26, 35, 3}, Case{26, 26, 35, 3}, Case{50, 46, 54, 5}, Case{2, 6, 15, 0},
                         Case{6, 6, 15, 1}}) {
        h.v.st.topLine = static_cast<std::uint16_t>(c.top);
        EXPECT_EQ(currentSectionFirst(h.v), c.first) << c.top;
        // Checked after currentSectionFirst, because that call sets the field.
        EXPECT_EQ(h.v.st.currentSection, c.section) << c.top;
        EXPECT_EQ(currentSectionLast(h.v), c.last) << c.top;
    }
}

TEST(CurrentSection, BookWithoutSectionsIsOneSection) {
    CoreHarness h(numberedBook(40).build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    h.v.st.topLine = 20;
    EXPECT_EQ(currentSectionFirst(h.v), 1);
    EXPECT_EQ(h.v.st.currentSection, 0);
    // Without sections the range is the whole book, wherever the window stands.
    EXPECT_EQ(currentSectionLast(h.v), 40);
}

TEST(CurrentSection, OneSectionBeforeItsStart) {
    BookBuilder b;
    b.packed(false).line("a").line("b");
    b.section("S");
    b.line("c");
    CoreHarness h(b.build());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    EXPECT_EQ(currentSectionFirst(h.v), 4);
    EXPECT_EQ(currentSectionLast(h.v), 4);
}

}  // namespace
}  // namespace quire::testing
