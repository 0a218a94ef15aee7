/* Tests of line decoding: DisplayLine contents for each line kind, the
 * 255-character cut, CellRun fields and escapes, incomplete runs, and the
 * decoder staying inside the text area on damaged images. Lines are
 * 1-based; readCellRun positions are 1-based text positions. */
#include "book/LineDecoder.h"

#include <gtest/gtest.h>

#include <string>

#include "book/BookBuilder.h"

namespace quire {
namespace {

using namespace std::string_literals;

BookImage bookWith(const std::string& raw, bool packed = true) {
    BookBuilder b;
    b.packed(packed).dictionaryEntry(0, "the").dictionaryEntry(1, "ab").dictionaryEntry(127, "xyz");
    b.rawLine(raw);
    b.rawLine("next");
    return b.build();
}

struct DecodeCase {
    const char* name;
    std::string raw;  // the line's bytes before its CR
    bool packed;
    bool keepToggles;
    std::string expected;
    bool cell;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesLine) {
    const DecodeCase& c = GetParam();
    const BookImage book = bookWith(c.raw, c.packed);
    DecoderState state;
    state.lastLineIsCell = !c.cell;  // must be overwritten
    EXPECT_EQ(lineText(book, state, 1, c.keepToggles), c.expected);
    EXPECT_EQ(state.lastLineIsCell, c.cell);
    // The line after is untouched by whatever this one held.
    EXPECT_EQ(lineText(book, state, 2, c.keepToggles), "next");
}

// 28h is 40, the count of both runs in CellLineWithAttributes.
const std::string k40eq(40, '='), k40dash(40, '-');

INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeTable,
    ::testing::Values(
        DecodeCase{"UnpackedKeepsCodeBytes", "a\x7F\x80\xFE"s, false, false, "a\x7F\x80\xFE"s, false},
        DecodeCase{"UnpackedKeepsLeadingLiteralMarker", "\x01\x7Fz"s, false, false, "\x01\x7Fz"s, false},
        DecodeCase{"PackedExpandsCodes", "\x7F \x80!\xFE"s, true, false, "the ab!xyz", false},
        DecodeCase{"PackedFFIsPlain", "\xFF\x7F"s, true, false, "\xFFthe"s, false},
        DecodeCase{"EmptyDictionaryEntryExpandsToNothing", "a\x90z"s, true, false, "az", false},
        DecodeCase{"LiteralLineShowsCodesPlainAndLosesMarker", "\x01\x7F\xC9\xFE"s, true, false, "\x7F\xC9\xFE"s,
                   false},
        DecodeCase{"LiteralMarkerOnlyCountsFirst", "a\x01\x7F"s, true, false, "a\x01the"s, false},
        DecodeCase{"TogglesRemoved", "\x06" "bold\x05 \x10it\x11 \x03un\x04"s, true, false, "bold it un", false},
        DecodeCase{"TogglesKept", "\x06" "bold\x05 \x10it\x11 \x03un\x04"s, true, true,
                   "\x06" "bold\x05 \x10it\x11 \x03un\x04"s, false},
        DecodeCase{"TogglesRemovedInLiteralLine", "\x01\x06\xC4\x05"s, true, false, "\xC4"s, false},
        DecodeCase{"TabIsEightSpacesWherever", "\tx\ty"s, true, false, "        x        y", false},
        DecodeCase{"FormFeedHiddenCharMarkerAndTagStay", "-C-\x0C\x1F[X:p]"s, true, false, "-C-\x0C\x1F[X:p]"s,
                   false},
        DecodeCase{"EmptyLine", ""s, true, false, "", false},
        DecodeCase{"CellLineWithAttributes", "\x1B\x1F=\x28\x1E-\x28"s, true, false, k40eq + k40dash, true},
        DecodeCase{"CellLineWithoutAttributes", "\x00*\x03+\x02"s, true, false, "***++", true},
        DecodeCase{"CellLineEscapedTabCharGivesSpaces", "\x1B\x07\x00\x00" "1\x05"s, true, false, "     ", true},
        DecodeCase{"CellLineEscapedCount", "\x1B\x07#\x00\x00" "2"s, true, false, std::string(10, '#'), true},
        DecodeCase{"CellLineEscapedAttribute", "\x1B\x00\x00" "5z\x02"s, true, false, "zz", true},
        DecodeCase{"CellLineOtherEscapeDigitIsZero", "\x00\x00\x00" "9\x03"s, true, false, "   ", true},
        DecodeCase{"CellLineControlCharGivesSpace", "\x1B\x07\x01\x02"s, true, false, "  ", true},
        DecodeCase{"CellLineCodesArePlainChars", "\x1B\x07\xC4\x03"s, true, false, "\xC4\xC4\xC4"s, true},
        DecodeCase{"CellLineZeroCount", "\x1B\x07x\x00\x00" "0\x07y\x01"s, true, false, "y", true},
        DecodeCase{"CellLineIncompleteAfterAttribute", "\x1B\x07"s, true, false, "", true},
        DecodeCase{"CellLineIncompleteAfterCharacter", "\x1B\x07x\x02\x07y"s, true, false, "xx", true},
        DecodeCase{"CellLineWithoutAttributesIncomplete", "\x00x\x02y"s, true, false, "xx", true},
        DecodeCase{"CellLineEscapeBeforeCrEndsLine", "\x1B\x07x\x02\x00\x00"s, true, false, "xx", true},
        DecodeCase{"CellLineJustKindByte", "\x1B"s, true, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit applies to decoded characters, not stored bytes, and can fall inside one item.
TEST(LineText, CutsAt255) {
    struct Cut {
        std::string raw;
        std::string expected;
    };
    // The cut lands inside each kind of item: 254 + "the" keeps only 't', 250 + a tab keeps five
    // of its eight blanks, and runs of 240 and 240 keep 15 of the second. A first run of 255
    // leaves no room for the next.
    const Cut cases[] = {
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(254, 'a') + "\x7F", std::string(254, 'a') + "t"},
        {std::string(250, 'a') + "\t", std::string(250, 'a') + "     "},
        {std::string(130, '\x80'), [] {
             // 130 codes of two letters would give 260 characters; 127 of them make 254, and the
             // 128th adds just its 'a'.
             std::string s;
             for (int i = 0; i < 127; ++i) s += "ab";
             return s + "a";
         }()},
        {"\x1B\x07x\xFF\x07y\xFF"s, std::string(255, 'x')},
        {"\x1B\x07x\xF0\x07y\xF0"s, std::string(240, 'x') + std::string(15, 'y')},
    };
    for (const Cut& c : cases) {
        const BookImage book = bookWith(c.raw);
        DecoderState state;
        const std::string text = lineText(book, state, 1, false);
        EXPECT_EQ(text.size(), 255u);
        EXPECT_EQ(text, c.expected);
    }
}

// The book has two lines, and the menu line takes entry 3 of the LineIndex. lineText stops at the
// line count, so entry 3 reads as empty too.
TEST(LineText, OutsideTheBookIsEmptyAndKeepsLineKind) {
    BookBuilder b;
    b.line("one").line("two").menuLine("menu");
    const BookImage book = b.build();
    // Both starting values are tried, since a function that set the flag to a fixed value would
    // pass with one of them.
    for (bool before : {false, true}) {
        // 16800 is the last LineIndex entry, 16801 the first number past it, and 70000 does not
        // fit in 16 bits.
        for (int n : {0, -1, 3, 4, 16800, 16801, 70000}) {
            DecoderState state;
            state.lastLineIsCell = before;
            EXPECT_EQ(lineText(book, state, n, true), "") << n;
            EXPECT_EQ(state.lastLineIsCell, before) << n;
        }
    }
}

// lineTextAt is bounded by the LineIndex (1..16800) and lineText by the line count, so the menu
// line in entry 2 is visible to the first and empty to the second.
TEST(LineText, LineTextAtReadsMenuLinesPastLineCount) {
    BookBuilder b;
    b.line("one").menuLine("\x7F menu"s);
    b.dictionaryEntry(0, "the");
    const BookImage book = b.build();
    DecoderState state;
    EXPECT_EQ(lineTextAt(book, state, 1, false), "one");
    EXPECT_EQ(lineTextAt(book, state, 2, false), "the menu");
    EXPECT_EQ(lineText(book, state, 2, false), "");
    // Reading the menu line left the flag false; true makes a wrongly cleared flag show up below.
    state.lastLineIsCell = true;
    EXPECT_EQ(lineTextAt(book, state, 0, false), "");
    EXPECT_EQ(lineTextAt(book, state, 16801, false), "");
    EXPECT_TRUE(state.lastLineIsCell);
}

TEST(LineText, ClearLineKind) {
    const BookImage book = bookWith("\x1B\x07x\x01"s);
    DecoderState state;
    lineText(book, state, 1, false);
    ASSERT_TRUE(state.lastLineIsCell);
    clearLineKind(state);
    EXPECT_FALSE(state.lastLineIsCell);
    lineText(book, state, 2, false);
    EXPECT_FALSE(state.lastLineIsCell);
}

// A LineIndex entry near the end of an area without any CR: the decoder
// stops at the area's end instead of reading past it.
TEST(LineText, StopsAtTheEndOfTheTextArea) {
    // The whole area is filled with code 7Fh, so no CR is left in it. Entry 1 is then pointed at
    // its last two bytes, which decode to "the" twice.
    BookImage book = bookWith("x");
    for (std::size_t i = 0; i < kPackedTextSize; ++i) book.bytes()[kRecordSize + i] = '\x7F';
    book.setRecordWord(rec::lineIndexBase + 2, static_cast<std::uint16_t>(kPackedTextSize - 2));
    book.setRecordWord(rec::lineIndexBase + 4, 0xFFFF);  // outside the area
    DecoderState state;
    EXPECT_EQ(lineText(book, state, 1, false), "thethe");
    EXPECT_EQ(lineText(book, state, 2, false), "");
    // The kind byte leaves one byte, read as an attribute; the CR given outside the area then cuts
    // the run short. The text is empty, yet the line still counts as a cell line.
    book.bytes()[kRecordSize + kPackedTextSize - 2] = kCellLineWithAttributes;
    EXPECT_EQ(lineText(book, state, 1, false), "");
    EXPECT_TRUE(state.lastLineIsCell);
}

TEST(ReadCellRun, ReadsFieldsAndAdvances) {
    // Line 1 is "\x1B" then runs; position 2 is the first run's first field.
    const BookImage book = bookWith("\x1B\x1F=\x28\x00\x00" "5\x00\x00" "1\x00\x00" "3\x07"s);
    // Runs one and two take 3 and 9 bytes, moving p from 2 to 5 and to 14. The third has its
    // attribute at 14 and the CR at 15.
    std::size_t p = 2;
    CellRun run = readCellRun(book, p, true, 0x07);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.attr, 0x1F);
    EXPECT_EQ(run.ch, '=');
    EXPECT_EQ(run.count, 40);
    EXPECT_EQ(run.bytesRead, 3);
    EXPECT_EQ(p, 5u);
    run = readCellRun(book, p, true, 0x07);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.attr, 0x1B);
    EXPECT_EQ(run.ch, 0x09);
    EXPECT_EQ(run.count, 0x0D);
    EXPECT_EQ(run.bytesRead, 9);
    EXPECT_EQ(p, 14u);
    // The last run has only an attribute: incomplete, stops at the CR.
    run = readCellRun(book, p, true, 0x07);
    EXPECT_FALSE(run.complete);
    EXPECT_EQ(run.bytesRead, 1);
    // textByte counts from 0 and p from 1, so p - 1 is the byte at p itself.
    EXPECT_EQ(book.textByte(p - 1), kCR);
    // At the CR nothing is read.
    run = readCellRun(book, p, true, 0x07);
    EXPECT_FALSE(run.complete);
    EXPECT_EQ(run.bytesRead, 0);
    EXPECT_EQ(p, 15u);
}

TEST(ReadCellRun, WithoutAttributesTakesNormalAttribute) {
    const BookImage book = bookWith("\x00" "a\x05"s);
    std::size_t p = 2;
    const CellRun run = readCellRun(book, p, false, 0x1E);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.attr, 0x1E);
    EXPECT_EQ(run.ch, 'a');
    EXPECT_EQ(run.count, 5);
    EXPECT_EQ(run.bytesRead, 2);
}

// Position 0, the first position past the area and one beyond 32 bits (the shift needs a 64-bit
// size_t) all read as CR, so the run stays empty and p stays put.
TEST(ReadCellRun, PositionOutsideTheAreaReadsNothing) {
    const BookImage book = bookWith("x");
    for (std::size_t start : {std::size_t{0}, kPackedTextSize + 1, std::size_t{1} << 40}) {
        std::size_t p = start;
        const CellRun run = readCellRun(book, p, true, 0x07);
        EXPECT_FALSE(run.complete);
        EXPECT_EQ(run.bytesRead, 0);
        EXPECT_EQ(p, start);
    }
}

TEST(ReadCellField, EscapeTable) {
    // `bytes` is how far the position moves: 3 for a full escape, 1 for a lone 00h, 2 for an
    // escape cut short by the CR.
    struct Field {
        std::string raw;
        std::uint8_t value;
        int bytes;
    };
    const Field cases[] = {
        {"\x00\x00" "1"s, 0x09, 3}, {"\x00\x00" "2"s, 0x0A, 3}, {"\x00\x00" "3"s, 0x0D, 3},
        {"\x00\x00" "4"s, 0x1A, 3}, {"\x00\x00" "5"s, 0x1B, 3}, {"\x00\x00" "0"s, 0x00, 3},
        {"\x00\x00" "6"s, 0x00, 3}, {"\x00\x00\xFF"s, 0x00, 3}, {"\x00x"s, 0x00, 1},
        {"Q"s, 'Q', 1},             {"\x00\x00"s, 0x00, 2},  // the CR stops the escape
    };
    for (const Field& c : cases) {
        // The kind byte fills position 1 so that the field under test starts at 2.
        const BookImage book = bookWith("\x1B" + c.raw);
        std::size_t p = 2;
        int read = 0;
        EXPECT_EQ(readCellField(book, p, read), c.value);
        EXPECT_EQ(read, c.bytes);
        EXPECT_EQ(p, 2u + static_cast<std::size_t>(c.bytes));
    }
}

}  // namespace
}  // namespace quire
