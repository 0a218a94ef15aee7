/* Checks a book image against the invariants the decoder, the text window
 * and the menus rely on, and names the first one it breaks. Line numbers and
 * list indexes in the messages are 1-based, text offsets 0-based, as in the
 * record layout. Only the fields the viewer reads are checked. */
#include "book/Validator.h"

#include <cstdio>
#include <string>

namespace quire {

namespace {

// The mask keeps one byte, so the result is two uppercase digits and fits buf: 10 gives "0A".
std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// Offset of the last CR of the text area, or -1 when it holds none: a line
// ends in a CR inside the area exactly when it starts at or before it.
long lastCrOffset(const BookImage& book) {
    const std::uint8_t* text = book.packedText();
    // The scan runs backwards and stops at the first CR it meets, which is the last in the area.
    // The index is signed because it must pass below 0 to end the loop; an unsigned one would wrap
    // round and never stop.
    for (long i = static_cast<long>(kPackedTextSize) - 1; i >= 0; --i) {
        if (text[i] == kCR) return i;
    }
    return -1;
}

// Line n of the LineIndex; menu is its number among the menu lines, or 0.
std::string checkLine(const BookImage& book, int n, int menu, long lastCr) {
    const unsigned offset = book.lineIndex(n);
    const bool outside = offset >= kPackedTextSize;
    // With the last CR at offset 500, a line starting at 500 passes as an empty line, while one at
    // 501 would run off the area. When there is no CR, lastCr is -1 and no offset passes. The
    // offset is unsigned, so it is cast to compare correctly with that -1.
    if (!outside && static_cast<long>(offset) <= lastCr) return {};
    std::string name = "line " + std::to_string(n);
    if (menu > 0) name = "menu line " + std::to_string(menu) + " (" + name + ")";
    if (outside) return name + " starts at offset " + std::to_string(offset) + ", outside the text area";
    return name + " (offset " + std::to_string(offset) + ") has no CR before the end of the text area";
}

// An empty result means no problem, here and in the other checks. A length equal to the capacity
// still passes.
std::string checkLength(const std::string& what, unsigned length, int capacity) {
    if (length > static_cast<unsigned>(capacity)) {
        return what + " is " + std::to_string(length) + " characters long, more than " + std::to_string(capacity);
    }
    return {};
}

// Bounds the line numbers that checkLineIndex goes on to look up, so it has to run first.
std::string checkCounts(const BookImage& book) {
    const unsigned lines = book.lineCount();
    if (lines == 0) return "lineCount is 0: the book has no lines";
    if (lines > static_cast<unsigned>(kMaxLines)) {
        return "lineCount " + std::to_string(lines) + " is more than " + std::to_string(kMaxLines);
    }
    // The menu lines share the limit with the book's own lines, so the sum is tested. With the
    // flag at 0 their count is ignored, whatever it holds.
    if (book.menuScreenFlag() != 0) {
        const unsigned menu = book.menuScreenLines();
        if (lines + menu > static_cast<unsigned>(kMaxLines)) {
            return "lineCount " + std::to_string(lines) + " and " + std::to_string(menu) + " menu lines make " +
                   std::to_string(lines + menu) + " lines, more than " + std::to_string(kMaxLines);
        }
    }
    return {};
}

std::string checkLineIndex(const BookImage& book) {
    // Found once for the whole index, so that testing a line takes a comparison instead of a
    // search for its CR.
    const long lastCr = lastCrOffset(book);
    const int lines = book.lineCount();
    for (int n = 1; n <= lines; ++n) {
        std::string problem = checkLine(book, n, 0, lastCr);
        if (!problem.empty()) return problem;
    }
    if (book.menuScreenFlag() != 0) {
        for (int m = 1; m <= book.menuScreenLines(); ++m) {
            const int n = lines + m;
            std::string problem = checkLine(book, n, m, lastCr);
            if (!problem.empty()) return problem;
        }
    }
    return {};
}

// Both counts are bounded before the loop reads the section table. There may be fewer titles than
// sections, but not more.
std::string checkSections(const BookImage& book) {
    const unsigned sections = book.sectionCount();
    const unsigned titles = book.sectionTitleCount();
    if (sections > static_cast<unsigned>(kMaxSections)) {
        return "sectionCount " + std::to_string(sections) + " is more than " + std::to_string(kMaxSections);
    }
    if (titles > static_cast<unsigned>(kMaxSectionTitles)) {
        return "sectionTitleCount " + std::to_string(titles) + " is more than " + std::to_string(kMaxSectionTitles);
    }
    if (titles > sections) {
        return "the book has " + std::to_string(titles) + " section titles but only " + std::to_string(sections) +
               " sections in its section table";
    }
    const unsigned lines = book.lineCount();
    unsigned previous = 0;
    for (int i = 1; i <= static_cast<int>(sections); ++i) {
        const unsigned start = book.sectionStart(i);
        const std::string name = "section " + std::to_string(i);
        if (start == 0) return name + " starts at line 0";
        if (start > lines) {
            return name + " starts at line " + std::to_string(start) + ", past the last line (" +
                   std::to_string(lines) + ")";
        }
        // Starts must rise strictly, so no section is empty or out of order: starts 2, 40, 40 fail
        // at section 3.
        if (i > 1 && start <= previous) {
            return name + " starts at line " + std::to_string(start) + ", not after section " +
                   std::to_string(i - 1) + " (line " + std::to_string(previous) + ")";
        }
        previous = start;
    }
    return {};
}

std::string checkStrings(const BookImage& book) {
    // Tests the stored length byte itself, which may claim more characters than the field has room
    // for.
    std::string problem = checkLength("the short title", book.recordByte(rec::shortTitle), kShortTitleCapacity);
    if (!problem.empty()) return problem;

    const unsigned titleLines = book.titleLineCount();
    if (titleLines > static_cast<unsigned>(kMaxTitleLines)) {
        return "titleLineCount " + std::to_string(titleLines) + " is more than " + std::to_string(kMaxTitleLines);
    }
    for (unsigned i = 1; i <= titleLines; ++i) {
        // Each title takes a length byte and kTitleCapacity characters, so title i has its length
        // byte i - 1 such strides past the first. The section titles and information lines below
        // are laid out the same way, each with its own capacity.
        problem = checkLength("title line " + std::to_string(i),
                              book.recordByte(rec::titleLines + (kTitleCapacity + 1) * (i - 1)), kTitleCapacity);
        if (!problem.empty()) return problem;
    }
    // This count has no limit test here because checkSections has already made one.
    for (unsigned i = 1; i <= book.sectionTitleCount(); ++i) {
        problem = checkLength("section title " + std::to_string(i),
                              book.recordByte(rec::sectionTitles + (kTitleCapacity + 1) * (i - 1)), kTitleCapacity);
        if (!problem.empty()) return problem;
    }
    const unsigned infoLines = book.infoLineCount();
    // Tested before the loop, since a larger count would take the reads past the last information
    // line.
    if (infoLines > static_cast<unsigned>(kMaxInfoLines)) {
        return "infoLineCount " + std::to_string(infoLines) + " is more than " + std::to_string(kMaxInfoLines);
    }
    for (unsigned i = 1; i <= infoLines; ++i) {
        problem = checkLength("information line " + std::to_string(i),
                              book.recordByte(rec::infoLines + (kInfoCapacity + 1) * (i - 1)), kInfoCapacity);
        if (!problem.empty()) return problem;
    }
    return {};
}

// The dictionary is read only in a packed book.
std::string checkDictionary(const BookImage& book) {
    if (book.packedFlag() == 0) return {};
    // The dictionary begins right after the text area, and each entry starts with its length byte.
    const std::uint8_t* dict = book.packedText() + kPackedTextSize;
    for (std::size_t k = 0; k < kDictionaryEntries; ++k) {
        const unsigned len = dict[k * kDictionaryEntrySize];
        if (len > static_cast<unsigned>(kDictionaryEntryCapacity)) {
            return "dictionary entry " + std::to_string(k) + " (code " + hex2(kFirstDictionaryCode + k) + "h) is " +
                   std::to_string(len) + " characters long, more than " + std::to_string(kDictionaryEntryCapacity);
        }
    }
    return {};
}

}  // namespace

// Returns the first problem found, or an empty string for a sound book.
std::string validateBook(const BookImage& book) {
    // The other checks read at fixed offsets in the image, so the size has to be right before any
    // of them runs.
    if (book.size() != kImageSize) {
        return "the book image is " + std::to_string(book.size()) + " bytes, not " +
               std::to_string(kImageSize);
    }
    // The order matters: checkCounts bounds the lines for checkLineIndex, and checkSections bounds
    // the title count for checkStrings. A failure ends the loop, so no later check works from a
    // count already found bad.
    for (auto check : {checkCounts, checkLineIndex, checkSections, checkStrings, checkDictionary}) {
        std::string problem = check(book);
        if (!problem.empty()) return problem;
    }
    return {};
}

}  // namespace quire
