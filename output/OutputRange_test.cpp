// Tests of the output range question: each answer and default, books with
// and without sections, with and without a marked block, and the freeze of a
// block that still follows the window.
#include "output/OutputRange.h"

#include <gtest/gtest.h>

#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

// Checks the output range question by queueing keys on a headless viewer and comparing the range
// that comes back. The table cases call chooseOutputRange directly on books of 100 lines or none,
// with the window position and block set by hand in the viewer state. Two tests let the key script
// run out in order to read the status row while the question or message is still on it, and the
// last drives whole commands through the viewer's own key loop.
enum class Book { NoSections, Sections, Empty };

BookImage makeBook(Book kind) {
    BookBuilder b;
    b.packed(false).outputPermission(2);
    if (kind == Book::Empty) {
        // The builder wants a line; the image then says it has none.
        BookImage img = b.line("x").build();
        img.setRecordWord(rec::lineCount, 0);
        return img;
    }
    for (int i = 1; i <= 10; ++i) b.line("intro " + std::to_string(i));
    if (kind == Book::Sections) b.section(std::nullopt, false);  // 11..40
    for (int i = 11; i <= 40; ++i) b.line("one " + std::to_string(i));
    if (kind == Book::Sections) b.section(std::nullopt, false);  // 41..100
    for (int i = 41; i <= 100; ++i) b.line("two " + std::to_string(i));
    return b.build();
}

// One answer and its expected range. Key 13 stands for Enter, which takes the default, and 27 for
// Esc. With cancelled set, the line numbers and marked are not compared.
struct RangeCase {
    const char* name;
    Book book;
    int top;
    bool mark;  // block 5..8
    std::uint8_t key;
    bool cancelled;
    int first, last;
    bool marked;
};

class OutputRangeAnswers : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OutputRangeAnswers, RangeForAnswer) {
    const RangeCase& c = GetParam();
    ViewerHarness h(makeBook(c.book));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.v.st.topLine = static_cast<std::uint16_t>(c.top);
    if (c.mark) {
        h.v.st.markOn = true;
        h.v.st.markFirst = 5;
        h.v.st.markLast = 8;
    }
    h.backend.key(c.key);
    if (c.key == 'M' && !c.mark) h.backend.key(' ');  // the message waits for a key
    const std::optional<OutputRange> r = chooseOutputRange(h.v);
    EXPECT_EQ(r.has_value(), !c.cancelled) << c.name;
    // No key may be left over: one answers the question, and M without a block needs a second to
    // dismiss the message.
    EXPECT_EQ(h.backend.keysLeft(), 0u) << c.name;
    if (c.cancelled || !r) return;
    EXPECT_EQ(r->firstLine, c.first) << c.name;
    EXPECT_EQ(r->lastLine, c.last) << c.name;
    EXPECT_EQ(r->isMarkedBlock, c.marked) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OutputRangeAnswers,
    ::testing::Values(
        RangeCase{"whole", Book::Sections, 50, false, 'W', false, 1, 100, false},
        RangeCase{"section", Book::Sections, 50, false, 'S', false, 41, 100, false},
        RangeCase{"enter_without_block_is_section", Book::Sections, 20, false, 13, false, 11, 40, false},
        RangeCase{"above_first_section_is_section_1", Book::Sections, 3, false, 'S', false, 11, 40, false},
        RangeCase{"no_sections_section_is_whole", Book::NoSections, 50, false, 'S', false, 1, 100, false},
        RangeCase{"screen", Book::Sections, 20, false, 'C', false, 20, 42, false},
        RangeCase{"screen_stops_at_last_line", Book::Sections, 90, false, 'C', false, 90, 100, false},
        RangeCase{"marked", Book::Sections, 20, true, 'M', false, 5, 8, true},
        RangeCase{"enter_with_block_is_marked", Book::NoSections, 20, true, 13, false, 5, 8, true},
        RangeCase{"lower_case_answer", Book::Sections, 50, false, 'w', false, 1, 100, false},
        RangeCase{"marked_without_block_cancels", Book::Sections, 20, false, 'M', true, 0, 0, false},
        RangeCase{"esc", Book::Sections, 20, true, 27, true, 0, 0, false},
        RangeCase{"empty_book_whole", Book::Empty, 1, false, 'W', false, 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputRange, NoBlockMessage) {
    ViewerHarness h(makeBook(Book::Sections));
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('M');  // the script ends while the message waits
    // Running out of keys throws ProgramExit from inside the wait, so the message is still on the
    // status row when it is checked.
    try {
        chooseOutputRange(h.v);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(h.row(25).substr(0, 72),
              "  No text has been marked.  Press \"B\" to mark a block.  Press any key.  ");
}

TEST(OutputRange, QuestionAndDefaultLetter) {
    for (const bool mark : {false, true}) {
        ViewerHarness h(makeBook(Book::Sections));
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.v.st.markOn = mark;
        // No key is queued here, so the exception leaves the question on the screen with its
        // default letter.
        try {
            chooseOutputRange(h.v);
        } catch (const ProgramExit&) {
        }
        const std::string q = " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ";
        // The rest of the 80 columns must be blank, which shows that the old status text was wiped
        // before the question was written.
        EXPECT_EQ(h.row(25), q + (mark ? "M" : "S") + std::string(80 - q.size() - 1, ' '));
        // Columns count from 1, so the cursor belongs one past the length of the question, on the
        // default letter.
        EXPECT_EQ(h.backend.presented.cursorX, static_cast<int>(q.size()) + 1);
    }
}

TEST(OutputRange, FreezesFollowingBlockWhateverTheAnswer) {
    for (const std::uint8_t key : {std::uint8_t{27}, std::uint8_t{'W'}}) {
        ViewerHarness h(makeBook(Book::NoSections));
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.key('B').extended(0x50).extended(0x50);  // mark and follow two lines down
        h.backend.key('T').key(key);
        if (key == 'W') h.backend.key(27);  // leave the file-name prompt
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_TRUE(h.v.st.markOn);
        EXPECT_FALSE(h.v.st.markFollows);
        const int first = h.v.st.markFirst, last = h.v.st.markLast;
        // Two more steps down would stretch a block that still followed the window, so unchanged
        // ends prove that it was frozen.
        h.backend.extended(0x50).extended(0x50);
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_EQ(h.v.st.markFirst, first) << int(key);
        EXPECT_EQ(h.v.st.markLast, last) << int(key);
    }
}

}  // namespace
}  // namespace quire::testing
