/* Plain text to book lines: every line as it is (tabs expanded to stops of
 * 8, trailing blanks dropped), a line wider than the text window wrapped at
 * a blank where it has one, and each form feed starting a new section,
 * titled by its first line of text. The margin is the most, up to 2, that
 * lets the widest line fit beside it. Positions are 1-based source lines. */
#include <algorithm>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "tools/quire-make/Charset.h"
#include "tools/quire-make/FrontMatter.h"
#include "tools/quire-make/Reader.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

struct Part {
    std::string bytes;  // code page 437, tabs expanded
    int line = 0;
    bool startsSection = false;
};

// Where a too-wide row is broken: after the last blank that leaves the
// piece within `width`, or at `width` when there is none. Only the first
// `width` + 1 bytes of `s` matter.
std::size_t breakPoint(const std::string& s, std::size_t width) {
    const std::size_t blank = s.substr(0, width + 1).rfind(' ');
    if (blank != std::string::npos && blank > 0 && s.find_first_not_of(' ') < blank) return blank;
    return width;
}

}  // namespace

BookSource readPlainText(std::string_view text, const ReadOptions& options, Diagnostics& diag) {
    BookSource book;
    BookSettings& s = book.settings;
    if (options.replacement) s.replacement = options.replacement;
    Charset charset(s.hiddenChar, s.replacement ? *s.replacement : "?");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<Part> parts;
    bool sectioned = false;
    bool pendingSection = false;
    int number = 1;
    std::size_t widest = 0;
    for (std::size_t at = 0; at < text.size(); ++number) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view source = text.substr(at, nl - at);
        at = nl + 1;
        if (!source.empty() && source.back() == '\r') source.remove_suffix(1);
        const std::string bytes = charset.text(source, {number, 1});
        // A form feed ends the section; what follows it on the line begins the next.
        std::size_t from = 0;
        bool first = true;
        while (true) {
            const std::size_t ff = bytes.find('\f', from);
            const std::string piece = bytes.substr(from, ff == std::string::npos ? std::string::npos : ff - from);
            if (!first) sectioned = true;
            if (!first || !piece.empty() || ff == std::string::npos) {
                Part p;
                p.bytes = trimRight(expandTabs(piece));
                p.line = number;
                p.startsSection = !first;
                widest = std::max(widest, p.bytes.size());
                // A section starts with its first line of text: the empty
                // rest of a form feed's line hands the start on.
                if (p.startsSection && p.bytes.empty()) {
                    pendingSection = true;
                } else {
                    p.startsSection = p.startsSection || pendingSection;
                    pendingSection = false;
                    parts.push_back(std::move(p));
                }
            }
            if (ff == std::string::npos) break;
            from = ff + 1;
            first = false;
        }
    }
    if (sectioned && !parts.empty()) parts.front().startsSection = true;
    if (pendingSection) {  // a form feed at the end: a last, empty section
        Part p;
        p.line = number - 1;
        p.startsSection = true;
        parts.push_back(p);
    }
    // The widest margin up to 2 that the widest line fits beside.
    s.margin = static_cast<std::uint8_t>(widest >= 80 ? 0 : std::min<std::size_t>(2, 80 - widest));
    const std::size_t window = static_cast<std::size_t>(windowWidth(s));

    int wrapped = 0;
    SourcePos firstWrapped;
    int sectionsLeft = 0;
    SourcePos firstLeft;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.startsSection) {
            if (book.sections.size() < static_cast<std::size_t>(options.sectionLimit)) {
                book.lines.push_back({LineKind::Text, std::string(1, static_cast<char>(s.hiddenChar)), {}, false,
                                      {p.line, 1}});
                SectionStart section;
                section.firstLine = book.lines.size();
                section.pos = {p.line, 1};
                if (book.sections.size() < static_cast<std::size_t>(options.sectionTitleLimit)) {
                    // Titled by its first line of text.
                    std::string title;
                    for (std::size_t k = i; k < parts.size() && (k == i || !parts[k].startsSection); ++k) {
                        const std::size_t b = parts[k].bytes.find_first_not_of(' ');
                        if (b != std::string::npos) {
                            title = parts[k].bytes.substr(b);
                            break;
                        }
                    }
                    std::string collapsed;
                    for (char c : title) {
                        if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed.push_back(c);
                    }
                    section.title = shortenAtWord(collapsed, kTitleCapacity);
                }
                book.sections.push_back(section);
            } else {
                if (sectionsLeft++ == 0) firstLeft = {p.line, 1};
                book.lines.push_back({LineKind::Text, std::string(1, static_cast<char>(kFormFeed)), {}, false,
                                      {p.line, 1}});
            }
        }
        // Each row is a piece of the line: the first from its start, the
        // others after `lead` blanks (its indentation, up to half the
        // window). Only the window's width of the line is looked at for a
        // row, so a long line takes time in proportion to its length.
        const std::string& line = p.bytes;
        std::size_t at = 0, lead = 0;
        if (line.size() > window) {
            if (wrapped++ == 0) firstWrapped = {p.line, 1};
            const std::size_t indent = std::min(line.find_first_not_of(' '), window / 2);
            while (lead + (line.size() - at) > window) {
                const std::string row = std::string(lead, ' ') + line.substr(at, window + 1 - lead);
                const std::size_t cut = breakPoint(row, window);  // never inside the lead
                book.lines.push_back({LineKind::Text, guardLineStart(trimRight(row.substr(0, cut))), {}, false,
                                      {p.line, 1}});
                at += cut - lead;
                while (at < line.size() && line[at] == ' ') ++at;
                lead = indent;
            }
        }
        book.lines.push_back({LineKind::Text, guardLineStart(std::string(lead, ' ') + line.substr(at)), {}, false,
                              {p.line, 1}});
    }
    // A last section needs a line.
    if (!book.sections.empty() && book.sections.back().firstLine == book.lines.size()) {
        book.lines.push_back({LineKind::Text, "", {}, false, book.sections.back().pos});
    }
    s.shortTitle = titleFromName(options.name);
    charset.report(diag);
    if (wrapped > 0) {
        diag.warning(firstWrapped, std::to_string(wrapped) + " line" + (wrapped == 1 ? " is" : "s are") +
                                       " wider than the " + std::to_string(window) +
                                       "-column text window and wrapped (the first here)");
    }
    if (sectionsLeft > 0) {
        diag.warning(firstLeft, std::to_string(sectionsLeft) + " form feed" + (sectionsLeft == 1 ? "" : "s") +
                                    " from here on start no section: a book holds " + std::to_string(kMaxSections) +
                                    " sections; they stay page breaks");
    }
    return book;
}

}  // namespace quire::make
