/* Tests of the book builder: the layout of the image it makes (record fill,
 * lines from offset 0 each ending in CR, LineIndex, sections with their
 * hidden lines, menu lines after the book), the packer, CellRun escapes and
 * every limit it reports, with build() staying sound when one is broken. */
#include "book/BookBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "book/LineDecoder.h"
#include "book/Validator.h"

namespace quire {
namespace {

using namespace std::string_literals;

// Reads each default back from a built image, so it covers both the constructor and the copy that
// build() makes.
TEST(BookBuilder, Defaults) {
    BookBuilder b;
    b.line("x");
    const BookImage img = b.build();
    EXPECT_EQ(img.leftMargin(), 0);
    EXPECT_EQ(img.defaultScheme(), 0);
    EXPECT_EQ(img.bookBarAttr(), 0x70);
    EXPECT_EQ(img.bookNormalAttr(), 0x07);
    EXPECT_EQ(img.bookBoldAttr(), 0x0E);
    EXPECT_EQ(img.bookItalicAttr(), 0x0A);
    EXPECT_EQ(img.bookUnderlineAttr(), 0x0F);
    EXPECT_EQ(img.menuWindowAttr(), 0x1F);
    EXPECT_EQ(img.menuHighlightAttr(), 0x70);
    EXPECT_EQ(img.menuStyle(), 1);
    EXPECT_NE(img.packedFlag(), 0);
    EXPECT_EQ(img.outputPermission(), 0);
    EXPECT_EQ(img.hiddenChar(), 0x1F);
    EXPECT_EQ(img.shortTitle(), "");
    EXPECT_EQ(img.titleLineCount(), 0);
    EXPECT_EQ(img.infoLineCount(), 0);
    EXPECT_EQ(img.sectionCount(), 0);
    EXPECT_EQ(img.sectionTitleCount(), 0);
    EXPECT_EQ(img.menuScreenFlag(), 0);
    // Unwritten bytes keep the fill of the blank record.
    for (std::size_t offset : {std::size_t{0}, std::size_t{0x099F}, std::size_t{0x905C}, rec::menuScreenLines,
                               rec::lineIndexBase + 4, rec::sectionTableBase + 2, rec::titleLines}) {
        // The book has one line and no sections, titles or menu, so the second LineIndex entry
        // (base + 4), the first section entry (base + 2), the first title line and the menu line
        // count must all be untouched. The offset is printed in hex to match the list.
        EXPECT_EQ(img.recordByte(offset), kRecordFill) << std::hex << offset;
    }
    EXPECT_EQ(img.dictionaryEntry(0), "");
}

// The attributes get a run of different values, 1 to 5 and then 6 and 7, so that fields written in
// the wrong order would show. The values also differ from the defaults, which proves that the
// setters replace what the constructor wrote.
TEST(BookBuilder, Settings) {
    BookBuilder b;
    b.leftMargin(4).defaultScheme(7).schemeOneAttrs(1, 2, 3, 4, 5).menuAttrs(6, 7).menuStyle(21).packed(false);
    b.outputPermission(2).hiddenChar(0x7E).shortTitle("Short").titleLine("T1").titleLine("T2").infoLine("I1");
    b.line("x");
    const BookImage img = b.build();
    EXPECT_EQ(img.leftMargin(), 4);
    EXPECT_EQ(img.defaultScheme(), 7);
    EXPECT_EQ(img.bookBarAttr(), 1);
    EXPECT_EQ(img.bookUnderlineAttr(), 5);
    EXPECT_EQ(img.menuWindowAttr(), 6);
    EXPECT_EQ(img.menuHighlightAttr(), 7);
    EXPECT_EQ(img.menuStyle(), 21);
    EXPECT_EQ(img.packedFlag(), 0);
    EXPECT_EQ(img.outputPermission(), 2);
    EXPECT_EQ(img.hiddenChar(), 0x7E);
    EXPECT_EQ(img.shortTitle(), "Short");
    EXPECT_EQ(img.titleLineCount(), 2);
    EXPECT_EQ(img.titleLine(1), "T1");
    EXPECT_EQ(img.titleLine(2), "T2");
    EXPECT_EQ(img.infoLineCount(), 1);
    EXPECT_EQ(img.infoLine(1), "I1");
}

// Covers an ordinary, an empty, a literal and a raw line in one image, so that the bytes and the
// offsets can be checked together.
TEST(BookBuilder, LaysLinesFromOffsetZero) {
    BookBuilder b;
    b.line("ab").line("").literalLine("\xC9"s).rawLine("raw\x01"s);
    const BookImage img = b.build();
    ASSERT_EQ(img.lineCount(), 4);
    const std::string expected = "ab\r\r\x01\xC9\rraw\x01\r"s;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.packedText()), expected.size()), expected);
    EXPECT_EQ(img.lineIndex(1), 0);
    EXPECT_EQ(img.lineIndex(2), 3);
    EXPECT_EQ(img.lineIndex(3), 4);
    EXPECT_EQ(img.lineIndex(4), 7);
    // The laid lines take 12 bytes and everything behind them must still be blank. ASSERT stops at
    // the first wrong byte instead of reporting tens of thousands.
    for (std::size_t i = expected.size(); i < kPackedTextSize; ++i) ASSERT_EQ(img.textByte(i), ' ') << i;
    EXPECT_EQ(img.recordByte(rec::lineIndexBase + 2 * 5), kRecordFill);
}

// The lines come out as 1 "front", 2 hidden, 3 "a", 4 "b", 5 hidden, 6 "c". That covers a titled
// section with a hidden line, a titled one without, and an untitled one at the end, where it is
// allowed.
TEST(BookBuilder, SectionsWithHiddenLines) {
    BookBuilder b;
    b.hiddenChar(0x1F);
    b.line("front");
    b.section("One").line("a");
    b.section("Two", false).line("b");
    b.section().line("c");
    const BookImage img = b.build();
    DecoderState st;
    ASSERT_EQ(img.lineCount(), 6);
    EXPECT_EQ(lineText(img, st, 2, true), "\x1F");
    EXPECT_EQ(img.sectionCount(), 3);
    // One fewer than the sections, as the third has no title.
    EXPECT_EQ(img.sectionTitleCount(), 2);
    EXPECT_EQ(img.sectionStart(1), 3);  // the line after the hidden line
    EXPECT_EQ(img.sectionStart(2), 4);  // no hidden line
    EXPECT_EQ(img.sectionStart(3), 6);
    EXPECT_EQ(lineText(img, st, 5, true), "\x1F");
    EXPECT_EQ(img.sectionTitle(1), "One");
    EXPECT_EQ(img.sectionTitle(2), "Two");
    EXPECT_EQ(b.error(), "");
    EXPECT_EQ(validateBook(img), "");
}

// Book and menu lines are added in turns to show that build() sorts them: both book lines come
// first, then both menu lines in the order given.
TEST(BookBuilder, MenuLinesFollowTheBook) {
    BookBuilder b;
    b.line("one").menuLine("m1").line("two").menuLine("m2");
    const BookImage img = b.build();
    EXPECT_EQ(img.lineCount(), 2);
    EXPECT_EQ(img.menuScreenFlag(), 1);
    EXPECT_EQ(img.menuScreenLines(), 2);
    DecoderState st;
    EXPECT_EQ(lineTextAt(img, st, 2, false), "two");
    EXPECT_EQ(lineTextAt(img, st, 3, false), "m1");
    EXPECT_EQ(lineTextAt(img, st, 4, false), "m2");
    // "one" and "two" take 4 bytes each with their CR, so the first menu line starts at 8.
    EXPECT_EQ(img.lineIndex(3), 8);
    // The LineIndex holds lineCount + menu lines entries; the rest keeps the fill.
    EXPECT_EQ(img.recordByte(rec::lineIndexBase + 2 * 5), kRecordFill);
    EXPECT_EQ(validateBook(img), "");
}

// The fields of the first line use all six values that need an escape, spread over attribute,
// character and count.
TEST(BookBuilder, CellLineEscapesFields) {
    BookBuilder b;
    b.cellLine({{0x1B, '\t', 0x0D}, {0x07, 0x00, 0x0A}, {0x1F, '=', 0x1A}});
    b.cellLine({{0x07, 'x', 2}}, false);
    const BookImage img = b.build();
    // The literal is split before each digit because "\0" followed by 5 would be read as one octal
    // escape. The s suffix keeps the zero bytes, at which a plain C string would end.
    const std::string expected = "\x1B\0\0" "5\0\0" "1\0\0" "3\x07\0\0" "0\0\0" "2\x1F=\0\0" "4\r\0x\x02\r"s;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.packedText()), expected.size()), expected);
    DecoderState st;
    // The counts 0Dh, 0Ah and 1Ah come back as 13, 10 and 26. The tab and the zero character are
    // shown as blanks, so the first two runs merge into 23 of them.
    EXPECT_EQ(lineText(img, st, 1, false), std::string(13 + 10, ' ') + std::string(0x1A, '='));
    EXPECT_EQ(lineText(img, st, 2, false), "xx");
}

TEST(EscapeCellField, Table) {
    const std::pair<std::uint8_t, std::string> cases[] = {
        {0x09, "\0\0" "1"s}, {0x0A, "\0\0" "2"s}, {0x0D, "\0\0" "3"s}, {0x1A, "\0\0" "4"s},
        {0x1B, "\0\0" "5"s}, {0x00, "\0\0" "0"s}, {'A', "A"},           {0xFF, "\xFF"s},
        {0x01, "\x01"s},     {0x1C, "\x1C"s},
    };
    // The value is printed as an int, since a std::uint8_t would come out as a character.
    for (const auto& [value, escaped] : cases) EXPECT_EQ(escapeCellField(value), escaped) << int(value);
    // Every value survives the round trip through the decoder's field reader.
    for (int v = 0; v < 256; ++v) {
        BookBuilder b;
        // A raw line holds just the kind byte of a CellLine and one field, so nothing but
        // escapeCellField() shapes the bytes under test.
        b.rawLine(std::string("\x1B").append(escapeCellField(static_cast<std::uint8_t>(v))));
        const BookImage img = b.build();
        // The reader's position is 1-based while textByte() counts from 0: position 2 is the byte
        // right after the kind byte.
        std::size_t p = 2;
        int read = 0;
        EXPECT_EQ(readCellField(img, p, read), v);
        // After the read, p must stand on the CR, which shows that exactly the bytes of the field
        // were used: one for a plain value, three for an escaped one.
        EXPECT_EQ(img.textByte(p - 1), kCR) << v;
    }
}

// The groups are nested, "th" in "the" in "there", so each shorter one also matches where a longer
// one does. Their codes are 7Fh, 80h and 81h, and "re" has 82h.
TEST(BookBuilder, PacksGreedilyWithTheLongestGroup) {
    BookBuilder b;
    b.dictionaryEntry(0, "th").dictionaryEntry(1, "the").dictionaryEntry(2, "there").dictionaryEntry(3, "re");
    struct Pack {
        std::string text, packed;
    };
    // "there" must give 81h alone, not 80h and 82h. Toggle bytes pass through unchanged. A marker
    // or tag at the start stays unpacked while the text behind it is packed, and a tag without its
    // closing bracket leaves the whole line as it was.
    const Pack cases[] = {
        {"there", "\x81"s},
        {"the", "\x80"s},
        {"theme", "\x80me"s},
        {"other", "o\x80r"s},
        {"xyz", "xyz"},
        {"\x06th\x05", "\x06\x7F\x05"s},
        {"-C-there", "-C-\x81"s},
        {"[X:there] there", "[X:there] \x81"s},
        {"[Xthere", "[Xthere"},
    };
    for (const Pack& c : cases) EXPECT_EQ(b.packText(c.text), c.packed) << c.text;
}

TEST(BookBuilder, PackedLineRoundTrips) {
    BookBuilder b;
    b.dictionaryEntry(0, "the").dictionaryEntry(1, "ing");
    // Two ordinary lines, one with box characters, one that starts with the literal marker's own
    // byte, and one with a tab. "\x06" stands apart from "bold" because the b would otherwise be
    // taken as another hex digit.
    const std::string texts[] = {"the thing", "\x06" "bold\x05 the", "box \xC9\xCD\xBB the", "\x01the", "tab\tthe"};
    for (const auto& t : texts) b.packedLine(t);
    const BookImage img = b.build();
    DecoderState st;
    for (int n = 1; n <= 5; ++n) {
        std::string expected = texts[n - 1];
        // The decoder turns the tab into blanks, so this line does not come back as it was given.
        if (n == 5) expected = "tab        the";
        EXPECT_EQ(lineText(img, st, n, true), expected) << n;
    }
    // The plain line is packed, the ones with high bytes or 01h are literal.
    EXPECT_EQ(img.textByte(img.lineIndex(1)), 0x7F);
    EXPECT_EQ(img.textByte(img.lineIndex(3)), kLiteralMarker);
    EXPECT_EQ(img.textByte(img.lineIndex(4)), kLiteralMarker);
    EXPECT_EQ(b.error(), "");

    BookBuilder unpacked;
    unpacked.packed(false).dictionaryEntry(0, "the").packedLine("the \xC9"s);
    // With packing off, neither a dictionary code nor a literal marker comes first, although the
    // text holds both a known group and a high byte.
    EXPECT_EQ(unpacked.build().textByte(0), 't');
}

// One limit to break: what to do to the builder and the exact message expected. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct Limit {
    const char* name;
    std::function<void(BookBuilder&)> add;
    std::string expected;
};

class BuilderLimits : public ::testing::TestWithParam<Limit> {};

TEST_P(BuilderLimits, ReportsAndStaysSound) {
    BookBuilder b;
    b.line("first");
    GetParam().add(b);
    EXPECT_EQ(b.error(), GetParam().expected);
    const BookImage img = b.build();
    EXPECT_EQ(validateBook(img), "");
}

// The function at the end names each test after its case, so that a failure shows the limit and
// not just an index.
INSTANTIATE_TEST_SUITE_P(
    Limits, BuilderLimits,
    ::testing::Values(
        Limit{"TextAreaOverflowByOne",
              [](BookBuilder& b) {
                  // 6 bytes for "first", 64 times 1001 and 443 for the last line make 64513, one
                  // too many.
                  for (int i = 0; i < 64; ++i) b.line(std::string(1000, 'x'));
                  b.line(std::string(442, 'y'));
              },
              "the text takes 64513 bytes, 1 more than the 64512-byte text area"},
        Limit{"TextAreaOverflowWithMenuLines",
              [](BookBuilder& b) {
                  // The book's own lines take 64070 bytes and fit; the menu line adds 1001, which
                  // makes 65071.
                  for (int i = 0; i < 64; ++i) b.line(std::string(1000, 'x'));
                  b.menuLine(std::string(1000, 'm'));
              },
              "the text takes 65071 bytes, 559 more than the 64512-byte text area"},
        Limit{"TooManyLines",
              [](BookBuilder& b) {
                  // With "first" this is one line more than allowed, though the text takes few
                  // bytes, so the line limit is the one reported.
                  for (int i = 0; i < kMaxLines; ++i) b.line("");
              },
              "16801 lines, more than 16800"},
        Limit{"TooManyLinesWithMenu",
              [](BookBuilder& b) {
                  // 16796 book lines and 5 menu lines are each within bounds, but together they
                  // make 16801.
                  for (int i = 0; i < kMaxLines - 5; ++i) b.line("");
                  for (int i = 0; i < 5; ++i) b.menuLine("m");
              },
              "16796 lines and 5 menu lines, more than 16800"},
        Limit{"TooManyMenuLines",
              [](BookBuilder& b) {
                  for (int i = 0; i < 256; ++i) b.menuLine("m");
              },
              "more than 255 menu lines"},
        Limit{"TooManySectionTitles",
              [](BookBuilder& b) {
                  // The 57th section is refused as a whole, so its "x" simply joins section 56.
                  for (int i = 0; i < 57; ++i) b.section("t").line("x");
              },
              "more than 56 section titles"},
        Limit{"TooManySections",
              [](BookBuilder& b) {
                  // The sections have no titles, as the lower limit of 56 titles would otherwise
                  // be met first.
                  for (int i = 0; i < 141; ++i) b.section().line("x");
              },
              "more than 140 sections"},
        Limit{"TitleAfterUntitledSection", [](BookBuilder& b) { b.section().line("a").section("late").line("b"); },
              "section title \"late\" follows an untitled section"},
        Limit{"SectionWithoutLines", [](BookBuilder& b) { b.section("empty", false); }, "section 1 has no lines"},
        Limit{"SectionOnTheSameLine", [](BookBuilder& b) { b.section("a", false).section("b", false).line("x"); },
              "section 2 starts on the same line as section 1"},
        Limit{"SectionTitleTooLong", [](BookBuilder& b) { b.section(std::string(41, 's')).line("x"); },
              "section title \"" + std::string(41, 's') + "\" is 41 characters long, more than 40"},
        Limit{"ShortTitleTooLong", [](BookBuilder& b) { b.shortTitle(std::string(31, 'q')); },
              "the short title \"" + std::string(31, 'q') + "\" is 31 characters long, more than 30"},
        Limit{"TitleLineTooLong", [](BookBuilder& b) { b.titleLine("ok").titleLine(std::string(41, 't')); },
              "title line 2 is 41 characters long, more than 40"},
        Limit{"TooManyTitleLines",
              [](BookBuilder& b) { b.titleLine("1").titleLine("2").titleLine("3").titleLine("4"); },
              "more than 3 title lines"},
        Limit{"InfoLineTooLong", [](BookBuilder& b) { b.infoLine(std::string(59, 'i')); },
              "information line 1 is 59 characters long, more than 58"},
        Limit{"TooManyInfoLines",
              [](BookBuilder& b) {
                  for (int i = 0; i < 11; ++i) b.infoLine("i");
              },
              "more than 10 information lines"},
        Limit{"DictionaryEntryTooLong", [](BookBuilder& b) { b.dictionaryEntry(3, "sevenxx"); },
              "dictionary entry 3 \"sevenxx\" is 7 characters long, more than 6"},
        Limit{"DictionaryIndexOutOfRange", [](BookBuilder& b) { b.dictionaryEntry(128, "ab"); },
              "dictionary entry 128 is outside 0..127"},
        Limit{"CrInsideALine", [](BookBuilder& b) { b.line("a\rb"); },
              "line 2 holds a CR byte, which would end it early"},
        Limit{"PackedLineStartingLikeACellLine", [](BookBuilder& b) { b.packedLine("\x1B" "abc"); },
              "line 2 starts with a CellLine kind byte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookBuilder, OverflowKeepsTheLinesThatFit) {
    BookBuilder b;
    b.section("A").line("a");
    for (int i = 0; i < 70; ++i) b.line(std::string(999, 'x'));
    b.section("B").line("b");
    const BookImage img = b.build();
    EXPECT_NE(b.error(), "");
    EXPECT_EQ(img.lineCount(), 2 + 64);  // hidden line, "a", 64 long lines fit
    EXPECT_EQ(img.sectionCount(), 1);
    EXPECT_EQ(img.sectionTitleCount(), 1);
    EXPECT_EQ(validateBook(img), "");
}

// The counterpart of the overflow by one: 6 + 64 * 1001 + 442 is exactly 64512, so there is no
// error and the last CR lies on the last byte of the area.
TEST(BookBuilder, FillsTheTextAreaToTheLastByte) {
    BookBuilder b;
    b.line("first");
    for (int i = 0; i < 64; ++i) b.line(std::string(1000, 'x'));
    b.line(std::string(441, 'y'));
    EXPECT_EQ(b.error(), "");
    const BookImage img = b.build();
    EXPECT_EQ(img.lineCount(), 66);
    EXPECT_EQ(img.textByte(kPackedTextSize - 1), kCR);
    EXPECT_EQ(validateBook(img), "");
}

// The missing lines are reported by error() itself, without any earlier call having failed, and
// build() still lays one empty line so that the image is valid.
TEST(BookBuilder, EmptyBuilderMakesOneEmptyLine) {
    BookBuilder b;
    EXPECT_EQ(b.error(), "the book has no lines");
    const BookImage img = b.build();
    EXPECT_EQ(img.lineCount(), 1);
    DecoderState st;
    EXPECT_EQ(lineText(img, st, 1, true), "");
    EXPECT_EQ(validateBook(img), "");
}

// Each text is longer than its room and must come back as its first 30, 40, 58, 40 and 6
// characters. The messages for these cases are checked with the limits above.
TEST(BookBuilder, StringsAreCutToTheirRoom) {
    BookBuilder b;
    b.shortTitle(std::string(35, 'q')).titleLine(std::string(45, 't')).infoLine(std::string(60, 'i'));
    b.section(std::string(50, 's')).line("x");
    b.dictionaryEntry(0, "abcdefgh");
    const BookImage img = b.build();
    EXPECT_EQ(img.shortTitle(), std::string(30, 'q'));
    EXPECT_EQ(img.titleLine(1), std::string(40, 't'));
    EXPECT_EQ(img.infoLine(1), std::string(58, 'i'));
    EXPECT_EQ(img.sectionTitle(1), std::string(40, 's'));
    EXPECT_EQ(img.dictionaryEntry(0), "abcdef");
    EXPECT_EQ(validateBook(img), "");
}

}  // namespace
}  // namespace quire
