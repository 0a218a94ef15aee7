/* Assembles a book image as the authoring tool delivers it: the record
 * starts as the blank record, lines are laid from text offset 0 one after
 * another, each ending in CR, the menu lines follow the book's lines, and
 * the counts, tables and strings are written at build time. Line numbers are
 * 1-based; text offsets 0-based. Whatever breaks a limit is kept as the
 * builder's error, and build() then still makes a sound, shortened image. */
#include "book/BookBuilder.h"

#include <string>
#include <utility>

#include "book/LineReader.h"

namespace quire {

namespace {

// Distance in bytes from one stored string slot to the next: one byte more than the text a slot
// can hold, so 40 + 1 = 41 for a title line and 58 + 1 = 59 for an information line. build()
// multiplies these by the line's 0-based place.
constexpr std::size_t kTitleStride = kTitleCapacity + 1;
constexpr std::size_t kInfoStride = kInfoCapacity + 1;
constexpr int kMaxMenuLines = 255;  // menuScreenLines is one byte

std::string tooLong(const std::string& what, std::size_t length, int capacity) {
    return what + " is " + std::to_string(length) + " characters long, more than " + std::to_string(capacity);
}

// Built by appending: GCC 12 reports a false -Wrestrict overlap for
// "\"" + std::string(s) + "\"" when optimising.
std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

}  // namespace

// Writes the defaults through the public setters, so a later call simply overwrites them in
// image_.
BookBuilder::BookBuilder() {
    leftMargin(0);
    defaultScheme(0);
    schemeOneAttrs(0x70, 0x07, 0x0E, 0x0A, 0x0F);
    menuAttrs(0x1F, 0x70);
    menuStyle(1);
    packed(true);
    outputPermission(0);
    hiddenChar(0x1F);
    // Bytes nobody writes keep the fill of the blank record, so the empty title has to be written
    // too.
    image_.setRecordString(rec::shortTitle, kShortTitleCapacity, "");
}

// Keeps the first message and drops later ones, since one broken limit often brings others after
// it. Nothing clears it again, so error() goes on returning it whatever is added later.
void BookBuilder::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

BookBuilder& BookBuilder::leftMargin(std::uint8_t v) {
    image_.setRecordByte(rec::leftMargin, v);
    return *this;
}

BookBuilder& BookBuilder::defaultScheme(std::uint8_t v) {
    image_.setRecordByte(rec::defaultScheme, v);
    return *this;
}

BookBuilder& BookBuilder::schemeOneAttrs(std::uint8_t bar, std::uint8_t normal, std::uint8_t bold,
                                         std::uint8_t italic, std::uint8_t underline) {
    image_.setRecordByte(rec::bookBarAttr, bar);
    image_.setRecordByte(rec::bookNormalAttr, normal);
    image_.setRecordByte(rec::bookBoldAttr, bold);
    image_.setRecordByte(rec::bookItalicAttr, italic);
    image_.setRecordByte(rec::bookUnderlineAttr, underline);
    return *this;
}

BookBuilder& BookBuilder::menuAttrs(std::uint8_t window, std::uint8_t highlight) {
    image_.setRecordByte(rec::menuWindowAttr, window);
    image_.setRecordByte(rec::menuHighlightAttr, highlight);
    return *this;
}

BookBuilder& BookBuilder::menuStyle(std::uint8_t v) {
    image_.setRecordByte(rec::menuStyle, v);
    return *this;
}

// packedLine() reads this flag back at the time of its call, so set it before adding text. Lines
// already added are not packed or unpacked again.
BookBuilder& BookBuilder::packed(bool on) {
    image_.setRecordByte(rec::packedFlag, on ? 1 : 0);
    return *this;
}

BookBuilder& BookBuilder::outputPermission(std::uint8_t v) {
    image_.setRecordByte(rec::outputPermission, v);
    return *this;
}

BookBuilder& BookBuilder::hiddenChar(std::uint8_t v) {
    image_.setRecordByte(rec::hiddenChar, v);
    return *this;
}

BookBuilder& BookBuilder::shortTitle(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(kShortTitleCapacity)) {
        fail(tooLong("the short title " + quoted(s), s.size(), kShortTitleCapacity));
    }
    // A title that is too long is reported and still stored, cut to the capacity: 35 characters
    // leave the first 30.
    image_.setRecordString(rec::shortTitle, kShortTitleCapacity, s);
    return *this;
}

// The two limits act differently: a line beyond the third is dropped whole, while a line that is
// too long is cut and kept. Either way the strings held for build() fit their slots, so it need
// not check them again.
BookBuilder& BookBuilder::titleLine(std::string_view s) {
    if (titleLines_.size() >= static_cast<std::size_t>(kMaxTitleLines)) {
        fail("more than " + std::to_string(kMaxTitleLines) + " title lines");
        return *this;
    }
    if (s.size() > static_cast<std::size_t>(kTitleCapacity)) {
        fail(tooLong("title line " + std::to_string(titleLines_.size() + 1), s.size(), kTitleCapacity));
    }
    titleLines_.emplace_back(s.substr(0, kTitleCapacity));
    return *this;
}

// Works as titleLine() does: the eleventh line is dropped, and a line of 59 characters is kept as
// its first 58.
BookBuilder& BookBuilder::infoLine(std::string_view s) {
    if (infoLines_.size() >= static_cast<std::size_t>(kMaxInfoLines)) {
        fail("more than " + std::to_string(kMaxInfoLines) + " information lines");
        return *this;
    }
    if (s.size() > static_cast<std::size_t>(kInfoCapacity)) {
        fail(tooLong("information line " + std::to_string(infoLines_.size() + 1), s.size(), kInfoCapacity));
    }
    infoLines_.emplace_back(s.substr(0, kInfoCapacity));
    return *this;
}

// Writes straight into image_, where packText() looks the groups up. An entry must therefore be
// set before the packed lines that should use it, and changing it afterwards changes what codes
// already stored stand for.
BookBuilder& BookBuilder::dictionaryEntry(int k, std::string_view group) {
    // An index outside the table is refused before anything is written, as it would address bytes
    // that belong to no entry.
    if (k < 0 || k >= static_cast<int>(kDictionaryEntries)) {
        fail("dictionary entry " + std::to_string(k) + " is outside 0..127");
        return *this;
    }
    if (group.size() > static_cast<std::size_t>(kDictionaryEntryCapacity)) {
        fail(tooLong("dictionary entry " + std::to_string(k) + " " + quoted(group), group.size(),
                     kDictionaryEntryCapacity));
        group = group.substr(0, kDictionaryEntryCapacity);
    }
    auto& bytes = image_.bytes();
    // The dictionary lies behind the record and the text area. Each entry is a length byte
    // followed by room for six characters.
    const std::size_t at = kRecordSize + kPackedTextSize + kDictionaryEntrySize * static_cast<std::size_t>(k);
    bytes[at] = static_cast<std::uint8_t>(group.size());
    // Writes the whole room, not just the group, so that a shorter group leaves nothing of an
    // earlier one behind: "re" put over "there" gives length 2, r, e and four zero bytes.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kDictionaryEntryCapacity); ++i) {
        bytes[at + 1 + i] = i < group.size() ? static_cast<std::uint8_t>(group[i]) : 0;
    }
    return *this;
}

// A line holding a CR is reported but still added, so the numbers of the lines after it, and the
// section starts counted from them, do not shift.
void BookBuilder::addTextLine(std::string bytes) {
    if (bytes.find(static_cast<char>(kCR)) != std::string::npos) {
        fail("line " + std::to_string(lines_.size() + 1) + " holds a CR byte, which would end it early");
    }
    lines_.push_back(std::move(bytes));
}

BookBuilder& BookBuilder::line(std::string_view bytes) {
    addTextLine(std::string(bytes));
    return *this;
}

BookBuilder& BookBuilder::literalLine(std::string_view bytes) {
    std::string s(1, static_cast<char>(kLiteralMarker));
    s.append(bytes);
    addTextLine(std::move(s));
    return *this;
}

// Writes the kind byte, then for each run the attribute (if wanted), the character and the count.
// Without attributes the run {07h, 'x', 2} becomes 'x', 02h. The line skips the CR check of
// addTextLine() because escapeCellField() turns 0Dh into an escape, so no field can put a CR into
// it.
BookBuilder& BookBuilder::cellLine(const std::vector<CellRunSpec>& runs, bool withAttributes) {
    std::string s(1, static_cast<char>(withAttributes ? kCellLineWithAttributes : kCellLineWithoutAttributes));
    for (const CellRunSpec& run : runs) {
        if (withAttributes) s += escapeCellField(run.attr);
        s += escapeCellField(run.ch);
        s += escapeCellField(run.count);
    }
    lines_.push_back(std::move(s));
    return *this;
}

// Takes the bytes unchecked: a CR among them is not reported, and the first byte decides the kind
// of the line.
BookBuilder& BookBuilder::rawLine(std::string_view bytes) {
    lines_.emplace_back(bytes);
    return *this;
}

// Goes from left to right and takes the longest group that matches at each place, without looking
// ahead, so the result is not bound to be the shortest possible. With "th" as entry 0 and "the" as
// entry 1, "theme" becomes 80h, m, e.
std::string BookBuilder::packText(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    // The text window recognises these prefixes by their stored bytes.
    std::size_t i = storedPrefixLength(text);
    out.append(text.substr(0, i));
    while (i < text.size()) {
        int best = -1;
        // Starting at 1 means that only groups of two or more characters are used: a single
        // character would save nothing, and an empty entry would match without moving on.
        std::size_t bestLength = 1;
        for (int k = 0; k < static_cast<int>(kDictionaryEntries); ++k) {
            const std::string_view group = image_.dictionaryEntry(k);
            // Near the end substr() gives a shorter piece, which cannot equal a longer group, so
            // nothing past the text is read. Among equal groups the lowest entry wins, because a
            // later one must be longer to replace it.
            if (group.size() > bestLength && text.substr(i, group.size()) == group) {
                best = k;
                bestLength = group.size();
            }
        }
        if (best >= 0) {
            out.push_back(static_cast<char>(kFirstDictionaryCode + best));
            i += bestLength;
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

// Chooses the form of the line. In an unpacked book the text goes in as it is; otherwise text that
// would be misread as codes becomes a literal line, and the rest is packed.
BookBuilder& BookBuilder::packedLine(std::string_view text) {
    if (image_.packedFlag() == 0) return line(text);
    bool plainOnly = !text.empty() && static_cast<std::uint8_t>(text[0]) == kLiteralMarker;
    // A byte in the range of the dictionary codes would be expanded to a letter group on reading.
    // One such byte, like C9h in a box drawing, makes the whole line literal, and none of it is
    // packed.
    for (char c : text) plainOnly = plainOnly || isDictionaryCode(static_cast<std::uint8_t>(c));
    if (plainOnly) return literalLine(text);
    // The first byte tells a CellLine from text, and a plain line has no escape for it. The line
    // is reported and still added.
    if (!text.empty() && (static_cast<std::uint8_t>(text[0]) == kCellLineWithAttributes ||
                          static_cast<std::uint8_t>(text[0]) == kCellLineWithoutAttributes)) {
        fail("line " + std::to_string(lines_.size() + 1) + " starts with a CellLine kind byte");
    }
    addTextLine(packText(text));
    return *this;
}

// The limits on sections and titles are checked before the hidden line is added, so a section
// refused by them leaves the lines untouched.
BookBuilder& BookBuilder::section(std::optional<std::string_view> title, bool hiddenLine) {
    if (sections_.size() >= static_cast<std::size_t>(kMaxSections)) {
        fail("more than " + std::to_string(kMaxSections) + " sections");
        return *this;
    }
    if (title) {
        if (sectionTitles_.size() >= static_cast<std::size_t>(kMaxSectionTitles)) {
            fail("more than " + std::to_string(kMaxSectionTitles) + " section titles");
            return *this;
        }
        // Titles are matched to sections by position alone: title i belongs to section i. With one
        // untitled section present, a title added now would become the title of section 1.
        if (sectionTitles_.size() < sections_.size()) {
            fail("section title " + quoted(*title) + " follows an untitled section");
            return *this;
        }
    }
    if (hiddenLine) lines_.emplace_back(1, static_cast<char>(image_.hiddenChar()));
    const std::size_t start = lines_.size() + 1;
    // Keeps the starts strictly ascending, which error() and build() rely on. A hidden line moves
    // the start on by itself, so this can only happen without one.
    if (!sections_.empty() && sections_.back() >= start) {
        fail("section " + std::to_string(sections_.size() + 1) + " starts on the same line as section " +
             std::to_string(sections_.size()));
        return *this;
    }
    if (start > static_cast<std::size_t>(kMaxLines)) {
        fail("section " + std::to_string(sections_.size() + 1) + " starts past line " + std::to_string(kMaxLines));
        return *this;
    }
    sections_.push_back(static_cast<std::uint16_t>(start));
    if (title) {
        if (title->size() > static_cast<std::size_t>(kTitleCapacity)) {
            fail(tooLong("section title " + quoted(*title), title->size(), kTitleCapacity));
        }
        sectionTitles_.emplace_back(title->substr(0, kTitleCapacity));
    }
    return *this;
}

// Menu lines are held apart from the book's lines, so the two may be added in any order; build()
// puts them behind.
BookBuilder& BookBuilder::menuLine(std::string_view bytes) {
    if (menuLines_.size() >= static_cast<std::size_t>(kMaxMenuLines)) {
        fail("more than " + std::to_string(kMaxMenuLines) + " menu lines");
        return *this;
    }
    menuLines_.emplace_back(bytes);
    return *this;
}

// A kept message comes first. The other checks concern the book as a whole and are worked out anew
// at each call, so their result can change as lines are added: "the book has no lines" goes away
// with the first line.
std::string BookBuilder::error() const {
    if (!error_.empty()) return error_;
    if (lines_.empty()) return "the book has no lines";
    const std::size_t total = lines_.size() + menuLines_.size();
    if (total > static_cast<std::size_t>(kMaxLines)) {
        std::string what = std::to_string(lines_.size()) + " lines";
        if (!menuLines_.empty()) what += " and " + std::to_string(menuLines_.size()) + " menu lines";
        return what + ", more than " + std::to_string(kMaxLines);
    }
    std::size_t bytes = 0;
    // The 1 is the CR that build() puts after each line; menu lines share the same text area.
    for (const auto& l : lines_) bytes += l.size() + 1;
    for (const auto& l : menuLines_) bytes += l.size() + 1;
    if (bytes > kPackedTextSize) {
        return "the text takes " + std::to_string(bytes) + " bytes, " + std::to_string(bytes - kPackedTextSize) +
               " more than the " + std::to_string(kPackedTextSize) + "-byte text area";
    }
    // Looking at the last section is enough, since the starts ascend. A section opened with no
    // line after it starts at lines_.size() + 1.
    if (!sections_.empty() && sections_.back() > lines_.size()) {
        return "section " + std::to_string(sections_.size()) + " has no lines";
    }
    return {};
}

// Works on a copy of image_, so the builder stays unchanged and can be built again or added to.
// The lines are laid first, because the counts and the section table depend on how many of them
// fitted.
BookImage BookBuilder::build() const {
    BookImage img = image_;
    auto& bytes = img.bytes();
    std::size_t offset = 0;
    int n = 0;  // LineIndex entries written so far

    // Lays one line at `offset` when it fits; false when it does not.
    auto lay = [&](const std::string& l) {
        // The 1 keeps room for the CR. A line that does not fit writes nothing, so the image holds
        // whole lines only.
        if (n >= kMaxLines || offset + l.size() + 1 > kPackedTextSize) return false;
        ++n;
        img.setRecordWord(rec::lineIndexBase + 2 * static_cast<std::size_t>(n), static_cast<std::uint16_t>(offset));
        for (char c : l) bytes[kRecordSize + offset++] = static_cast<std::uint8_t>(c);
        bytes[kRecordSize + offset++] = kCR;
        return true;
    };

    for (const auto& l : lines_) {
        // Stops at the first line that does not fit, even if a later one would. Skipping it would
        // renumber the lines behind it and make the starts in sections_ wrong.
        if (!lay(l)) break;
    }
    // Reached with no lines at all or when the very first one is too long; the line laid is a lone
    // CR.
    if (n == 0) lay(std::string());  // a book has at least one line
    // Must be taken before the menu lines are laid, as they go on counting in n.
    const int lineCount = n;
    for (const auto& l : menuLines_) {
        if (!lay(l)) break;
    }
    const int menuLines = n - lineCount;
    img.setRecordWord(rec::lineCount, static_cast<std::uint16_t>(lineCount));
    img.setRecordByte(rec::menuScreenFlag, menuLines > 0 ? 1 : 0);
    if (menuLines > 0) img.setRecordByte(rec::menuScreenLines, static_cast<std::uint8_t>(menuLines));

    // Counts the sections whose first line was laid. As the starts ascend, the loop can stop at
    // the first one that is lost.
    std::size_t sections = 0;
    while (sections < sections_.size() && sections_[sections] <= lineCount) ++sections;
    for (std::size_t i = 0; i < sections; ++i) {
        img.setRecordWord(rec::sectionTableBase + 2 * (i + 1), sections_[i]);
    }
    img.setRecordByte(rec::sectionCount, static_cast<std::uint8_t>(sections));
    // When sections are cut off, their titles go with them; titles belong to the leading sections,
    // so the smaller count is right.
    const std::size_t titles = std::min(sectionTitles_.size(), sections);
    for (std::size_t i = 0; i < titles; ++i) img.setSectionTitle(static_cast<int>(i + 1), sectionTitles_[i]);
    img.setRecordByte(rec::sectionTitleCount, static_cast<std::uint8_t>(titles));

    for (std::size_t i = 0; i < titleLines_.size(); ++i) {
        img.setRecordString(rec::titleLines + kTitleStride * i, kTitleCapacity, titleLines_[i]);
    }
    img.setRecordByte(rec::titleLineCount, static_cast<std::uint8_t>(titleLines_.size()));
    for (std::size_t i = 0; i < infoLines_.size(); ++i) {
        img.setRecordString(rec::infoLines + kInfoStride * i, kInfoCapacity, infoLines_[i]);
    }
    img.setRecordByte(rec::infoLineCount, static_cast<std::uint8_t>(infoLines_.size()));
    return img;
}

// An escape is two zero bytes and a digit, so 0Dh becomes 00h, 00h, '3'. Zero needs an escape of
// its own because escapes begin with it. Other values stand as they are.
std::string escapeCellField(std::uint8_t value) {
    // Built from a list of characters, since a string made from a plain literal would end at the
    // first zero byte.
    auto escape = [](char digit) { return std::string{'\0', '\0', digit}; };
    switch (value) {
        case 0x09: return escape('1');
        case 0x0A: return escape('2');
        case 0x0D: return escape('3');
        case 0x1A: return escape('4');
        case 0x1B: return escape('5');
        case 0x00: return escape('0');
        default: return std::string(1, static_cast<char>(value));
    }
}

}  // namespace quire
