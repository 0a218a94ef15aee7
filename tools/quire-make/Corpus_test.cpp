// The texts people have: every README and .md under /usr/share/doc
// (uncompressed) that fits a book makes one with no error, and every word
// of cmark-gfm's own plain-text rendering of a Markdown file stands in the
// book's text in order. Tables are read cell by cell on both sides: the
// rendering's cells row after row, and the book's box-drawn grid taken
// apart into its cells (a wrapped cell's lines joined) the same way. Raw
// HTML, which the plain-text rendering drops, becomes a space there (an
// image its alt text between spaces). Blanks and the link numbers "[1]" are
// set aside on both sides, and words of list and table markup alone (-, *,
// |, [ ], [x]) are not looked for.
//
// The closing note gives the corpus figures, each with its goal: books made
// (all that fit), crashes (0), the share of the rendering's words the book
// keeps in order, by an alignment that lets link lists and labels be
// inserted (at least 0.99 for every file), lines outside code past column
// 80 (0), sections holding more than 40% of a book's lines where the next
// heading level would fit the section menu (0), link targets listed more
// than 22 lines after their first use (0), and the characters that became
// "?" (only those with no look-alike). Every goal but the last is asserted.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "book/BookImage.h"
#include "book/Validator.h"
#include "tools/quire-make/Charset.h"
#include "tools/quire-make/DocCorpus.h"
#include "tools/quire-make/LookAlike.h"
#include "tools/quire-make/Split.h"
#include "tools/quire-make/TestBooks.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {
namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The text without "[12]", the numbers the book puts after link texts (they
// come between a link and the punctuation after it).
std::string withoutNumbers(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '[') {
            std::size_t j = i + 1;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (j > i + 1 && j < s.size() && s[j] == ']') {
                i = j;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The words of UTF-8 text in the book's characters.
std::vector<std::string> words(std::string text, Charset& charset) {
    text = resolveShortcodes(text);
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';  // the character set leaves out line ends
    }
    std::vector<std::string> out;
    std::istringstream in(withoutNumbers(charset.text(text, {1, 1})));
    for (std::string w; in >> w;) {
        const bool markup = std::all_of(w.begin(), w.end(), [](char c) { return std::strchr("-*+|:[]", c); }) ||
                            w == "[x]" || w == "[X]" ||
                            // an alert's marker, which the book shows as a title ("[!NOTE]" as "Note")
                            (w.rfind("[!", 0) == 0 && w.back() == ']') ||
                            // a note's number, which the rendering of one block at a time starts at 1
                            (w.rfind("[^", 0) == 0 && w.size() > 4 && w.substr(w.size() - 2) == "]:");
        if (!markup) out.push_back(w);
    }
    return out;
}

// A table's reading, for both sides: for each row after the header, each
// cell that has text after its column's heading; the heading alone when
// the table has no other row.
std::string tableReading(const std::vector<std::vector<std::string>>& rows) {
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; };
    std::string out;
    if (rows.size() == 1) {
        for (const std::string& cell : rows[0]) out += cell + " ";
        return out;
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (blank(rows[r][c])) continue;
            if (c < rows[0].size()) out += rows[0][c] + " ";
            out += rows[r][c] + " ";
        }
    }
    return out;
}

// What the corpus figures need of the cmark-gfm tree beside the words:
// the source lines of code blocks and the top-level headings, in lines of
// the whole file.
struct SourceFacts {
    std::vector<std::pair<int, int>> code;      // first and last line
    std::vector<std::pair<int, int>> headings;  // line and level
    bool isCode(int line) const {
        return std::any_of(code.begin(), code.end(), [&](const auto& r) { return line >= r.first && line <= r.second; });
    }
};

// cmark-gfm's plain text of the document, tables cell by cell and raw HTML
// as spaces.
std::string plainRendering(const std::string& text, SourceFacts& facts) {
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_SOURCEPOS;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    std::string body = text;
    int offset = 0;
    // The front matter is quire's, not the text's.
    if (body.rfind("---\n", 0) == 0) {
        const std::size_t end = body.find("\n---\n", 3);
        if (end != std::string::npos) {
            offset = static_cast<int>(std::count(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(end + 5), '\n'));
            body = body.substr(end + 5);
        }
    }
    cmark_parser_feed(parser, body.data(), body.size());
    cmark_node* doc = cmark_parser_finish(parser);
    std::vector<cmark_node*> tables, html;
    cmark_iter* it = cmark_iter_new(doc);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        if (ev != CMARK_EVENT_ENTER) continue;
        cmark_node* n = cmark_iter_get_node(it);
        const char* type = cmark_node_get_type_string(n);
        if (type && std::string(type) == "table") tables.push_back(n);
        if (cmark_node_get_type(n) == CMARK_NODE_HTML_INLINE || cmark_node_get_type(n) == CMARK_NODE_IMAGE) {
            html.push_back(n);
        }
        if (cmark_node_get_type(n) == CMARK_NODE_CODE_BLOCK) {
            facts.code.push_back({cmark_node_get_start_line(n) + offset, cmark_node_get_end_line(n) + offset});
        }
        if (cmark_node_get_type(n) == CMARK_NODE_HEADING && cmark_node_parent(n) == doc) {
            facts.headings.push_back({cmark_node_get_start_line(n) + offset, cmark_node_get_heading_level(n)});
        }
    }
    cmark_iter_free(it);
    // (An image's alt text comes out glued to what follows it.)
    for (cmark_node* n : html) {
        cmark_node* space = cmark_node_new(CMARK_NODE_TEXT);
        std::string alt = " ";
        if (cmark_node_get_type(n) == CMARK_NODE_IMAGE) {
            char* t = cmark_render_plaintext(n, 0, 0);
            alt += std::string(t) + " ";
            free(t);
        }
        cmark_node_set_literal(space, alt.c_str());
        cmark_node_replace(n, space);
        cmark_node_free(n);
    }
    // A table becomes a paragraph of its cells, row after row, each cell
    // that has text after its column's heading (as a record shows it).
    for (cmark_node* table : tables) {
        std::vector<std::vector<std::string>> rows;
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            rows.emplace_back();
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                std::string text;
                for (cmark_node* c = cmark_node_first_child(cell); c; c = cmark_node_next(c)) {
                    char* t = cmark_render_plaintext(c, options, 0);
                    text += t;
                    free(t);
                }
                rows.back().push_back(text);
            }
        }
        cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node* literal = cmark_node_new(CMARK_NODE_TEXT);
        cmark_node_set_literal(literal, tableReading(rows).c_str());
        cmark_node_append_child(paragraph, literal);
        cmark_node_replace(table, paragraph);
        cmark_node_free(table);
    }
    // Block by block: the renderer does not always part two blocks.
    std::string out;
    for (cmark_node* n = cmark_node_first_child(doc); n; n = cmark_node_next(n)) {
        char* plain = cmark_render_plaintext(n, options, 0);
        out += std::string(plain) + "\n";
        free(plain);
    }
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return out;
}

// The book's text without blanks, its box-drawn tables taken apart into
// their cells row after row. The lines of one row of the grid are the lines
// of one source line (a row of the source table), so a row ends where the
// source line changes. Lines of code are left as they are.
std::string bookText(const std::vector<std::string>& lines, const std::vector<bool>& code,
                     const std::vector<int>& sourceLine) {
    std::string out;
    auto keep = [&](std::string_view s) {
        for (char c : withoutNumbers(std::string(s))) {
            if (c != ' ') out.push_back(c);
        }
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t at = lines[n].find('\xDA');  // ┌
        if (code[n] || at == std::string::npos || lines[n].find_first_not_of(" \xB3", 0) != at) {
            keep(lines[n]);
            continue;
        }
        std::size_t last = n + 1;
        while (last < lines.size() && lines[last].size() > at && lines[last][at] != '\xC0') ++last;  // └
        // The rows of the grid (a header row first), each cell's lines joined.
        std::vector<std::vector<std::string>> rows;
        int rowLine = -1;
        for (std::size_t k = n + 1; k < last; ++k) {
            const std::string& l = lines[k];
            if (l.size() <= at || l[at] != '\xB3') continue;  // a rule
            if (sourceLine[k] != rowLine) rows.emplace_back();
            rowLine = sourceLine[k];
            std::size_t column = 0;
            for (std::size_t from = at + 1; from < l.size();) {
                const std::size_t to = l.find('\xB3', from);
                if (to == std::string::npos) break;
                std::vector<std::string>& row = rows.back();
                if (row.size() <= column) row.resize(column + 1);
                row[column++] += l.substr(from, to - from);
                from = to + 1;
            }
        }
        // The book is in the code page already: its reading, blanks aside.
        keep(tableReading(rows));
        n = last;
    }
    return out;
}

// How many of `want` stand in `book` in order. A word is looked for ahead
// of the last one found; one found far ahead counts only when the words
// after it follow it there (so a word missing here is not matched with a
// later use, skipping what lies between).
std::size_t wordsKept(const std::vector<std::string>& want, const std::string& book) {
    constexpr std::size_t kNear = 2000, kFollow = 400;
    std::size_t at = 0, kept = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        std::size_t found = book.find(want[i], at);
        while (found != std::string::npos && found - at > kNear) {
            std::size_t next = found + want[i].size();
            bool follows = true;
            for (std::size_t k = i + 1; k < want.size() && k <= i + 3 && follows; ++k) {
                const std::size_t f = book.find(want[k], next);
                follows = f != std::string::npos && f - next <= kFollow;
                if (follows) next = f + want[k].size();
            }
            if (follows) break;
            found = book.find(want[i], found + 1);
        }
        if (found == std::string::npos) continue;
        ++kept;
        at = found + want[i].size();
    }
    return kept;
}

// A line's text without its toggles.
std::string plainLine(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (!isToggleByte(static_cast<std::uint8_t>(c))) out.push_back(c);
    }
    return out;
}

// The number N of "[N]" at `i`, or 0.
int linkNumber(const std::string& s, std::size_t i, std::size_t& end) {
    if (i >= s.size() || s[i] != '[') return 0;
    std::size_t j = i + 1;
    int n = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && n < 100000) n = n * 10 + (s[j++] - '0');
    if (j == i + 1 || j >= s.size() || s[j] != ']') return 0;
    end = j + 1;
    return n;
}

struct Figures {
    int markdown = 0, wordForWord = 0, belowGoal = 0;
    double lowestShare = 1.0;
    std::string lowestFile;
    int pastColumn80 = 0;
    std::string firstPast80;
    int lopsided = 0;
    std::string firstLopsided;
    int farTargets = 0, farthest = 0;
    std::string firstFar;
    long questionMarks = 0;
    std::map<std::string, long> replaced;  // as the summaries name them
};

// Lines outside code whose last column passes 80.
void countWideLines(const BookSource& s, const SourceFacts& facts, const std::string& file, Figures& f) {
    for (const BookLine& l : s.lines) {
        if (l.kind != LineKind::Text || facts.isCode(l.pos.line)) continue;
        if (s.settings.margin + screenColumns(l.bytes) > 80) {
            if (f.pastColumn80++ == 0) f.firstPast80 = file + ":" + std::to_string(l.pos.line);
        }
    }
}

// Sections with more than 40% of the book's lines that hold headings of a
// deeper level, where every heading down to that level would fit the menu.
void countLopsided(const BookSource& s, const SourceFacts& facts, const std::string& file, Figures& f) {
    const std::size_t total = s.lines.size();
    for (std::size_t k = 0; k < s.sections.size(); ++k) {
        const std::size_t first = s.sections[k].firstLine;
        const std::size_t last = k + 1 < s.sections.size() ? s.sections[k + 1].firstLine : total;
        if (last <= first || (last - first) * 10 <= total * 4) continue;
        const int from = s.lines[first].pos.line;
        const int to = k + 1 < s.sections.size() ? s.lines[last].pos.line : INT_MAX;
        int own = 0, deeper = 7;
        for (const auto& [line, level] : facts.headings) {
            if (line == from) own = level;
        }
        for (const auto& [line, level] : facts.headings) {
            if (line > from && line < to && level > own) deeper = std::min(deeper, level);
        }
        if (deeper == 7) continue;
        const auto titles = std::count_if(facts.headings.begin(), facts.headings.end(),
                                          [&](const auto& h) { return h.second <= deeper; });
        if (titles <= kMaxSectionTitles && f.lopsided++ == 0) f.firstLopsided = file + ":" + std::to_string(from);
    }
}

// Link targets ("[N] target" at a line's start) listed more than 22 lines
// after the first use of their number ("text[N]") in their section.
void countFarTargets(const BookSource& s, const SourceFacts& facts, const std::string& file, Figures& f) {
    std::map<int, std::size_t> firstUse;
    for (std::size_t n = 0; n < s.lines.size(); ++n) {
        const BookLine& l = s.lines[n];
        if (l.kind != LineKind::Text || facts.isCode(l.pos.line)) continue;
        const std::string text = plainLine(l.bytes);
        if (text.size() == 1 && static_cast<std::uint8_t>(text[0]) == s.settings.hiddenChar) {
            firstUse.clear();  // a new section numbers anew
            continue;
        }
        const std::size_t start = text.find_first_not_of(" \xB3");
        std::size_t end = 0;
        if (start != std::string::npos && linkNumber(text, start, end) > 0 && end < text.size() && text[end] == ' ') {
            const int number = linkNumber(text, start, end);
            const auto use = firstUse.find(number);
            if (use != firstUse.end()) {
                const int distance = static_cast<int>(n - use->second);
                f.farthest = std::max(f.farthest, distance);
                if (distance > 22 && f.farTargets++ == 0) f.firstFar = file + ":" + std::to_string(l.pos.line);
                firstUse.erase(use);
            }
            continue;
        }
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != '[' || text[i - 1] == ' ') continue;
            if (const int number = linkNumber(text, i, end)) firstUse.emplace(number, n);
        }
    }
}

// The characters the summary says became the replacement, added to
// `chars` (each as the summary shows it, with its count).
long replacedCharacters(const std::string& diagnostics, std::map<std::string, long>& chars) {
    long total = 0;
    for (std::size_t at = 0; (at = diagnostics.find(" no transliteration to code page 437", at)) != std::string::npos; ++at) {
        const std::size_t warning = diagnostics.rfind("warning: ", at);
        if (warning != std::string::npos) total += std::atol(diagnostics.c_str() + warning + 9);
        // "... --replace): ⌘ (U+2318) 4 times, ⠏ (U+280F) 1 time"
        std::size_t item = diagnostics.find("): ", at);
        const std::size_t end = std::min(diagnostics.find('\n', at), diagnostics.size());
        for (item = item == std::string::npos ? end : item + 3; item < end;) {
            std::size_t next = diagnostics.find(", ", item);
            if (next == std::string::npos || next > end) next = end;
            const std::string entry = diagnostics.substr(item, next - item);
            const std::size_t count = entry.rfind(") ");
            if (count != std::string::npos) chars[entry.substr(0, count + 1)] += std::atol(entry.c_str() + count + 2);
            item = next + 2;
        }
    }
    return total;
}

TEST(Corpus, EveryReadmeAndMarkdownFileThatFitsMakesABook) {
    const std::vector<std::string> files = corpusTexts("/usr/share/doc");
    if (files.empty()) GTEST_SKIP() << "no texts under /usr/share/doc";
    int made = 0, tooLarge = 0, crashes = 0;
    Figures f;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = readText(file);
        ReadOptions options;
        options.name = file;
        test::Built b;
        try {
            b = test::buildText(text, options, 0);  // packing quality is not the point here
        } catch (const std::exception& e) {
            ++crashes;
            ADD_FAILURE() << "crashed: " << e.what();
            continue;
        }
        if (!b.book.ok && b.diagnostics.format().find("too large for a book") != std::string::npos) {
            ++tooLarge;
            continue;
        }
        ASSERT_TRUE(b.book.ok) << b.diagnostics.format();
        ++made;
        test::expectRoundTrip(b.book);
        f.questionMarks += replacedCharacters(b.diagnostics.format(), f.replaced);
        if (formatOf(options) != SourceFormat::Markdown) continue;
        // The words of cmark-gfm's rendering, in the book's characters.
        SourceFacts facts;
        const std::string plain = plainRendering(text, facts);
        Charset charset(0x1F, "?");
        const std::vector<std::string> want = words(plain, charset);
        std::vector<std::string> lines;
        DecoderState state;
        for (int n = 1; n <= b.book.image.lineCount(); ++n) lines.push_back(lineText(b.book.image, state, n, false));
        // Blanks aside: the rendering glues some blocks together ("team" and
        // the "The" of the next paragraph), the book parts them.
        ASSERT_EQ(lines.size(), b.source.lines.size());
        std::vector<bool> code;
        std::vector<int> sourceLine;
        for (const BookLine& l : b.source.lines) {
            code.push_back(facts.isCode(l.pos.line));
            sourceLine.push_back(l.pos.line);
        }
        const std::string book = bookText(lines, code, sourceLine);
        std::size_t at = 0;
        bool inOrder = true;
        for (std::size_t i = 0; i < want.size() && inOrder; ++i) {
            const std::size_t found = book.find(want[i], at);
            EXPECT_NE(found, std::string::npos) << "word " << i << " \"" << want[i] << "\" after ..." << book.substr(at, 120);
            inOrder = found != std::string::npos;
            if (inOrder) at = found + want[i].size();
        }
        f.wordForWord += inOrder ? 1 : 0;
        const double share =
            want.empty() ? 1.0 : static_cast<double>(wordsKept(want, book)) / static_cast<double>(want.size());
        if (share < 0.99) ++f.belowGoal;
        if (share < f.lowestShare) f.lowestShare = share, f.lowestFile = file;
        countWideLines(b.source, facts, file, f);
        countLopsided(b.source, facts, file, f);
        countFarTargets(b.source, facts, file, f);
        ++f.markdown;
    }
    RecordProperty("files", static_cast<int>(files.size()));
    RecordProperty("made", made);
    RecordProperty("too_large", tooLarge);
    std::cout << "corpus: " << files.size() << " files\n"
              << "  books made: " << made << " of the " << made << " that fit, " << tooLarge
              << " too large for a book (goal: all that fit)\n"
              << "  crashes: " << crashes << " (goal 0)\n"
              << "  words of cmark-gfm's plain text kept in order: " << f.wordForWord << " of " << f.markdown
              << " Markdown files word for word; lowest share " << f.lowestShare
              << (f.lowestFile.empty() ? " (every file)" : " (" + f.lowestFile + ")") << ", "
              << f.belowGoal << " files below 0.99 (goal: at least 0.99 for every file)\n"
              << "  lines outside code past column 80: " << f.pastColumn80 << (f.pastColumn80 ? ", the first " : "")
              << f.firstPast80 << " (goal 0)\n"
              << "  sections with more than 40% of a book's lines where the next level fits: " << f.lopsided
              << (f.lopsided ? ", the first " : "") << f.firstLopsided << " (goal 0)\n"
              << "  link targets more than 22 lines from their first use: " << f.farTargets
              << (f.farTargets ? ", the first " : "") << f.firstFar << "; the farthest " << f.farthest
              << " lines (goal 0)\n"
              << "  characters left as \"?\": " << f.questionMarks;
    for (const auto& [ch, n] : f.replaced) std::cout << (ch == f.replaced.begin()->first ? " (" : ", ") << ch << " " << n;
    std::cout << (f.replaced.empty() ? "" : ")") << " (goal: only those without a look-alike)\n";
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(f.pastColumn80, 0) << "the first at " << f.firstPast80;
    EXPECT_EQ(f.belowGoal, 0) << "the lowest " << f.lowestFile;
    EXPECT_EQ(f.farTargets, 0) << "the first at " << f.firstFar;
    EXPECT_EQ(f.lopsided, 0) << "the first at " << f.firstLopsided;
}

// What does not fit one image makes a book of volumes: the corpus files too
// large for one, `man bash` as text and the licence texts together. Every
// volume is sound and the volumes hold every line of the text, in order.
TEST(Corpus, TextsTooLargeForOneImageMakeBooksOfVolumes) {
    std::vector<std::pair<std::string, std::string>> texts;  // name, text
    for (const std::string& file : corpusTexts("/usr/share/doc")) {
        ReadOptions options;
        options.name = file;
        const std::string text = readText(file);
        if (text.size() < 48000) continue;  // fits one image: the test above makes it
        const test::Built b = test::buildText(text, options, 0);
        if (!b.book.ok && b.book.tooLarge) texts.push_back({file, text});
    }
    const std::string manual = bashManualText();
    if (manual.size() > 100000) texts.push_back({"bash.txt", manual});
    std::string licences;
    for (const char* name : {"Apache-2.0", "Artistic", "BSD", "GFDL-1.3", "GPL-2", "GPL-3", "LGPL-2", "LGPL-2.1",
                             "LGPL-3", "MPL-1.1", "MPL-2.0"}) {
        licences += readText(std::string(QUIRE_LICENSES_DIR) + "/" + name);
    }
    if (licences.size() > 100000) texts.push_back({"licences.txt", licences});
    if (texts.empty()) GTEST_SKIP() << "no text too large for one image here";
    int books = 0, volumes = 0;
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        Diagnostics d;
        ReadOptions options;
        options.name = name;
        options.sectionLimit = options.sectionTitleLimit = INT_MAX;
        const BookSource whole = readSource(text, options, d);
        AssembleOptions quick;
        quick.swapTrials = 0;
        const MadeVolumes made = makeVolumes(
            whole, formatOf(options) == SourceFormat::PlainText ? SplitPoints::Lines : SplitPoints::Paragraphs, d,
            quick);
        ASSERT_TRUE(made.ok) << d.format();
        EXPECT_GE(made.volumes.size(), 2u);
        std::size_t lines = 0;
        for (const BuiltBook& v : made.volumes) {
            EXPECT_EQ(validateBook(v.image), "");
            lines += static_cast<std::size_t>(v.image.lineCount());
        }
        // Every line once; a section carried on adds its hidden line.
        EXPECT_GE(lines, whole.lines.size());
        EXPECT_LE(lines, whole.lines.size() + made.volumes.size());
        ++books;
        volumes += static_cast<int>(made.volumes.size());
    }
    std::cout << "corpus: " << books << " texts too large for one image made books of " << volumes
              << " volumes in all\n";
}

}  // namespace
}  // namespace quire::make
