/* Tests of the built-in sample book (made from examples/sample-book.md):
 * sound, within every limit, and holding each kind of content a book can have. Lines are 1-based; widths are
 * screen columns after the left margin. */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "book/LineDecoder.h"
#include "book/SampleImage.h"
#include "book/Validator.h"

namespace quire {
namespace {

class SampleBook : public ::testing::Test {
protected:
    BookImage book = sampleBook();
    DecoderState state;
};

TEST_F(SampleBook, IsSoundAndWithinItsLimits) {
    EXPECT_EQ(validateBook(book), "");
    EXPECT_GE(book.lineCount(), 300);
}

TEST_F(SampleBook, Settings) {
    EXPECT_EQ(book.shortTitle(), "quire");
    EXPECT_EQ(book.outputPermission(), 2);
    EXPECT_EQ(book.titleLineCount(), 3);
    EXPECT_GE(book.infoLineCount(), 4);
    EXPECT_GE(book.leftMargin(), 1);
    EXPECT_NE(book.packedFlag(), 0);
    EXPECT_GE(book.sectionTitleCount(), 4);
    EXPECT_LE(book.sectionTitleCount(), 7);  // six chapters and the opening text
    EXPECT_EQ(book.sectionCount(), book.sectionTitleCount());
}

TEST_F(SampleBook, EachSectionFollowsAHiddenLineAndStartsWithItsTitle) {
    // The text before the first heading is the first section, titled by the
    // book; every other section opens with its heading.
    ASSERT_GE(book.sectionCount(), 2);
    EXPECT_EQ(book.sectionStart(1), 2);
    EXPECT_EQ(book.sectionTitle(1), "quire");
    for (int i = 1; i <= book.sectionCount(); ++i) {
        const int start = book.sectionStart(i);
        EXPECT_EQ(lineText(book, state, start - 1, true), std::string(1, static_cast<char>(book.hiddenChar())));
        if (i > 1) {
            EXPECT_EQ(lineText(book, state, start, false), book.sectionTitle(i));
        }
    }
}

TEST_F(SampleBook, DictionaryIsRealAndUsed) {
    std::set<std::string> groups;
    for (int k = 0; k < 128; ++k) {
        const std::string g(book.dictionaryEntry(k));
        EXPECT_GE(g.size(), 2u) << k;
        for (char c : g) EXPECT_TRUE(c >= ' ' && c <= '~' && c != static_cast<char>(book.hiddenChar())) << k;
        groups.insert(g);
    }
    EXPECT_EQ(groups.size(), 128u);
    std::size_t codes = 0;
    const std::size_t end = book.lineIndex(book.lineCount()) + 1;
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t b = book.textByte(i);
        if (b >= kFirstDictionaryCode && b <= kLastDictionaryCode) ++codes;
    }
    EXPECT_GT(codes, 2000u);
}

TEST_F(SampleBook, HoldsEveryKindOfLine) {
    bool bold = false, italic = false, underline = false, box = false, rule = false, screenOnly = false, tag = false;
    const std::size_t width = 80 - book.leftMargin();
    for (int n = 1; n <= book.lineCount(); ++n) {
        const std::string kept = lineText(book, state, n, true);
        const bool cell = state.lastLineIsCell;
        const std::string text = lineText(book, state, n, false);
        const std::uint8_t first = book.textByte(book.lineIndex(n));
        bold |= kept.find('\x06') != std::string::npos;
        italic |= kept.find('\x10') != std::string::npos;
        underline |= kept.find('\x03') != std::string::npos;
        if (cell) {
            rule |= text.size() == 80 && text.front() == '\xC4';
            EXPECT_EQ(text.size(), 80u) << n;
            continue;
        }
        box |= first == kLiteralMarker && text.find('\xC9') != std::string::npos;
        screenOnly |= text.rfind("-C-", 0) == 0;
        if (text.rfind("[X:", 0) == 0) {
            tag = true;
            EXPECT_EQ(text.substr(0, 8), "[X:date]");
        }
        // Text beyond these prefixes fits the window beside the margin.
        std::size_t shown = text.size();
        if (text.rfind("-C-", 0) == 0) shown -= 3;
        if (text.rfind("[X", 0) == 0) shown -= text.find(']') + 1;
        EXPECT_LE(shown, width) << n << ": " << text;
    }
    EXPECT_TRUE(bold && italic && underline);
    EXPECT_TRUE(box);
    EXPECT_TRUE(rule);
    EXPECT_TRUE(screenOnly);
    EXPECT_TRUE(tag);
}

}  // namespace
}  // namespace quire
