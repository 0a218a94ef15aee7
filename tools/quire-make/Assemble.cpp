/* Assembles the book image from a parsed source. Lines are stored in the
 * order of the book: the book's lines from line 1, then the menu lines.
 * In a packed book an ordinary line holding a byte 7Fh..FEh as a
 * character (or starting with 01h) is stored as a literal line;
 * the others are packed with the book's dictionary after their hidden
 * prefix. Offsets are 0-based in the text area, line numbers 1-based. */
#include "tools/quire-make/Assemble.h"

#include <algorithm>

#include "tools/quire-make/Packer.h"

#include "book/BookBuilder.h"
#include "book/LineDecoder.h"
#include "book/LineReader.h"
#include "book/Validator.h"

namespace quire::make {

// Gives the text a stored line should show as, which assembleBook collects in built.expected. A
// cell run becomes its character repeated count times, with codes below 20h as blanks. A tab is a
// flat eight blanks wherever it stands, not a move to the next tab stop, so "ab", a tab and "c"
// give 11 characters. What passes the display capacity is cut off without an error here.
std::string expectedDisplayLine(const BookLine& line) {
    std::string out;
    if (line.kind == LineKind::Cells) {
        for (const CellRunSpec& run : line.runs) out.append(run.count, run.ch < 0x20 ? ' ' : static_cast<char>(run.ch));
    } else {
        for (char c : line.bytes) {
            if (c == static_cast<char>(kTab)) {
                out.append(8, ' ');
            } else {
                out.push_back(c);
            }
        }
    }
    if (out.size() > kDisplayLineCapacity) out.resize(kDisplayLineCapacity);
    return out;
}

namespace {

// The casts matter: where char is signed, a byte such as 0x80 would otherwise reach the comparison
// as a negative number. An empty line is never literal.
bool needsLiteral(const std::string& bytes) {
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == kLiteralMarker) return true;
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isDictionaryCode(static_cast<std::uint8_t>(c)); });
}

// Writes the mark byte, then for each run its attribute, character and count in that order, each
// escaped by itself. The mark tells whether attributes are present, so it and the test in the loop
// must follow the same flag.
std::string cellBytes(const BookLine& line) {
    std::string s(1, static_cast<char>(line.withAttributes ? kCellLineWithAttributes : kCellLineWithoutAttributes));
    for (const CellRunSpec& run : line.runs) {
        if (line.withAttributes) s += escapeCellField(run.attr);
        s += escapeCellField(run.ch);
        s += escapeCellField(run.count);
    }
    return s;
}

// One line on its way into the text area.
struct Stored {
    // Points into the BookSource given to assembleBook, which must stay unchanged while these
    // records are in use.
    const BookLine* line = nullptr;
    bool literal = false;
    std::string prefix;   // stays as written
    std::string segment;  // packable part (ordinary, non-literal lines of a packed book)
    std::string bytes;    // the stored bytes, once known
};

}  // namespace

// Works in stages: measure and classify the lines, refuse what cannot fit, choose a dictionary and
// pack, then build and validate the image. ok is set only at the very end, so a caller must test
// it before using the image; a refused book still carries the statistics gathered up to that
// point.
BuiltBook assembleBook(const BookSource& source, Diagnostics& diagnostics, const AssembleOptions& options) {
    BuiltBook built;
    const BookSettings& s = source.settings;
    std::vector<const BookLine*> all;
    for (const BookLine& l : source.lines) all.push_back(&l);
    for (const BookLine& l : source.menuLines) all.push_back(&l);
    const std::size_t bookLines = source.lines.size();

    if (source.lines.empty()) {
        diagnostics.error({1, 1}, "the book has no lines");
        return built;
    }
    if (all.size() > static_cast<std::size_t>(kMaxLines)) {
        const BookLine& over = *all[static_cast<std::size_t>(kMaxLines)];
        diagnostics.error(over.pos, "the text is too large for a book: it gives " + withCommas(all.size()) +
                                        " lines" + (source.menuLines.empty() ? "" : " (menu lines included)") + ", " +
                                        withCommas(all.size() - kMaxLines) + " more than the " +
                                        withCommas(kMaxLines) + " lines a book can hold, and line " +
                                        withCommas(kMaxLines + 1) + " comes from here (make it into several books)");
        built.tooLarge = true;
        return built;
    }

    std::vector<Stored> stored(all.size());
    std::vector<std::string> segments;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Stored& st = stored[i];
        st.line = all[i];
        const BookLine& l = *all[i];
        // Added for every line before any branch can skip ahead, so that expected keeps the same
        // indexes as stored.
        built.expected.push_back(expectedDisplayLine(l));
        if (l.kind == LineKind::Cells) {
            st.bytes = cellBytes(l);
            // The extra byte is the line's terminator, counted the same way in every size total
            // below.
            built.stats.rawBytes += st.bytes.size() + 1;
            continue;
        }
        // Measured afresh because the expected text has already been cut to the capacity and could
        // not show an excess. Three tabs and 60 letters count as 84.
        std::size_t width = 0;
        for (char c : l.bytes) width += c == static_cast<char>(kTab) ? 8 : 1;
        if (width > kDisplayLineCapacity) {
            diagnostics.error(l.pos, "the line is " + std::to_string(width) +
                                         " characters long (tabs as 8), more than the " +
                                         std::to_string(kDisplayLineCapacity) + " a line can hold");
        }
        built.stats.rawBytes += l.bytes.size() + 1;
        // The text window decides a line's kind by the byte after a literal
        // marker, so no way of storing a text line that starts with 1Bh
        // keeps it from being drawn as a cell line.
        if (!l.bytes.empty() && static_cast<std::uint8_t>(l.bytes[0]) == kCellLineWithAttributes) {
            diagnostics.error(l.pos, "a text line cannot start with \"\xE2\x86\x90\" (code 1Bh), which the viewer reads "
                                     "as the mark of a cell line; put a character or \"\\ \" before it");
        }
        if (!s.packed) {
            st.bytes = l.bytes;
            continue;
        }
        // A literal line costs one byte more than its text and stays out of segments, so it has no
        // influence on the choice of dictionary.
        if (needsLiteral(l.bytes)) {
            st.literal = true;
            st.bytes = std::string(1, static_cast<char>(kLiteralMarker)) + l.bytes;
            ++built.stats.literalLines;
            continue;
        }
        const std::size_t prefix = storedPrefixLength(l.bytes);
        st.prefix = l.bytes.substr(0, prefix);
        st.segment = l.bytes.substr(prefix);
        // Holds packable lines only, so its indexes do not match those of stored.
        segments.push_back(st.segment);
    }
    // The loop goes on after a bad line, so one run reports all of them; only then is the work
    // given up.
    if (diagnostics.hasErrors()) return built;

    // No dictionary can make the text fit: refused before one is chosen.
    std::size_t least = 0;
    for (const Stored& st : stored) {
        // A lower bound: each code stands for at most kMaxGroup characters, so the division rounds
        // up. With groups of six, 13 characters need (13 + 5) / 6 = 3 codes. Cell, literal and
        // unpacked lines already have their final bytes and count exactly.
        least += 1 + (st.line->kind == LineKind::Text && !st.literal && s.packed
                          ? st.prefix.size() + (st.segment.size() + kMaxGroup - 1) / kMaxGroup
                          : st.bytes.size());
        if (least > kPackedTextSize) {
            std::size_t all = least;
            // Starts after the current line, which least already includes, and adds up the rest so
            // that the message can give the whole book's minimum, not just the part up to here.
            for (const Stored* rest = &st + 1; rest < stored.data() + stored.size(); ++rest) {
                all += 1 + (rest->line->kind == LineKind::Text && !rest->literal && s.packed
                                ? rest->prefix.size() + (rest->segment.size() + kMaxGroup - 1) / kMaxGroup
                                : rest->bytes.size());
            }
            diagnostics.error(st.line->pos,
                              "the text is too large for a book: even packed it takes at least " + withCommas(all) +
                                  " bytes, " + withCommas(all - kPackedTextSize) + " more than the " +
                                  withCommas(kPackedTextSize) + "-byte text area, which it passes with this line (" +
                                  withCommas(built.stats.rawBytes) + " bytes unpacked; a book holds about 120 KB "
                                  "of prose: make it into several books)");
            built.tooLarge = true;
            return built;
        }
    }

    if (s.packed) {
        ChooseOptions choose;
        choose.hiddenChar = s.hiddenChar;
        choose.swapTrials = options.swapTrials;
        choose.quick = options.quickDictionary;
        built.dictionary = chooseDictionary(segments, choose);
        const SegmentPacker packer(built.dictionary);
        for (Stored& st : stored) {
            // After this pass every record has its final bytes. The prefix goes in front unpacked.
            if (st.line->kind == LineKind::Text && !st.literal) st.bytes = st.prefix + packer.pack(st.segment);
        }
    }

    std::size_t total = 0;
    const BookLine* crossing = nullptr;
    for (const Stored& st : stored) {
        total += st.bytes.size() + 1;
        // Keeps the first line that passes the limit while total runs on to the full size. A text
        // of exactly kPackedTextSize bytes still fits. With 64,512 bytes of room and a total of
        // 70,000, the message says 5,488 too many and 92% fits.
        if (total > kPackedTextSize && !crossing) crossing = st.line;
    }
    built.stats.packedBytes = total;
    if (crossing) {
        diagnostics.error(crossing->pos, "the text is too large for a book: the packed text passes the " +
                                             withCommas(kPackedTextSize) + "-byte text area with this line; the book "
                                             "takes " + withCommas(total) + " bytes, " +
                                             withCommas(total - kPackedTextSize) + " too many (about " +
                                             std::to_string(100 * kPackedTextSize / total) +
                                             "% of it fits: shorten it or make it into several books)");
        built.tooLarge = true;
        return built;
    }

    BookBuilder b;
    b.leftMargin(s.margin)
        .defaultScheme(s.scheme)
        .schemeOneAttrs(s.barAttr, s.normalAttr, s.boldAttr, s.italicAttr, s.underlineAttr)
        .menuAttrs(s.menuWindowAttr, s.menuHighlightAttr)
        .menuStyle(s.menuStyle)
        .packed(s.packed)
        .outputPermission(s.output)
        .hiddenChar(s.hiddenChar)
        .shortTitle(s.shortTitle.value_or(""));
    for (const std::string& t : s.titleLines) b.titleLine(t);
    for (const std::string& t : s.infoLines) b.infoLine(t);
    for (std::size_t k = 0; k < built.dictionary.entries.size(); ++k) {
        b.dictionaryEntry(static_cast<int>(k), built.dictionary.entries[k]);
    }
    std::size_t nextSection = 0;
    for (std::size_t i = 0; i < bookLines; ++i) {
        // A loop, not a single test, because several sections may start at the same line. Sections
        // must be sorted by firstLine, a 0-based index: one out of order would hold back all those
        // after it.
        while (nextSection < source.sections.size() && source.sections[nextSection].firstLine == i) {
            const SectionStart& sec = source.sections[nextSection++];
            if (sec.title) {
                b.section(std::string_view(*sec.title), false);
            } else {
                b.section(std::nullopt, false);
            }
        }
        // The bytes are already in stored form, literal markers and dictionary codes included.
        b.rawLine(stored[i].bytes);
    }
    for (std::size_t i = bookLines; i < stored.size(); ++i) b.menuLine(stored[i].bytes);

    // The builder gathers its complaint while being filled, so it is asked before build; the
    // finished image then gets a separate check.
    const std::string problem = b.error();
    if (!problem.empty()) {
        diagnostics.error({1, 1}, "internal error: the book builder refused the book: " + problem);
        return built;
    }
    built.image = b.build();
    const std::string invalid = validateBook(built.image);
    if (!invalid.empty()) {
        diagnostics.error({1, 1}, "internal error: the book image is not sound: " + invalid);
        return built;
    }
    built.stats.lines = static_cast<int>(bookLines);
    built.stats.menuLines = static_cast<int>(source.menuLines.size());
    built.stats.sections = static_cast<int>(source.sections.size());
    built.stats.sectionTitles = static_cast<int>(
        std::count_if(source.sections.begin(), source.sections.end(), [](const SectionStart& x) { return x.title; }));
    built.ok = true;
    return built;
}

}  // namespace quire::make
