// Tests of the line reader: the items of each kind of line, the two kind
// rules and the two prefix rules side by side where they part.
#include "book/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/BookBuilder.h"
#include "book/LineDecoder.h"

namespace quire {
namespace {

using namespace std::string_literals;

BookImage bookWith(const std::string& raw, bool packed = true, std::uint8_t hidden = '~') {
    BookBuilder b;
    b.packed(packed).hiddenChar(hidden).dictionaryEntry(0, "the");
    b.rawLine(raw);
    return b.build();
}

// Each item as a short tag: c<ch> character, g<letters> letter group, t toggle,
// T tab, h hidden, r<count><ch> cell run.
std::string itemsOf(const BookImage& book, KindRule rule) {
    LineReader r = openLine(book, 1, rule);
    std::string out;
    LineItem item;
    while (readItem(r, item)) {
        switch (item.kind) {
        case LineItemKind::Character: out.append("c").push_back(static_cast<char>(item.byte)); break;
        case LineItemKind::LetterGroup: out.append("g").append(item.letters); break;
        case LineItemKind::Toggle: out += "t"; break;
        case LineItemKind::Tab: out += "T"; break;
        case LineItemKind::Hidden: out += "h"; break;
        case LineItemKind::CellRun:
            out.append("r").append(std::to_string(item.run.count)).push_back(static_cast<char>(item.run.ch));
            break;
        }
        out += " ";
    }
    return out;
}

struct ItemCase {
    const char* name;
    std::string raw;
    bool packed;
    std::string items;
};

class LineItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(LineItems, ReadsEachItem) {
    const ItemCase& c = GetParam();
    EXPECT_EQ(itemsOf(bookWith(c.raw, c.packed), KindRule::KindByteFirst), c.items);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineItems,
    ::testing::Values(
        ItemCase{"plain", "ab", true, "ca cb "},
        ItemCase{"group_toggle_tab_hidden", "\x7F\x06\t~x", true, "gthe t T h cx "},
        ItemCase{"code_in_unpacked_book_is_a_character", "\x7F", false, "c\x7F "},
        ItemCase{"literal_line_has_no_groups", "\x01\x7F", true, "c\x7F "},
        ItemCase{"form_feed_is_a_character", "\x0C", true, "c\x0C "},
        ItemCase{"cell_runs", "\x1B\x07" "A\x03\x07" "B\x02", true, "r3A r2B "},
        ItemCase{"cell_run_cut_short_ends_the_line", "\x00" "A\x03" "B"s, true, "r3A "}),
    [](const auto& info) { return std::string(info.param.name); });

// A packed line that starts with the literal marker and then a kind byte:
// lineText reads the kind byte first and sees an ordinary literal line; the
// text window passes the marker first and draws a cell line.
TEST(KindRules, LiteralMarkerBeforeAKindByte) {
    const BookImage book = bookWith("\x01\x1B\x07" "A\x02");
    const LineReader decoder = openLine(book, 1, KindRule::KindByteFirst);
    const LineReader window = openLine(book, 1, KindRule::LiteralMarkerFirst);
    EXPECT_FALSE(decoder.cell);
    EXPECT_TRUE(decoder.literal);
    EXPECT_TRUE(window.cell);
    EXPECT_TRUE(window.withAttributes);
    EXPECT_EQ(itemsOf(book, KindRule::KindByteFirst), "c\x1B c\x07 cA c\x02 ");
    EXPECT_EQ(itemsOf(book, KindRule::LiteralMarkerFirst), "r2A ");
    DecoderState state;
    EXPECT_EQ(lineText(book, state, 1, true), "\x1B\x07" "A\x02");
    EXPECT_FALSE(state.lastLineIsCell);
}

// Where no literal marker stands, both rules agree on the kind.
TEST(KindRules, AgreeWithoutALiteralMarker) {
    for (const std::string& raw : {"\x1B\x07" "A\x02"s, "\x00" "A\x02"s, "plain"s, "\x01plain"s}) {
        const BookImage book = bookWith(raw);
        EXPECT_EQ(openLine(book, 1, KindRule::KindByteFirst).cell, openLine(book, 1, KindRule::LiteralMarkerFirst).cell)
            << raw;
        EXPECT_EQ(itemsOf(book, KindRule::KindByteFirst), itemsOf(book, KindRule::LiteralMarkerFirst)) << raw;
    }
}

struct PrefixCase {
    const char* name;
    std::string line;
    std::size_t stored;  // bytes the text window hides
    int decoded;         // find's hiddenPrefixLength of the decoded line
};

class PrefixRules : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixRules, StoredBytesBesideDecodedText) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(storedPrefixLength(c.line), c.stored);
    EXPECT_EQ(hiddenPrefixLength(c.line), c.decoded);
    // The rule at a reader's position in a book is the rule over the bytes.
    const BookImage book = bookWith(c.line, false);
    EXPECT_EQ(storedPrefixLength(openLine(book, 1, KindRule::LiteralMarkerFirst)), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PrefixRules,
    ::testing::Values(PrefixCase{"screen_only", "-C-text", 3, 3},
                      PrefixCase{"tag", "[Xprog]rest", 7, 7},
                      PrefixCase{"tag_closed_at_once", "[X]rest]", 3, 8},
                      PrefixCase{"tag_without_close", "[Xprog", 6, 7},
                      PrefixCase{"bare_tag_start", "[X", 2, 4},
                      PrefixCase{"no_prefix", "text", 0, 0},
                      PrefixCase{"marker_not_at_start", " -C-", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
