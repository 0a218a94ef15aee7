/* Tests of the book check: one damaged image for every problem it reports,
 * sound images (the sample book, builder output) accepted, and bytes the
 * viewer never reads left unchecked. Offsets are record offsets; lines and
 * list entries 1-based. */
#include "book/Validator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "book/BookBuilder.h"
#include "book/SampleImage.h"

namespace quire {
namespace {

// A sound book with something in every list: 3 sections (2 titled) over 9
// lines, title and information lines, a dictionary and 2 menu lines.
BookImage soundBook() {
    BookBuilder b;
    b.shortTitle("Short").titleLine("Title one").titleLine("Title two").infoLine("Info one").infoLine("Info two");
    // These are the first and last of the dictionary's 128 entries. A code is 7Fh plus the entry
    // number: entry 5 is 84h and entry 127 is FEh in the messages below.
    b.dictionaryEntry(0, "the").dictionaryEntry(127, "ing");
    b.line("front");
    b.section("First").line("a").line("b");
    b.section("Second").line("c").line("d");
    // With no title here the book has 3 sections but 2 section titles, so the third title slot
    // stays unused.
    b.section().line("e");
    b.menuLine("menu one").menuLine("menu two");
    return b.build();
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; expected is the whole message, not a part of it.
struct Damage {
    const char* name;
    std::function<void(BookImage&)> damage;
    std::string expected;
};

class ValidatorProblems : public ::testing::TestWithParam<Damage> {};

// The book is proved sound before the damage, so the message afterwards can come from that one
// change alone. ASSERT ends the case if it is not.
TEST_P(ValidatorProblems, ReportsTheProblem) {
    BookImage book = soundBook();
    ASSERT_EQ(validateBook(book), "");
    GetParam().damage(book);
    EXPECT_EQ(validateBook(book), GetParam().expected);
}

void setLineOffset(BookImage& b, int n, std::uint16_t offset) {
    b.setRecordWord(rec::lineIndexBase + 2 * static_cast<std::size_t>(n), offset);
}

// soundBook(): lines 1..9 (sections start at 3, 6 and 9), menu lines 10 and 11.
INSTANTIATE_TEST_SUITE_P(
    Problems, ValidatorProblems,
    ::testing::Values(
        Damage{"NoLines", [](BookImage& b) { b.setRecordWord(rec::lineCount, 0); },
               "lineCount is 0: the book has no lines"},
        Damage{"TooManyLines", [](BookImage& b) { b.setRecordWord(rec::lineCount, 16801); },
               "lineCount 16801 is more than 16800"},
        Damage{"MenuLinesPastTheIndex",
               [](BookImage& b) {
                   // The line count must pass its own limit for the sum to be reported: 16790 is
                   // within 16800, but 11 menu lines bring the index to 16801 entries, one too
                   // many.
                   b.setRecordWord(rec::lineCount, 16790);
                   b.setRecordByte(rec::menuScreenLines, 11);
               },
               "lineCount 16790 and 11 menu lines make 16801 lines, more than 16800"},
        Damage{"LineOutsideTextArea", [](BookImage& b) { setLineOffset(b, 7, 64512); },
               "line 7 starts at offset 64512, outside the text area"},
        Damage{"LineFarOutsideTextArea", [](BookImage& b) { setLineOffset(b, 9, 0xFFFF); },
               "line 9 starts at offset 65535, outside the text area"},
        Damage{"LineWithoutCr", [](BookImage& b) { setLineOffset(b, 4, 64000); },
               "line 4 (offset 64000) has no CR before the end of the text area"},
        Damage{"MenuLineOutsideTextArea", [](BookImage& b) { setLineOffset(b, 11, 65000); },
               "menu line 2 (line 11) starts at offset 65000, outside the text area"},
        Damage{"MoreMenuLinesThanLaid", [](BookImage& b) { b.setRecordByte(rec::menuScreenLines, 3); },
               "menu line 3 (line 12) (offset 18761) has no CR before the end of the text area"},
        Damage{"TooManySections", [](BookImage& b) { b.setRecordByte(rec::sectionCount, 141); },
               "sectionCount 141 is more than 140"},
        Damage{"TooManySectionTitles", [](BookImage& b) { b.setRecordByte(rec::sectionTitleCount, 57); },
               "sectionTitleCount 57 is more than 56"},
        Damage{"MoreTitlesThanSections", [](BookImage& b) { b.setRecordByte(rec::sectionCount, 1); },
               "the book has 2 section titles but only 1 sections in its section table"},
        Damage{"SectionAtLineZero", [](BookImage& b) { b.setRecordWord(rec::sectionTableBase + 2, 0); },
               "section 1 starts at line 0"},
        Damage{"SectionPastLastLine", [](BookImage& b) { b.setRecordWord(rec::sectionTableBase + 6, 10); },
               "section 3 starts at line 10, past the last line (9)"},
        Damage{"SectionsOutOfOrder", [](BookImage& b) { b.setRecordWord(rec::sectionTableBase + 4, 2); },
               "section 2 starts at line 2, not after section 1 (line 3)"},
        Damage{"SectionsOnTheSameLine", [](BookImage& b) { b.setRecordWord(rec::sectionTableBase + 6, 6); },
               "section 3 starts at line 6, not after section 2 (line 6)"},
        Damage{"ShortTitleTooLong", [](BookImage& b) { b.setRecordByte(rec::shortTitle, 31); },
               "the short title is 31 characters long, more than 30"},
        Damage{"TooManyTitleLines", [](BookImage& b) { b.setRecordByte(rec::titleLineCount, 4); },
               "titleLineCount 4 is more than 3"},
        Damage{"TitleLineTooLong", [](BookImage& b) { b.setRecordByte(rec::titleLines + 41, 41); },
               "title line 2 is 41 characters long, more than 40"},
        Damage{"UnusedTitleLineCountsOnceInUse", [](BookImage& b) { b.setRecordByte(rec::titleLineCount, 3); },
               "title line 3 is 73 characters long, more than 40"},
        Damage{"SectionTitleTooLong", [](BookImage& b) { b.setRecordByte(rec::sectionTitles + 41, 200); },
               "section title 2 is 200 characters long, more than 40"},
        Damage{"TooManyInfoLines", [](BookImage& b) { b.setRecordByte(rec::infoLineCount, 11); },
               "infoLineCount 11 is more than 10"},
        Damage{"InfoLineTooLong", [](BookImage& b) { b.setRecordByte(rec::infoLines, 59); },
               "information line 1 is 59 characters long, more than 58"},
        Damage{"DictionaryEntryTooLong",
               [](BookImage& b) { b.bytes()[kRecordSize + kPackedTextSize + 7 * 5] = 7; },
               "dictionary entry 5 (code 84h) is 7 characters long, more than 6"},
        Damage{"LastDictionaryEntryTooLong",
               [](BookImage& b) { b.bytes()[kRecordSize + kPackedTextSize + 7 * 127] = 0xFF; },
               "dictionary entry 127 (code FEh) is 255 characters long, more than 6"}),
    [](const auto& info) { return std::string(info.param.name); });

// The information line count is damaged first, yet the section is reported: the order of the
// checks decides, not the order of the damage.
TEST(Validator, FirstProblemWins) {
    BookImage book = soundBook();
    book.setRecordByte(rec::infoLineCount, 11);
    book.setRecordWord(rec::sectionTableBase + 2, 0);
    EXPECT_EQ(validateBook(book), "section 1 starts at line 0");
}

TEST(Validator, AcceptsSoundBooks) {
    EXPECT_EQ(validateBook(soundBook()), "");
    EXPECT_EQ(validateBook(sampleBook()), "");
    // A book of no lines is refused, so this holds only as long as build() gives even an untouched
    // builder at least one line.
    BookBuilder empty;
    EXPECT_EQ(validateBook(empty.build()), "");
    BookBuilder full;
    // Short lines let the line count reach its limit before the text area is full: 16800 lines of
    // two characters and a CR would take 50400 bytes, and the area ends at 64512.
    for (int i = 0; i < kMaxLines; ++i) full.line("xx");
    EXPECT_EQ(validateBook(full.build()), "");
}

// Fields the viewer never reads, or reads only under a flag, may hold anything.
TEST(Validator, IgnoresBytesTheViewerDoesNotRely) {
    const std::size_t unchecked[] = {
        0x0000, 0x099F, 0x09AC, 0x905C, 0x905F,       // reserved
        rec::leftMargin, rec::defaultScheme, rec::menuStyle, rec::outputPermission, rec::hiddenChar,
        rec::bookBarAttr, rec::menuWindowAttr,       //
        rec::titleLines + 2 * 41,                     // title line 3, not in use
        rec::sectionTitles + 2 * 41,                  // section title 3 (untitled section)
        rec::infoLines + 2 * 59,                      // information line 3, not in use
        rec::lineIndexBase + 2 * 12,                  // LineIndex entry past the menu lines
        rec::lineIndexBase + 2 * 12 + 1,              //
        rec::sectionTableBase + 2 * 4,                // SectionTable entry 4
        rec::sectionTableBase + 2 * 4 + 1,            //
    };
    for (std::size_t offset : unchecked) {
        BookImage book = soundBook();
        book.setRecordByte(offset, 0xFF);
        EXPECT_EQ(validateBook(book), "") << std::hex << offset;
    }
    // menuScreenLines is read only with menuScreenFlag set.
    BookBuilder b;
    b.line("x");
    BookImage book = b.build();
    // The rest of the test depends on these two: if the fill byte in menuScreenLines were counted
    // as menu lines, adding it to 16800 lines would pass the limit.
    ASSERT_EQ(book.menuScreenFlag(), 0);
    ASSERT_EQ(book.menuScreenLines(), kRecordFill);
    book.setRecordWord(rec::lineCount, 16800);
    for (int n = 2; n <= 16800; ++n) setLineOffset(book, n, 0);
    EXPECT_EQ(validateBook(book), "");
    // The dictionary is read only in a packed book.
    book.bytes()[kRecordSize + kPackedTextSize] = 0xFF;
    // The byte is the length of entry 0, and 255 is over the 6 allowed. The refusal shows that the
    // builder's book is packed; clearing the flag makes the same byte irrelevant.
    EXPECT_NE(validateBook(book), "");
    book.setRecordByte(rec::packedFlag, 0);
    EXPECT_EQ(validateBook(book), "");
}

// One damaged byte at each offset the viewer relies on is caught.
TEST(Validator, CatchesADamagedByteAtEachInterestingOffset) {
    // Words are stored low byte first, so + 1 is the high byte: 0xFF there makes a line offset of
    // at least 65280, past the text area. In lineCount the low byte turns 9 into 255.
    const std::size_t offsets[] = {
        rec::lineCount, rec::lineCount + 1,                  // 0xFF / 0xFFFF lines
        rec::lineIndexBase + 2 * 1 + 1,                      // line 1 far outside
        rec::lineIndexBase + 2 * 9 + 1,                      // line 9, the last
        rec::lineIndexBase + 2 * 11 + 1,                     // last menu line
        rec::menuScreenLines,                                // 255 menu lines
        rec::sectionCount, rec::sectionTitleCount,           //
        rec::sectionTableBase + 2 * 1, rec::sectionTableBase + 2 * 3 + 1,
        rec::shortTitle, rec::titleLineCount, rec::titleLines, rec::sectionTitles,
        rec::sectionTitles + 41, rec::infoLineCount, rec::infoLines, rec::infoLines + 59,
    };
    for (std::size_t offset : offsets) {
        BookImage book = soundBook();
        // 255 is over the limits of the section, title and information counts and of the text
        // lengths. As a count of menu lines it fits the index, but entries after 11 were not laid
        // and give the error.
        book.setRecordByte(offset, 0xFF);
        EXPECT_NE(validateBook(book), "") << std::hex << offset;
    }
    for (int k : {0, 64, 127}) {
        BookImage book = soundBook();
        book.bytes()[kRecordSize + kPackedTextSize + 7 * static_cast<std::size_t>(k)] = 0xFF;
        EXPECT_NE(validateBook(book), "") << k;
    }
    // The last CR of the text area overwritten: the last menu line loses its end.
    BookImage book = soundBook();
    // Adding the text's length reaches the CR only if each character is stored as one byte.
    // Neither "the" nor "ing" occurs in "menu two", and the next check confirms the place before
    // it is overwritten.
    const std::size_t end = book.lineIndex(11) + std::string("menu two").size();
    ASSERT_EQ(book.textByte(end), kCR);
    book.bytes()[kRecordSize + end] = ' ';
    EXPECT_EQ(validateBook(book), "menu line 2 (line 11) (offset " + std::to_string(book.lineIndex(11)) +
                                      ") has no CR before the end of the text area");
}

// The missing byte is the last one, so the record at the front is still whole and the size is the
// sole problem to report.
TEST(Validator, RefusesAnImageOfTheWrongSize) {
    BookImage book = soundBook();
    book.bytes().resize(kImageSize - 1);
    EXPECT_EQ(validateBook(book), "the book image is 102367 bytes, not 102368");
}

}  // namespace
}  // namespace quire
