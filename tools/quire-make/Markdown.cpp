/* Markdown to book lines. cmark-gfm parses the text (CommonMark with the
 * GitHub tables, strikethrough, autolinks, task lists and footnotes); this
 * file walks the tree it gives and lays each block out for an 80-column
 * text screen:
 *   - the structuring heading level (the highest that occurs more than
 *     once, taken deeper while one section would hold more than 40% of the
 *     text and the next level fits the menu) makes the titled sections; a
 *     lone heading above them titles the book; text before the first
 *     section is a section of its own; other headings are bold lines;
 *   - paragraphs wrap; strong is bold, emphasis italic, code underlined;
 *     links show their text and a number, numbered per section, their
 *     targets listed after the paragraph (or group of table rows) that
 *     holds them; images their alt text in brackets; a paragraph of badges
 *     (image links) their alt texts only; HTML its text;
 *   - lists keep their numbers or get a bullet, block quotes a bar (GitHub's
 *     alerts a title), code stays as written, a thematic break is a rule,
 *     tables are drawn;
 *   - fenced blocks named raw, menu and cells hold quire's own lines, and
 *     a link to run:PROGRAM ARGS makes its line a program tag.
 * Containers and inline spans nested deeper than a book can show are laid
 * out at the deepest level it shows, so depth costs no stack.
 * Source positions are 1-based lines of the whole file (the front matter
 * included) and byte columns as cmark-gfm gives them. */
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "pc/CodePage437.h"
#include "tools/quire-make/Cells.h"
#include "tools/quire-make/Charset.h"
#include "tools/quire-make/CmarkMemory.h"
#include "tools/quire-make/FrontMatter.h"
#include "tools/quire-make/Html.h"
#include "tools/quire-make/LookAlike.h"
#include "tools/quire-make/Reader.h"
#include "tools/quire-make/Table.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

constexpr int kMaxMenuLines = 255;
constexpr int kMenuRows = 25;          // the screen rows a menu picture is drawn on
constexpr int kTitleWarnings = 5;      // shortened titles told one by one; the rest in one warning
constexpr int kMaxNesting = 32;        // block quotes and lists shown nested; deeper ones at this depth
constexpr int kMaxSpanNesting = 32;    // emphasis, links and the like nested within one another
constexpr int kTargetReach = 22;       // a target is listed at most this many lines after its first use
constexpr int kBadgeLines = 3;         // a row of badges is cut after this many lines
constexpr int kUnbrokenAlt = 32;       // an image's "[alt]" up to this long is never split across lines
constexpr int kLargestShare = 40;      // per cent of the text one section may hold before deeper headings count
constexpr int kLastColumn = 80;        // no line of text passes it
constexpr char kBullet = '\x07';      // •
constexpr char kQuoteBar = '\xB3';    // │
constexpr char kRule = '\xC4';        // ─
constexpr char kCheck = '\xFB';       // √

std::string typeName(cmark_node* n) {
    const char* s = cmark_node_get_type_string(n);
    return s ? s : "";
}

std::string literal(cmark_node* n) {
    const char* s = cmark_node_get_literal(n);
    return s ? s : "";
}

std::string urlOf(cmark_node* n) {
    const char* u = cmark_node_get_url(n);
    return u ? u : "";
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                      std::tolower(static_cast<unsigned char>(what[k]))) {
            ++k;
        }
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The text of %XX escapes, as a link destination carries it.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool isLeafBlock(cmark_node* n) {
    switch (cmark_node_get_type(n)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK: return true;
        default: return typeName(n) == "table";
    }
}

bool darkModeOnly(const std::string& url) { return url.find("#gh-dark-mode-only") != std::string::npos; }
bool lightModeOnly(const std::string& url) { return url.find("#gh-light-mode-only") != std::string::npos; }

// A short alt text from glyph `from` on stays on one line: its blanks do
// not break.
void keepTogether(Styled& out, std::size_t from) {
    if (out.glyphs.size() - from > static_cast<std::size_t>(kUnbrokenAlt)) return;
    for (std::size_t i = from; i < out.glyphs.size(); ++i) {
        if (out.glyphs[i].kind == Glyph::Space) out.glyphs[i].kind = Glyph::Char;
    }
}

// One level deeper for as long as it lives.
struct Deeper {
    int& depth;
    explicit Deeper(int& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

// The prefix of the lines of a container (a list item, a block quote): the
// first line of its first block gets `first`, the others `rest`.
struct Prefix {
    std::string first, rest;
    bool used = false;
    Prefix* parent = nullptr;

    std::string next() const { return used ? rest : first; }
    void markUsed() {
        for (Prefix* p = this; p; p = p->parent) p->used = true;
    }
};

// A link target numbered but not listed yet: where its number ends in the
// text being laid out.
struct Target {
    int number = 0;
    std::string url;
    std::size_t glyphEnd = 0;
};

class MarkdownReader {
public:
    MarkdownReader(const ReadOptions& options, Diagnostics& diagnostics) : options_(options), diag_(diagnostics) {}

    BookSource run(std::string_view text);

private:
    const ReadOptions& options_;
    Diagnostics& diag_;
    BookSource book_;
    std::unique_ptr<Charset> charset_;
    cmark_node* document_ = nullptr;
    int lineOffset_ = 0;
    int width_ = 78;
    int structuring_ = 0;  // the deepest heading level that makes sections; 0: none
    cmark_node* titleHeading_ = nullptr;
    std::string headingTitle_;  // the book title a lone top heading gives
    std::string htmlTitle_;     // the book title an HTML <h1> at the top gives
    bool opening_ = false;  // text stands before the first section: a section of its own
    int titledSections_ = 0;
    int headingsLeft_ = 0;
    SourcePos firstHeadingLeft_;
    int bulletDepth_ = 0;
    int depth_ = 0, spanDepth_ = 0;
    int deepBlocks_ = 0, deepSpans_ = 0;
    SourcePos firstDeepBlock_, firstDeepSpan_;
    std::uint8_t htmlAttrs_ = 0;
    std::vector<std::string> htmlImages_;  // the alt texts of an HTML block's images
    bool htmlText_ = false;                // and whether it holds text besides
    bool inTitle_ = false;  // rendering a section title: no numbers, no tags
    std::map<std::string, int> sectionNumbers_;  // the link targets numbered in this section
    std::vector<Target> pending_;
    WrapStats wrapStats_;
    int longCodeLines_ = 0;
    SourcePos firstLongCode_;
    int badTags_ = 0;
    int rawControls_ = 0;
    SourcePos firstRawControl_;
    std::uint8_t firstRawControlByte_ = 0;
    int footnotes_ = 0;
    int shortenedTitles_ = 0;
    SourcePos firstUnwarnedTitle_;

    SourcePos posOf(cmark_node* n) const { return {cmark_node_get_start_line(n) + lineOffset_, std::max(1, cmark_node_get_start_column(n))}; }
    int lineOf(cmark_node* n) const { return cmark_node_get_start_line(n) + lineOffset_; }

    void putLine(std::string bytes, int line) {
        BookLine l;
        l.bytes = std::move(bytes);
        l.pos = {line, 1};
        book_.lines.push_back(std::move(l));
    }
    void put(const std::vector<WrappedLine>& lines, Prefix& p) {
        for (const WrappedLine& l : lines) putLine(l.bytes, l.line);
        if (!lines.empty()) p.markUsed();
    }
    WrapLayout layoutFor(const Prefix& p) const {
        WrapLayout layout;
        layout.first = p.next();
        layout.rest = p.rest;
        layout.width = width_;
        return layout;
    }
    void putWrapped(const Styled& text, Prefix& p) { putWithTargets(wrap(text, layoutFor(p), &wrapStats_), p); }

    void putWithTargets(const std::vector<WrappedLine>& lines, Prefix& p);
    std::vector<WrappedLine> targetLines(const Target& t, const Prefix& p, int line);
    void listTargets(std::size_t begin, std::size_t end, Prefix& p, int line, bool blankAfter);

    void children(cmark_node* parent, Prefix& p, bool tight);
    void flatBlocks(cmark_node* n, Prefix& p);
    // Puts a blank line (the prefix's bar and indent only) in before line
    // `at`, which a loose block's child made; the sections from `firstMoved`
    // on start one line later.
    void insertBlankLine(std::size_t at, std::size_t firstMoved, const Prefix& p);
    void block(cmark_node* n, Prefix& p, bool tight);
    void paragraph(cmark_node* n, Prefix& p);
    bool badges(cmark_node* n, Prefix& p);
    std::string badgeItem(const std::string& alt, const Prefix& p) const;
    void putBadges(const std::vector<std::string>& items, Prefix& p, int line);
    void blockQuote(cmark_node* n, Prefix& p);
    void heading(cmark_node* n, Prefix& p);
    void startSection(cmark_node* n, const std::string& title);
    void list(cmark_node* n, Prefix& p);
    void codeBlock(cmark_node* n, Prefix& p);
    bool quireBlock(cmark_node* n, const std::string& info);
    void table(cmark_node* n, Prefix& p);
    void htmlBlock(cmark_node* n, Prefix& p);
    void thematicBreak(cmark_node* n, Prefix& p);
    void footnote(cmark_node* n, Prefix& p);

    void inlines(cmark_node* parent, Styled& out, std::uint8_t attrs);
    void flatInlines(cmark_node* parent, Styled& out, std::uint8_t attrs);
    void text(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos);
    void textWithTags(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos);
    void html(std::string_view source, Styled& out, std::uint8_t attrs, SourcePos pos, bool block);
    void link(cmark_node* n, Styled& out, std::uint8_t attrs);
    std::optional<std::string> programTag(const std::string& url, SourcePos pos);
    std::string plainText(cmark_node* n);
    std::string titleOf(cmark_node* heading);
    static std::string titleText(const Styled& s);

    void analyseHeadings(cmark_node* document);
    void findHtmlTitle(cmark_node* document);
    void checkFrontMatter(std::string_view text, const FrontMatter& front);
    void finishTitles();
    void checkMenu();
};

// ---------------------------------------------------------------------------
// Inline content

void MarkdownReader::text(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos) {
    out.add(charset_->text(utf8, pos, !inTitle_), attrs | htmlAttrs_);
}

// Text as cmark-gfm leaves it; a link to a program written with spaces in
// its target ("[text](run:PROG ARGS)"), which CommonMark does not read as a
// link, is read as the tag it was meant to be.
void MarkdownReader::textWithTags(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos) {
    if (inTitle_) {
        text(utf8, out, attrs, pos);
        return;
    }
    std::size_t at = 0;
    while (true) {
        const std::size_t mark = findNoCase(utf8, "](run:", at);
        if (mark == std::string::npos) break;
        const std::size_t open = utf8.rfind('[', mark);
        const std::size_t close = utf8.find(')', mark);
        const SourcePos markPos{pos.line, pos.column + static_cast<int>(mark)};
        std::optional<std::string> tag;
        if (open != std::string::npos && open >= at && close != std::string::npos) {
            tag = programTag(utf8.substr(mark + 2, close - mark - 2), markPos);
        }
        if (!tag) {
            diag_.warning(markPos, "this looks like a link to a program that was not read as one; it is shown as "
                                   "text (write the link text and \"](run:PROGRAM ARGS)\" together, without "
                                   "emphasis or a line break inside)");
            text(utf8.substr(at, mark + 6 - at), out, attrs, pos);
            at = mark + 6;
            continue;
        }
        text(utf8.substr(at, open - at), out, attrs, pos);
        out.tag(*tag);
        text(utf8.substr(open + 1, mark - open - 1), out, attrs, pos);
        at = close + 1;
    }
    text(utf8.substr(at), out, attrs, pos);
}

std::string MarkdownReader::plainText(cmark_node* n) {
    std::string s;
    cmark_iter* it = cmark_iter_new(n);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(it)) != CMARK_EVENT_DONE) {
        cmark_node* c = cmark_iter_get_node(it);
        if (ev != CMARK_EVENT_ENTER) continue;
        const cmark_node_type t = cmark_node_get_type(c);
        if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE) {
            s += literal(c);
        } else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) {
            s += " ";
        }
    }
    cmark_iter_free(it);
    return s;
}

std::optional<std::string> MarkdownReader::programTag(const std::string& url, SourcePos pos) {
    const std::string command = percentDecoded(url.substr(4));
    // Options (-P, -S) first, then the program and its parameters.
    std::string options, rest = command;
    while (true) {
        std::size_t b = 0;
        while (b < rest.size() && rest[b] == ' ') ++b;
        rest = rest.substr(b);
        if (rest.size() >= 2 && rest[0] == '-' && std::isalpha(static_cast<unsigned char>(rest[1])) &&
            (rest.size() == 2 || rest[2] == ' ')) {
            options += " -" + std::string(1, rest[1]);
            rest = rest.substr(2);
        } else {
            break;
        }
    }
    std::string program = charset_->text(rest, pos, false);
    bool ok = !program.empty() && program[0] != ' ';
    for (char c : program) ok = ok && c != ']' && static_cast<unsigned char>(c) >= 0x20;
    if (!ok) {
        if (badTags_++ == 0) {
            diag_.warning(pos, "the link to \"" + url + "\" names no program that a tag can hold (run:PROGRAM ARGS, "
                               "without \"]\"); it is shown as text");
        }
        return std::nullopt;
    }
    return "[X" + options + ":" + program + "]";
}

void MarkdownReader::link(cmark_node* n, Styled& out, std::uint8_t attrs) {
    const std::string url = urlOf(n);
    if (lower(url.substr(0, 4)) == "run:" && !inTitle_) {
        if (const std::optional<std::string> tag = programTag(url, posOf(n))) {
            out.tag(*tag);
            inlines(n, out, attrs);
            return;
        }
    }
    inlines(n, out, attrs);
    if (inTitle_ || url.empty() || url[0] == '#' || lower(url.substr(0, 4)) == "run:") return;
    // An autolink shows its target already.
    const std::string shown = plainText(n);
    for (const char* scheme : {"", "mailto:", "http://", "https://"}) {
        if (url == scheme + shown) return;
    }
    // Numbers belong to the section: a target used again keeps its number
    // and is listed once.
    auto [at, added] = sectionNumbers_.emplace(url, static_cast<int>(sectionNumbers_.size()) + 1);
    std::string number = "[";
    number.append(std::to_string(at->second)).append("]");
    out.add(number, attrs & ~kUnderline);
    if (added) pending_.push_back({at->second, url, out.glyphs.size()});
}

void MarkdownReader::html(std::string_view source, Styled& out, std::uint8_t attrs, SourcePos pos, bool block) {
    std::size_t i = 0;
    std::string skipUntil;  // the closing tag of a script or style
    while (i < source.size()) {
        if (source[i] == '<') {
            std::size_t close;
            if (source.substr(i, 4) == "<!--") {
                close = source.find("-->", i);
                close = close == std::string_view::npos ? source.size() : close + 3;
                i = close;
                continue;
            }
            close = source.find('>', i);
            if (close == std::string_view::npos) close = source.size() - 1;
            const HtmlTag tag = parseTag(source.substr(i, close - i + 1));
            i = close + 1;
            if (!skipUntil.empty()) {
                if (tag.closing && tag.name == skipUntil) skipUntil.clear();
                continue;
            }
            if (!tag.closing && (tag.name == "script" || tag.name == "style")) {
                skipUntil = tag.name;
                continue;
            }
            if (tag.name == "br") {
                out.hardBreak();
            } else if (tag.name == "img") {
                // An image given for dark and for light screens shows once.
                const bool twin = darkModeOnly(tag.src) && source.find("#gh-light-mode-only") != std::string_view::npos;
                if (!tag.alt.empty() && !inTitle_ && !twin) {
                    htmlImages_.push_back(charset_->text(decodeEntities(tag.alt), pos, false));
                    const std::size_t from = out.glyphs.size();
                    out.add("[", attrs);
                    text(decodeEntities(tag.alt), out, attrs, pos);
                    out.add("]", attrs);
                    keepTogether(out, from);
                }
            } else if (const std::uint8_t e = emphasisOfTag(tag.name)) {
                htmlAttrs_ = tag.closing ? htmlAttrs_ & ~e : htmlAttrs_ | e;
            } else if (block && isBlockTag(tag.name)) {
                out.hardBreak();
            } else if (tag.name == "td" || tag.name == "th") {
                out.space(attrs);  // cells of an HTML table stay apart
            }
            continue;
        }
        const std::size_t next = std::min(source.find('<', i), source.size());
        if (skipUntil.empty()) {
            std::string t = decodeEntities(source.substr(i, next - i));
            std::replace(t.begin(), t.end(), '\n', ' ');
            std::replace(t.begin(), t.end(), '\r', ' ');
            htmlText_ = htmlText_ || !blank(t);
            text(t, out, attrs, pos);
        }
        i = next;
    }
}

void MarkdownReader::inlines(cmark_node* parent, Styled& out, std::uint8_t attrs) {
    if (spanDepth_ >= kMaxSpanNesting) {
        flatInlines(parent, out, attrs);
        return;
    }
    const Deeper deeper(spanDepth_);
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        const int line = cmark_node_get_start_line(n);
        if (line > 0) out.line = line + lineOffset_;
        const SourcePos pos{out.line, std::max(1, cmark_node_get_start_column(n))};
        switch (cmark_node_get_type(n)) {
            case CMARK_NODE_TEXT: textWithTags(resolveShortcodes(literal(n)), out, attrs, pos); break;
            case CMARK_NODE_SOFTBREAK: out.space(attrs | htmlAttrs_); ++out.line; break;
            case CMARK_NODE_LINEBREAK:
                if (inTitle_) {
                    out.space(attrs);
                } else {
                    out.hardBreak();
                }
                ++out.line;
                break;
            case CMARK_NODE_CODE: text(literal(n), out, attrs | kUnderline, pos); break;
            case CMARK_NODE_EMPH: inlines(n, out, attrs | kItalic); break;
            case CMARK_NODE_STRONG: inlines(n, out, attrs | kBold); break;
            case CMARK_NODE_LINK: link(n, out, attrs); break;
            case CMARK_NODE_IMAGE: {
                if (inTitle_) break;
                const std::size_t from = out.glyphs.size();
                out.add("[", attrs);
                if (cmark_node_first_child(n)) {
                    inlines(n, out, attrs);
                } else {
                    out.add("image", attrs);
                }
                out.add("]", attrs);
                keepTogether(out, from);
                break;
            }
            case CMARK_NODE_HTML_INLINE:
                if (!inTitle_) html(literal(n), out, attrs, pos, false);
                break;
            case CMARK_NODE_FOOTNOTE_REFERENCE:
                if (!inTitle_) out.add("[^" + charset_->text(literal(n), pos) + "]", attrs);
                break;
            default:
                if (typeName(n) == "strikethrough") {
                    out.add("~", attrs);
                    inlines(n, out, attrs);
                    out.add("~", attrs);
                } else {
                    inlines(n, out, attrs);
                }
                break;
        }
    }
}

// Spans nested deeper than kMaxSpanNesting: their text in the emphasis
// they are reached with, walked without recursion.
void MarkdownReader::flatInlines(cmark_node* parent, Styled& out, std::uint8_t attrs) {
    if (deepSpans_++ == 0) firstDeepSpan_ = posOf(parent);
    cmark_iter* it = cmark_iter_new(parent);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(it)) != CMARK_EVENT_DONE) {
        cmark_node* n = cmark_iter_get_node(it);
        if (ev != CMARK_EVENT_ENTER) continue;
        const SourcePos pos{out.line, std::max(1, cmark_node_get_start_column(n))};
        switch (cmark_node_get_type(n)) {
            case CMARK_NODE_TEXT: text(literal(n), out, attrs, pos); break;
            case CMARK_NODE_CODE: text(literal(n), out, attrs | kUnderline, pos); break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: out.space(attrs); break;
            default: break;
        }
    }
    cmark_iter_free(it);
}

std::string MarkdownReader::titleText(const Styled& s) {
    std::string title;
    for (const Glyph& g : s.glyphs) {
        if (g.kind == Glyph::Char) {
            title.push_back(static_cast<char>(g.byte));
        } else if (!title.empty() && title.back() != ' ') {
            title.push_back(' ');
        }
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

std::string MarkdownReader::titleOf(cmark_node* heading) {
    inTitle_ = true;
    Styled s;
    const std::uint8_t saved = htmlAttrs_;
    inlines(heading, s, 0);
    htmlAttrs_ = saved;
    inTitle_ = false;
    return titleText(s);
}

// ---------------------------------------------------------------------------
// Link targets

std::vector<WrappedLine> MarkdownReader::targetLines(const Target& t, const Prefix& p, int line) {
    Styled s;
    s.line = line;
    s.add(charset_->text(t.url, {line, 1}, false), 0);
    std::string number = "[";
    number.append(std::to_string(t.number)).append("] ");
    WrapLayout layout;
    layout.first = p.rest + number;
    layout.rest = p.rest + std::string(number.size(), ' ');
    layout.width = width_;
    return wrap(s, layout, &wrapStats_);
}

void MarkdownReader::listTargets(std::size_t begin, std::size_t end, Prefix& p, int line, bool blankAfter) {
    if (begin >= end) return;
    putLine(trimRight(p.rest), line);
    for (std::size_t t = begin; t < end; ++t) put(targetLines(pending_[t], p, line), p);
    if (blankAfter) putLine(trimRight(p.rest), line);
}

// The lines of a paragraph with the targets of its links listed after it,
// or within it where the paragraph runs on so long that a target would
// come more than kTargetReach lines after its first use.
void MarkdownReader::putWithTargets(const std::vector<WrappedLine>& lines, Prefix& p) {
    if (pending_.empty() || lines.empty()) {
        put(lines, p);
        return;
    }
    const std::size_t count = pending_.size();
    std::vector<std::size_t> use(count);    // the line each target is first used on
    std::vector<std::size_t> height(count);  // the lines its entry takes
    for (std::size_t t = 0, k = 0; t < count; ++t) {
        while (k + 1 < lines.size() && lines[k].glyphEnd < pending_[t].glyphEnd) ++k;
        use[t] = k;
        height[t] = std::max<std::size_t>(1, targetLines(pending_[t], p, lines[k].line).size());
    }
    // Whether the targets [begin, end) listed after line `after` all come
    // within reach of their use.
    auto fits = [&](std::size_t begin, std::size_t end, std::size_t after) {
        std::size_t at = after + 2;  // the blank line, then the first entry
        for (std::size_t t = begin; t < end; ++t) {
            if (at - use[t] > static_cast<std::size_t>(kTargetReach)) return false;
            at += height[t];
        }
        return true;
    };
    std::size_t next = 0, groupBegin = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t end = next;
        while (end < count && use[end] == i) ++end;
        if (groupBegin < next && !fits(groupBegin, end, i)) {
            listTargets(groupBegin, next, p, lines[i - 1].line, true);
            groupBegin = next;
        }
        putLine(lines[i].bytes, lines[i].line);
        p.markUsed();
        next = end;
    }
    listTargets(groupBegin, count, p, lines.back().line, false);
    pending_.clear();
}

// ---------------------------------------------------------------------------
// Blocks

void MarkdownReader::insertBlankLine(std::size_t at, std::size_t firstMoved, const Prefix& p) {
    BookLine blank;
    blank.bytes = trimRight(p.rest);
    blank.pos = book_.lines[at].pos;
    book_.lines.insert(book_.lines.begin() + static_cast<std::ptrdiff_t>(at), blank);
    for (std::size_t s = firstMoved; s < book_.sections.size(); ++s) ++book_.sections[s].firstLine;
}

void MarkdownReader::children(cmark_node* parent, Prefix& p, bool tight) {
    bool any = false;
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        const std::size_t before = book_.lines.size();
        const std::size_t sections = book_.sections.size();
        block(n, p, tight);
        if (book_.lines.size() == before) continue;
        if (any && !tight) insertBlankLine(before, sections, p);
        any = true;
    }
}

// A container nested deeper than kMaxNesting: the blocks it holds, at any
// depth, laid out one after another at the depth reached, without
// recursion.
void MarkdownReader::flatBlocks(cmark_node* n, Prefix& p) {
    if (deepBlocks_++ == 0) firstDeepBlock_ = posOf(n);
    cmark_iter* it = cmark_iter_new(n);
    cmark_event_type ev;
    bool any = false;
    while ((ev = cmark_iter_next(it)) != CMARK_EVENT_DONE) {
        cmark_node* c = cmark_iter_get_node(it);
        if (ev != CMARK_EVENT_ENTER || c == n || !isLeafBlock(c)) continue;
        const std::size_t before = book_.lines.size();
        const std::size_t sections = book_.sections.size();
        block(c, p, false);
        cmark_iter_reset(it, c, CMARK_EVENT_EXIT);
        if (book_.lines.size() == before) continue;
        if (any) insertBlankLine(before, sections, p);
        any = true;
    }
    cmark_iter_free(it);
}

void MarkdownReader::block(cmark_node* n, Prefix& p, bool tight) {
    const cmark_node_type type = cmark_node_get_type(n);
    if (!isLeafBlock(n) && depth_ >= kMaxNesting) {
        flatBlocks(n, p);
        return;
    }
    const Deeper deeper(depth_);
    switch (type) {
        case CMARK_NODE_PARAGRAPH: paragraph(n, p); break;
        case CMARK_NODE_HEADING: heading(n, p); break;
        case CMARK_NODE_LIST: list(n, p); break;
        case CMARK_NODE_BLOCK_QUOTE: blockQuote(n, p); break;
        case CMARK_NODE_CODE_BLOCK: codeBlock(n, p); break;
        case CMARK_NODE_HTML_BLOCK: htmlBlock(n, p); break;
        case CMARK_NODE_THEMATIC_BREAK: thematicBreak(n, p); break;
        case CMARK_NODE_FOOTNOTE_DEFINITION: footnote(n, p); break;
        default:
            if (typeName(n) == "table") {
                table(n, p);
            } else {
                children(n, p, tight);
            }
            break;
    }
}

void MarkdownReader::paragraph(cmark_node* n, Prefix& p) {
    if (badges(n, p)) return;
    Styled s;
    s.line = lineOf(n);
    inlines(n, s, 0);
    htmlAttrs_ = 0;
    putWrapped(s, p);
}

// A paragraph made only of images and links around images (the badges
// many texts open with): their alt texts in brackets, each kept whole on
// its line, cut after kBadgeLines lines with "...", their targets not
// listed. An image given twice, for a dark and a light screen, shows once.
bool MarkdownReader::badges(cmark_node* n, Prefix& p) {
    std::vector<cmark_node*> images;
    bool light = false;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
        const cmark_node_type t = cmark_node_get_type(c);
        if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) continue;
        if (t == CMARK_NODE_TEXT && blank(literal(c))) continue;
        if (t == CMARK_NODE_IMAGE) {
            images.push_back(c);
        } else if (t == CMARK_NODE_LINK) {
            bool any = false;
            for (cmark_node* i = cmark_node_first_child(c); i; i = cmark_node_next(i)) {
                if (cmark_node_get_type(i) == CMARK_NODE_IMAGE) {
                    images.push_back(i);
                    any = true;
                } else if (cmark_node_get_type(i) != CMARK_NODE_TEXT || !blank(literal(i))) {
                    return false;
                }
            }
            if (!any) return false;
        } else {
            return false;
        }
    }
    if (images.empty()) return false;
    for (cmark_node* i : images) light = light || lightModeOnly(urlOf(i));
    std::vector<std::string> items;
    for (cmark_node* i : images) {
        if (light && darkModeOnly(urlOf(i))) continue;
        items.push_back(badgeItem(charset_->text(plainText(i), posOf(i)), p));
    }
    putBadges(items, p, lineOf(n));
    return true;
}

// "[alt]", shortened at a word to what a line holds.
std::string MarkdownReader::badgeItem(const std::string& alt, const Prefix& p) const {
    std::string item = "[" + (blank(alt) ? std::string("image") : alt) + "]";
    const std::size_t room = static_cast<std::size_t>(std::max(8, width_ - static_cast<int>(p.rest.size())));
    if (item.size() > room) item = "[" + shortenAtWord(item.substr(1, item.size() - 2), room - 2) + "]";
    return item;
}

void MarkdownReader::putBadges(const std::vector<std::string>& items, Prefix& p, int line) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t shown = 0;
    for (const std::string& item : items) {
        if (!row.empty() && static_cast<int>(row.size() + 1 + item.size()) > width_) {
            rows.push_back(row);
            row.clear();
            if (static_cast<int>(rows.size()) == kBadgeLines) break;
        }
        row += row.empty() ? (rows.empty() ? p.next() : p.rest) + item : " " + item;
        ++shown;
    }
    if (!row.empty()) rows.push_back(row);
    if (shown < items.size() && !rows.empty()) {
        // Cut: the last row makes room for " ..." by whole badges.
        std::string& last = rows.back();
        const std::size_t start = rows.size() == 1 ? p.next().size() : p.rest.size();
        while (static_cast<int>(last.size() + 4) > width_) {
            const std::size_t space = last.rfind(" [");
            if (space == std::string::npos || space < start) break;
            last.resize(space);
        }
        last += " ...";
    }
    for (std::string& r : rows) {
        putLine(guardLineStart(r.substr(0, std::min<std::size_t>(r.size(), kDisplayLineCapacity))), line);
        p.markUsed();
    }
}

// A block quote gets a bar; GitHub's alerts ("> [!NOTE]" and its kin) a
// bold title line in place of their marker.
void MarkdownReader::blockQuote(cmark_node* n, Prefix& p) {
    Prefix q{p.next() + kQuoteBar + " ", p.rest + kQuoteBar + " ", false, &p};
    cmark_node* first = cmark_node_first_child(n);
    cmark_node* marker = first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH ? cmark_node_first_child(first)
                                                                                      : nullptr;
    if (marker && cmark_node_get_type(marker) == CMARK_NODE_TEXT) {
        static const std::pair<const char*, const char*> alerts[] = {
            {"[!note]", "Note"}, {"[!tip]", "Tip"}, {"[!important]", "Important"},
            {"[!warning]", "Warning"}, {"[!caution]", "Caution"}};
        const std::string m = lower(trimRight(literal(marker)));
        cmark_node* after = cmark_node_next(marker);
        const bool alone = !after || cmark_node_get_type(after) == CMARK_NODE_SOFTBREAK ||
                           cmark_node_get_type(after) == CMARK_NODE_LINEBREAK;
        for (const auto& [key, title] : alerts) {
            if (m != key || !alone) continue;
            if (after) cmark_node_free(after);  // unlinks it as well
            cmark_node_free(marker);
            if (!cmark_node_first_child(first)) cmark_node_free(first);
            Styled s;
            s.line = lineOf(n);
            s.add(title, kBold);
            putWrapped(s, q);
            if (cmark_node_first_child(n)) putLine(trimRight(q.rest), lineOf(n));
            break;
        }
    }
    children(n, q, false);
}

void MarkdownReader::startSection(cmark_node* n, const std::string& title) {
    // An opening section that got no text after all is none.
    if (opening_ && book_.sections.size() == 1 && book_.lines.size() == 1) {
        book_.lines.clear();
        book_.sections.clear();
        --titledSections_;
    }
    if (!pending_.empty()) {
        Prefix top;
        listTargets(0, pending_.size(), top, lineOf(n), false);
        pending_.clear();
    }
    sectionNumbers_.clear();
    putLine(std::string(1, static_cast<char>(book_.settings.hiddenChar)), lineOf(n));
    SectionStart section;
    section.firstLine = book_.lines.size();
    section.title = title;
    section.pos = posOf(n);
    book_.sections.push_back(section);
    ++titledSections_;
}

void MarkdownReader::heading(cmark_node* n, Prefix& p) {
    const int level = cmark_node_get_heading_level(n);
    const bool topLevel = cmark_node_parent(n) && cmark_node_get_type(cmark_node_parent(n)) == CMARK_NODE_DOCUMENT;
    if (topLevel && level <= structuring_ && n != titleHeading_) {
        if (titledSections_ < options_.sectionTitleLimit) {
            std::string title = titleOf(n);
            const std::string shortened = shortenAtWord(title, kTitleCapacity);
            if (shortened != title && ++shortenedTitles_ > kTitleWarnings) {
                if (shortenedTitles_ == kTitleWarnings + 1) firstUnwarnedTitle_ = posOf(n);
            } else if (shortened != title) {
                diag_.warning(posOf(n), "the section title \"" + glyphsToUtf8(title) + "\" is " +
                                            std::to_string(title.size()) + " characters long, more than " +
                                            std::to_string(kTitleCapacity) + "; the menu shows \"" +
                                            glyphsToUtf8(shortened) + "\"");
            }
            // The heading's links are numbered in its own section.
            startSection(n, shortened);
            const std::size_t first = book_.lines.size();
            Styled s;
            s.line = lineOf(n);
            inlines(n, s, kBold);
            htmlAttrs_ = 0;
            putWrapped(s, p);
            if (book_.lines.size() == first) putLine("", lineOf(n));
            return;
        }
        if (headingsLeft_++ == 0) firstHeadingLeft_ = posOf(n);
    }
    Styled s;
    s.line = lineOf(n);
    inlines(n, s, kBold);
    htmlAttrs_ = 0;
    if (n == titleHeading_) headingTitle_ = titleOf(n);
    putWrapped(s, p);
}

void MarkdownReader::list(cmark_node* n, Prefix& p) {
    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
    const bool tight = cmark_node_get_list_tight(n) != 0;
    const int start = cmark_node_get_list_start(n);
    const char delim = cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM ? ')' : '.';
    int items = 0;
    for (cmark_node* i = cmark_node_first_child(n); i; i = cmark_node_next(i)) ++items;
    const std::size_t numberWidth = std::to_string(start + std::max(0, items - 1)).size();
    if (!ordered) ++bulletDepth_;
    int number = start;
    bool any = false;
    for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item), ++number) {
        std::string marker;
        if (typeName(item) == "tasklist") {
            marker = cmark_gfm_extensions_get_tasklist_item_checked(item) ? std::string("[") + kCheck + "] " : "[ ] ";
            if (ordered) {
                std::string num = std::to_string(number);
                marker = std::string(numberWidth - num.size(), ' ') + num + delim + " " + marker;
            }
        } else if (ordered) {
            std::string num = std::to_string(number);
            marker = std::string(numberWidth - num.size(), ' ') + num + delim + " ";
        } else {
            marker = std::string(1, bulletDepth_ % 2 == 1 ? kBullet : '-') + " ";
        }
        const std::size_t before = book_.lines.size();
        const std::size_t sections = book_.sections.size();
        Prefix itemPrefix{p.next() + marker, p.rest + std::string(marker.size(), ' '), false, &p};
        children(item, itemPrefix, tight);
        if (book_.lines.size() == before) {
            putLine(trimRight(itemPrefix.first), lineOf(item));
            p.markUsed();
        }
        if (any && !tight) insertBlankLine(before, sections, p);
        any = true;
    }
    if (!ordered) --bulletDepth_;
}

void MarkdownReader::codeBlock(cmark_node* n, Prefix& p) {
    const char* infoText = cmark_node_get_fence_info(n);
    const std::string info = infoText ? infoText : "";
    if (quireBlock(n, info)) return;
    const std::string code = literal(n);
    int fenceLength = 0, fenceOffset = 0;
    char fenceChar = 0;
    const bool fenced = cmark_node_get_fenced(n, &fenceLength, &fenceOffset, &fenceChar) != 0;
    int line = lineOf(n) + (fenced ? 1 : 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < code.size();) {
        std::size_t nl = code.find('\n', at);
        if (nl == std::string::npos) nl = code.size();
        lines.push_back(code.substr(at, nl - at));
        at = nl + 1;
    }
    while (!lines.empty() && trimRight(lines.back()).empty()) lines.pop_back();
    const std::string indent = "  ";
    for (const std::string& source : lines) {
        std::string text = trimRight(expandTabs(charset_->text(source, {line, 1})));
        for (char& c : text) {
            if (c == '\f') c = ' ';
        }
        std::string prefix = p.next();
        if (text.empty()) {
            putLine(trimRight(prefix), line);
            p.markUsed();
            ++line;
            continue;
        }
        const std::size_t room = kDisplayLineCapacity - prefix.size() - indent.size();
        if (text.size() > room) {
            if (longCodeLines_++ == 0) firstLongCode_ = {line, 1};
        }
        for (std::size_t at = 0; at < text.size(); at += room) {
            putLine(guardLineStart(p.next() + indent + text.substr(at, room)), line);
            p.markUsed();
        }
        ++line;
    }
}

bool MarkdownReader::quireBlock(cmark_node* n, const std::string& info) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < info.size();) {
        while (at < info.size() && info[at] == ' ') ++at;
        std::size_t end = info.find(' ', at);
        if (end == std::string::npos) end = info.size();
        if (end > at) words.push_back(lower(info.substr(at, end - at)));
        at = end;
    }
    if (words.empty() || (words[0] != "raw" && words[0] != "menu" && words[0] != "cells")) return false;
    const bool menu = words[0] == "menu";
    const bool cells = words[0] == "cells" || (menu && words.size() > 1 && words[1] == "cells");
    std::vector<BookLine>& into = menu ? book_.menuLines : book_.lines;
    const std::string code = literal(n);
    int line = lineOf(n) + 1;
    for (std::size_t at = 0; at < code.size(); ++line) {
        std::size_t nl = code.find('\n', at);
        if (nl == std::string::npos) nl = code.size();
        const std::string source = code.substr(at, nl - at);
        at = nl + 1;
        if (cells) {
            if (trimRight(source).empty()) continue;
            if (std::optional<BookLine> l = readCellLine(source, {line, 1}, diag_)) into.push_back(std::move(*l));
        } else {
            // Raw lines are the book's lines as written: a program tag or a
            // screen-only marker at their start keeps its meaning.
            std::string bytes = charset_->text(source, {line, 1});
            // A glyph whose code is a control byte (☺, •, ←) shows as the
            // glyph on the screen but is the control byte itself to a
            // printer and to a program given the line.
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const auto b = static_cast<std::uint8_t>(bytes[i]);
                if (b < 0x20 && b != kTab && b != 0x0C && !isToggleByte(b) && b != book_.settings.hiddenChar &&
                    rawControls_++ == 0) {
                    firstRawControl_ = {line, 1};
                    firstRawControlByte_ = b;
                }
            }
            if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == kCellLineWithAttributes) {
                bytes = std::string{static_cast<char>(kBoldOn), static_cast<char>(kBoldOff)} + bytes;
            }
            while (screenColumns(bytes) > static_cast<int>(kDisplayLineCapacity)) {
                if (longCodeLines_++ == 0) firstLongCode_ = {line, 1};
                std::size_t cut = 0;
                int columns = 0;
                while (cut < bytes.size() && columns + (bytes[cut] == '\t' ? 8 : 1) <= 255) {
                    columns += bytes[cut] == '\t' ? 8 : 1;
                    ++cut;
                }
                BookLine piece;
                piece.bytes = bytes.substr(0, cut);
                piece.pos = {line, 1};
                into.push_back(std::move(piece));
                bytes = bytes.substr(cut);
            }
            BookLine l;
            l.bytes = std::move(bytes);
            l.pos = {line, 1};
            into.push_back(std::move(l));
        }
        if (menu && into.size() == static_cast<std::size_t>(kMaxMenuLines) + 1) {
            diag_.error({line, 1}, "menu background line " + std::to_string(into.size()) + " is one more than the " +
                                       std::to_string(kMaxMenuLines) + " a book can hold");
        }
    }
    return true;
}

// A table: its targets listed after it, or after each group of rows when
// the whole would put them more than kTargetReach lines after their use;
// each group is drawn as a table of its own, under the header again.
void MarkdownReader::table(cmark_node* n, Prefix& p) {
    const int columns = cmark_gfm_extensions_get_table_columns(n);
    const std::uint8_t* a = cmark_gfm_extensions_get_table_alignments(n);
    std::vector<Align> aligns;
    for (int c = 0; c < columns; ++c) {
        const std::uint8_t v = a ? a[c] : 0;
        aligns.push_back(v == 'r' ? Align::Right : v == 'c' ? Align::Centre : Align::Left);
    }
    std::vector<TableRow> rows;
    std::vector<std::size_t> targetsAfter;  // pending_.size() after each row
    for (cmark_node* r = cmark_node_first_child(n); r; r = cmark_node_next(r)) {
        TableRow row;
        row.header = typeName(r) == "table_header";
        row.line = lineOf(r);
        for (cmark_node* c = cmark_node_first_child(r); c; c = cmark_node_next(c)) {
            Styled cell;
            cell.line = row.line;
            inlines(c, cell, row.header ? kBold : 0);
            htmlAttrs_ = 0;
            row.cells.push_back(std::move(cell));
        }
        // A header of empty cells is no header: no empty row, no rule.
        if (row.header && std::all_of(row.cells.begin(), row.cells.end(), [](const Styled& c) { return c.empty(); })) {
            continue;
        }
        rows.push_back(std::move(row));
        targetsAfter.push_back(pending_.size());
    }
    if (rows.empty()) return;
    TableLayout layout;
    layout.first = p.next();
    layout.rest = p.rest;
    layout.width = width_;
    if (pending_.empty()) {
        put(drawTable(rows, aligns, layout), p);
        return;
    }
    std::size_t headers = 0;
    while (headers < rows.size() && rows[headers].header) ++headers;
    if (headers == rows.size()) {
        put(drawTable(rows, aligns, layout), p);
        listTargets(0, pending_.size(), p, rows.back().line, false);
        pending_.clear();
        return;
    }
    auto targetHeight = [&](std::size_t begin, std::size_t end) {
        std::size_t h = 0;
        for (std::size_t t = begin; t < end; ++t) h += targetLines(pending_[t], p, rows.front().line).size();
        return h;
    };
    std::vector<TableRow> group(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(headers));
    // pending_[done, groupEnd) are the targets of the group's rows; the
    // header's come with the first group.
    std::size_t done = 0, groupEnd = headers ? targetsAfter[headers - 1] : 0;
    for (std::size_t r = headers; r < rows.size(); ++r) {
        const std::size_t rowEnd = targetsAfter[r];
        if (group.size() > headers && rowEnd > done) {
            std::vector<TableRow> candidate = group;
            candidate.push_back(rows[r]);
            const std::size_t height = drawTable(candidate, aligns, layout).size();
            if (height + 1 + targetHeight(done, rowEnd) > static_cast<std::size_t>(kTargetReach)) {
                put(drawTable(group, aligns, layout), p);
                if (done == groupEnd) putLine(trimRight(p.rest), group.back().line);
                listTargets(done, groupEnd, p, group.back().line, true);
                done = groupEnd;
                group.resize(headers);
                layout.first = p.next();
            }
        }
        group.push_back(rows[r]);
        groupEnd = rowEnd;
    }
    put(drawTable(group, aligns, layout), p);
    listTargets(done, pending_.size(), p, rows.back().line, false);
    pending_.clear();
}

void MarkdownReader::htmlBlock(cmark_node* n, Prefix& p) {
    Styled s;
    s.line = lineOf(n);
    htmlImages_.clear();
    htmlText_ = false;
    html(literal(n), s, 0, posOf(n), true);
    htmlAttrs_ = 0;
    if (!htmlText_ && !htmlImages_.empty()) {
        // A block of images only (badges in HTML): laid out as badges.
        std::vector<std::string> items;
        for (const std::string& alt : htmlImages_) items.push_back(badgeItem(alt, p));
        putBadges(items, p, lineOf(n));
    } else if (!s.empty()) {
        putWrapped(s, p);
    }
}

void MarkdownReader::thematicBreak(cmark_node* n, Prefix& p) {
    const std::string prefix = p.next();
    if (prefix.empty() && p.rest.empty()) {
        // A cell line is drawn from the window's first column: blanks for
        // the margin put the rule under the text.
        BookLine l;
        l.kind = LineKind::Cells;
        if (book_.settings.margin > 0) l.runs.push_back({0x07, ' ', book_.settings.margin});
        l.runs.push_back({0x07, static_cast<std::uint8_t>(kRule), static_cast<std::uint8_t>(width_)});
        l.pos = posOf(n);
        book_.lines.push_back(std::move(l));
        return;
    }
    putLine(prefix + std::string(static_cast<std::size_t>(std::max(1, width_ - static_cast<int>(prefix.size()))), kRule),
            lineOf(n));
    p.markUsed();
}

void MarkdownReader::footnote(cmark_node* n, Prefix& p) {
    // cmark-gfm numbers the notes in the order of their first reference
    // and moves their definitions to the end in that order.
    const std::string number = std::to_string(++footnotes_);
    const std::string mark = "[^" + number + "]: ";
    Prefix f{p.next() + mark, p.rest + std::string(mark.size(), ' '), false, &p};
    children(n, f, false);
}

// ---------------------------------------------------------------------------
// The whole text

// The structuring level: the highest that occurs more than once; then,
// while one section would hold more than kLargestShare per cent of the
// text, the next level that splits it, as long as the menu holds them all.
// Sizes are counted in source lines.
void MarkdownReader::analyseHeadings(cmark_node* document) {
    struct Heading {
        cmark_node* node;
        int level, line;
    };
    std::vector<Heading> headings;
    int count[7] = {};
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
        if (cmark_node_get_type(n) != CMARK_NODE_HEADING) continue;
        const int level = cmark_node_get_heading_level(n);
        if (level < 1 || level > 6) continue;
        ++count[level];
        headings.push_back({n, level, cmark_node_get_start_line(n)});
    }
    for (int level = 1; level <= 6 && structuring_ == 0; ++level) {
        if (count[level] > 1) structuring_ = level;
    }
    if (!headings.empty()) {
        const int level = headings.front().level;
        if (count[level] == 1 && (structuring_ == 0 || level < structuring_)) titleHeading_ = headings.front().node;
    }
    if (structuring_ == 0) return;
    int total = 0;  // the text's last line (a block's end line can be short of it, so the largest)
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
        total = std::max({total, cmark_node_get_start_line(n), cmark_node_get_end_line(n)});
    }
    if (total <= 0) return;
    // Whether anything but the title heading stands before line `line`.
    auto textBefore = [&](int line) {
        for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
            if (cmark_node_get_start_line(n) >= line) return false;
            if (n != titleHeading_) return true;
        }
        return false;
    };
    int deeperLeft = options_.deeperSections;
    while (true) {
        std::vector<int> starts;
        for (const Heading& h : headings) {
            if (h.level <= structuring_ && h.node != titleHeading_) starts.push_back(h.line);
        }
        if (starts.empty()) return;
        // The largest section, [from, to).
        int from = 1, to = starts.front(), largest = textBefore(starts.front()) ? starts.front() - 1 : 0;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int end = k + 1 < starts.size() ? starts[k + 1] : total + 1;
            if (end - starts[k] > largest) {
                largest = end - starts[k];
                from = starts[k];
                to = end;
            }
        }
        // A deeper level asked for by the second look goes in when it fits,
        // whatever the source lines say.
        const bool forced = deeperLeft > 0;
        if (largest * 100 <= total * kLargestShare && !forced) return;
        int next = structuring_ + 1;
        while (next <= 6 && count[next] == 0) ++next;
        if (next > 6) return;
        int sections = textBefore(starts.front()) ? 1 : 0;
        bool splits = false;
        for (const Heading& h : headings) {
            if (h.level <= next && h.node != titleHeading_) ++sections;
            if (h.level == next && h.line > from && h.line < to) splits = true;
        }
        if ((!splits && !forced) || sections > kMaxSectionTitles || sections > kMaxSections) return;
        structuring_ = next;
        if (forced) --deeperLeft;
    }
}

// An HTML <h1> among the HTML blocks the text opens with.
void MarkdownReader::findHtmlTitle(cmark_node* document) {
    for (cmark_node* n = cmark_node_first_child(document); n && cmark_node_get_type(n) == CMARK_NODE_HTML_BLOCK;
         n = cmark_node_next(n)) {
        const std::string source = literal(n);
        std::size_t open = findNoCase(source, "<h1");
        while (open != std::string::npos && open + 3 < source.size() && source[open + 3] != '>' &&
               source[open + 3] != ' ' && source[open + 3] != '\t' && source[open + 3] != '\n') {
            open = findNoCase(source, "<h1", open + 3);
        }
        if (open == std::string::npos) continue;
        const std::size_t start = source.find('>', open);
        if (start == std::string::npos) continue;
        const std::size_t end = std::min(findNoCase(source, "</h1", start), source.size());
        inTitle_ = true;
        Styled s;
        html(std::string_view(source).substr(start + 1, end - start - 1), s, 0, posOf(n), false);
        htmlAttrs_ = 0;
        inTitle_ = false;
        htmlTitle_ = titleText(s);
        return;
    }
}

// Author mistakes in and around the front matter that would otherwise pass
// without a word.
void MarkdownReader::checkFrontMatter(std::string_view text, const FrontMatter& front) {
    std::vector<std::pair<std::string_view, int>> lines;  // up to the body, or the first 200
    for (std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; at < text.size() && lines.size() < 200;) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view l = text.substr(at, nl - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back({l, static_cast<int>(lines.size()) + 1});
        if (front.bodyOffset > 0 && nl + 1 >= front.bodyOffset) break;
        at = nl + 1;
    }
    BookSettings& s = book_.settings;
    if (front.bodyOffset > 0 && s.width > 0 && s.width + s.margin > kLastColumn) {
        SourcePos pos{1, 1};
        for (const auto& [l, number] : lines) {
            if (l.substr(0, 5) == "width" && l.find(':') != std::string_view::npos && blank(l.substr(5, l.find(':') - 5))) {
                pos = {number, static_cast<int>(l.find_first_not_of(" \t", l.find(':') + 1)) + 1};
                break;
            }
        }
        const int bounded = kLastColumn - s.margin;
        diag_.warning(pos, "a width of " + std::to_string(s.width) + " with a margin of " + std::to_string(s.margin) +
                               " runs lines past column " + std::to_string(kLastColumn) + "; the width is " +
                               std::to_string(bounded));
        s.width = bounded;
    }
    // A "---" line at the top, settings under it and no closing line: the
    // author meant a front matter, which is read as text.
    if (front.bodyOffset == 0 && lines.size() >= 2 && trimRight(lines[0].first) == "---") {
        std::string_view second;
        for (std::size_t k = 1; k < lines.size() && second.empty(); ++k) second = lines[k].first;
        const std::size_t colon = second.find(':');
        const std::string_view key = colon == std::string_view::npos ? std::string_view() : second.substr(0, colon);
        bool closed = false;
        for (std::size_t at = 0; at < text.size() && !closed;) {
            std::size_t nl = text.find('\n', at);
            if (nl == std::string_view::npos) nl = text.size();
            const std::string t = trimRight(text.substr(at, nl - at));
            closed = at > 0 && (t == "---" || t == "..." || t == "---\r" || t == "...\r");
            at = nl + 1;
        }
        if (!key.empty() && isSettingName(key) && !closed) {
            diag_.warning({1, 1}, "the front matter opened here is never closed with a \"---\" line; it is read as "
                                  "text");
        }
    }
}

void MarkdownReader::finishTitles() {
    BookSettings& s = book_.settings;
    if (s.titleLines.empty() && !headingTitle_.empty()) {
        const std::string shortened = shortenAtWord(headingTitle_, kTitleCapacity);
        if (shortened != headingTitle_) {
            diag_.warning(posOf(titleHeading_), "the book's title \"" + glyphsToUtf8(headingTitle_) + "\" is " +
                                                    std::to_string(headingTitle_.size()) +
                                                    " characters long, more than " + std::to_string(kTitleCapacity) +
                                                    "; the menu shows \"" + glyphsToUtf8(shortened) + "\"");
        }
        s.titleLines.push_back(shortened);
    }
    if (s.titleLines.empty() && !htmlTitle_.empty()) s.titleLines.push_back(shortenAtWord(htmlTitle_, kTitleCapacity));
    if (!s.shortTitle || s.shortTitle->empty()) {
        s.shortTitle = s.titleLines.empty() || s.titleLines.front().empty()
                           ? titleFromName(options_.name)
                           : shortenAtWord(s.titleLines.front(), kShortTitleCapacity);
    }
    // The opening section is titled by the book.
    if (!book_.sections.empty() && !book_.sections.front().title) {
        book_.sections.front().title =
            shortenAtWord(s.titleLines.empty() || s.titleLines.front().empty() ? *s.shortTitle : s.titleLines.front(),
                          kTitleCapacity);
    }
}

void MarkdownReader::checkMenu() {
    const std::vector<BookLine>& menu = book_.menuLines;
    if (menu.empty()) return;
    if (titledSections_ < 2) {
        diag_.warning(menu.front().pos, "the book has no section menu (that takes two section titles), so its menu "
                                        "picture is never shown");
    } else if (menu.size() > static_cast<std::size_t>(kMenuRows)) {
        diag_.warning(menu[kMenuRows].pos, "the menu picture has " + std::to_string(menu.size()) +
                                               " lines, more than the " + std::to_string(kMenuRows) +
                                               " rows of the screen; the lines from here on are not shown");
    }
}

BookSource MarkdownReader::run(std::string_view text) {
    const FrontMatter front = readFrontMatter(text, book_.settings, diag_);
    checkFrontMatter(text, front);
    const std::optional<std::string> replacement =
        options_.replacement ? options_.replacement : book_.settings.replacement;
    charset_ = std::make_unique<Charset>(book_.settings.hiddenChar, replacement ? *replacement : "?");
    applyFrontMatterTexts(front, book_.settings, *charset_, diag_);
    width_ = wrapWidth(book_.settings);
    lineOffset_ = front.bodyLine - 1;
    std::string_view body = text.substr(front.bodyOffset);
    if (front.bodyOffset == 0 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_SOURCEPOS | CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;
    cmark_parser* parser = cmark_parser_new_with_mem(options, cmarkMemory());
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension* e = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, e);
        }
    }
    cmark_parser_feed(parser, body.data(), body.size());
    document_ = cmark_parser_finish(parser);
    // One text node for each run of text, so that a tag written with
    // spaces is found whole.
    cmark_consolidate_text_nodes(document_);
    analyseHeadings(document_);
    findHtmlTitle(document_);
    // Text before the first section is a section of its own, so the menu
    // reaches it and the top bar names it; its title is the book's.
    for (cmark_node* n = cmark_node_first_child(document_); n; n = cmark_node_next(n)) {
        if (cmark_node_get_type(n) == CMARK_NODE_HEADING && n != titleHeading_ &&
            cmark_node_get_heading_level(n) <= structuring_) {
            break;
        }
        if (n != titleHeading_) opening_ = true;
        if (!cmark_node_next(n)) opening_ = false;  // no section follows
    }
    if (opening_) {
        putLine(std::string(1, static_cast<char>(book_.settings.hiddenChar)), 1);
        SectionStart opening;
        opening.firstLine = 1;
        opening.pos = {1, 1};
        book_.sections.push_back(opening);
        ++titledSections_;
    }
    Prefix top;
    children(document_, top, false);
    if (!pending_.empty()) {
        listTargets(0, pending_.size(), top, book_.lines.empty() ? 1 : book_.lines.back().pos.line, false);
        pending_.clear();
    }
    cmark_node_free(document_);
    document_ = nullptr;
    cmark_parser_free(parser);

    finishTitles();
    checkMenu();
    charset_->report(diag_);
    if (shortenedTitles_ > kTitleWarnings) {
        const int more = shortenedTitles_ - kTitleWarnings;
        diag_.warning(firstUnwarnedTitle_, std::to_string(more) + " more section title" + (more == 1 ? "" : "s") +
                                               " longer than " + std::to_string(kTitleCapacity) +
                                               " characters shortened with \"...\" (the first here)");
    }
    if (headingsLeft_ > 0) {
        diag_.warning(firstHeadingLeft_, std::to_string(headingsLeft_) + " heading" +
                                             (headingsLeft_ == 1 ? "" : "s") + " from here on " +
                                             (headingsLeft_ == 1 ? "is a bold line" : "are bold lines") +
                                             " without a section of " + (headingsLeft_ == 1 ? "its" : "their") +
                                             " own: the section menu holds " + std::to_string(kMaxSectionTitles) +
                                             " titles");
    }
    if (wrapStats_.brokenWords > 0) {
        diag_.warning({wrapStats_.firstBrokenLine, 1},
                      std::to_string(wrapStats_.brokenWords) + " word" + (wrapStats_.brokenWords == 1 ? " is" : "s are") +
                          " longer than the " + std::to_string(kDisplayLineCapacity) +
                          " characters a line holds and broken (the first here)");
    }
    if (longCodeLines_ > 0) {
        diag_.warning(firstLongCode_, std::to_string(longCodeLines_) + " code line" +
                                          (longCodeLines_ == 1 ? " is" : "s are") + " longer than the " +
                                          std::to_string(kDisplayLineCapacity) +
                                          " characters a line holds and wrapped (the first here)");
    }
    if (deepBlocks_ > 0) {
        diag_.warning(firstDeepBlock_, std::to_string(deepBlocks_) + " block quote" + (deepBlocks_ == 1 ? " or list" : "s or lists") +
                                           " nested more than " + std::to_string(kMaxNesting) +
                                           " deep shown at that depth (the first here)");
    }
    if (deepSpans_ > 0) {
        diag_.warning(firstDeepSpan_, std::to_string(deepSpans_) + " span" + (deepSpans_ == 1 ? "" : "s") +
                                          " (emphasis, links) nested more than " + std::to_string(kMaxSpanNesting) +
                                          " deep shown as plain text (the first here)");
    }
    if (rawControls_ > 0) {
        static const char* hexDigits = "0123456789ABCDEF";
        const std::string code = {hexDigits[firstRawControlByte_ >> 4], hexDigits[firstRawControlByte_ & 15], 'h'};
        diag_.warning(firstRawControl_, std::to_string(rawControls_) + " character" + (rawControls_ == 1 ? "" : "s") +
                                            " in raw lines (the first here, " + code + ", " +
                                            glyphsToUtf8(std::string(1, static_cast<char>(firstRawControlByte_))) +
                                            ") " + (rawControls_ == 1 ? "is a control code" : "are control codes") +
                                            " that the screen shows as a glyph but a printer or a program "
                                            "receives as the code itself");
    }
    return std::move(book_);
}

}  // namespace

namespace {

// The lines of the book's largest section (with its hidden line), the
// text before the first section counted as one.
std::size_t largestSection(const BookSource& b) {
    std::size_t largest = 0, start = 0;
    for (const SectionStart& s : b.sections) {
        const std::size_t begin = s.firstLine > 0 ? s.firstLine - 1 : 0;  // its hidden line
        largest = std::max(largest, begin - std::min(begin, start));
        start = begin;
    }
    return std::max(largest, b.lines.size() - std::min(b.lines.size(), start));
}

bool lopsided(const BookSource& b) {
    return !b.lines.empty() && largestSection(b) * 100 > b.lines.size() * static_cast<std::size_t>(kLargestShare);
}

}  // namespace

BookSource readMarkdown(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics) {
    Diagnostics first = diagnostics;
    BookSource book = MarkdownReader(options, first).run(text);
    // The sections were chosen by the source's lines; where the book's own
    // lines (link lists, wrapped tables) still leave one section with more
    // than 40% of them, a deeper level is tried, and kept when it helps.
    for (int deeper = 1; deeper <= 5 && lopsided(book); ++deeper) {
        ReadOptions again = options;
        again.deeperSections = deeper;
        Diagnostics second = diagnostics;
        BookSource other = MarkdownReader(again, second).run(text);
        if (other.sections.size() <= book.sections.size()) break;  // no deeper level fits
        // Kept only where the largest section itself is split.
        if (largestSection(other) >= largestSection(book) || second.hasErrors()) continue;
        book = std::move(other);
        first = std::move(second);
    }
    diagnostics = std::move(first);
    return book;
}

}  // namespace quire::make
