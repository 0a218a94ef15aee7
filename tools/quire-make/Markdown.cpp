/* Markdown to book lines. cmark-gfm parses the text (CommonMark with the
 * GitHub tables, strikethrough, autolinks, task lists and footnotes); this
 * file walks the tree it gives and lays each block out for an 80-column
 * text screen:
 *   - the structuring heading level (the highest that occurs more than
 *     once) makes the titled sections; a lone heading above them titles the
 *     book; other headings are bold lines;
 *   - paragraphs wrap; strong is bold, emphasis italic, code underlined;
 *     links show their text and a number, their targets listed at the end
 *     of the section; images their alt text in brackets; HTML its text;
 *   - lists keep their numbers or get a bullet, block quotes a bar, code
 *     stays as written, a thematic break is a rule, tables are drawn;
 *   - fenced blocks named raw, menu and cells hold quire's own lines, and
 *     a link to run:PROGRAM ARGS makes its line a program tag.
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
#include "tools/quire-make/FrontMatter.h"
#include "tools/quire-make/Html.h"
#include "tools/quire-make/LookAlike.h"
#include "tools/quire-make/Reader.h"
#include "tools/quire-make/Table.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

constexpr int kMaxMenuLines = 255;
constexpr int kTitleWarnings = 5;  // shortened titles told one by one; the rest in one warning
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

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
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

class MarkdownReader {
public:
    MarkdownReader(const ReadOptions& options, Diagnostics& diagnostics) : options_(options), diag_(diagnostics) {}

    BookSource run(std::string_view text);

private:
    const ReadOptions& options_;
    Diagnostics& diag_;
    BookSource book_;
    std::unique_ptr<Charset> charset_;
    int lineOffset_ = 0;
    int width_ = 78;
    int structuring_ = 0;  // heading level of the sections; 0: none
    cmark_node* titleHeading_ = nullptr;
    std::string headingTitle_;  // the book title a lone top heading gives
    int titledSections_ = 0;
    int headingsLeft_ = 0;
    SourcePos firstHeadingLeft_;
    int bulletDepth_ = 0;
    std::uint8_t htmlAttrs_ = 0;
    bool inTitle_ = false;  // rendering a section title: no numbers, no tags
    std::vector<std::string> targets_;
    std::map<std::string, int> targetNumbers_;
    WrapStats wrapStats_;
    int longCodeLines_ = 0;
    SourcePos firstLongCode_;
    int badTags_ = 0;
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
    void putWrapped(const Styled& text, Prefix& p) {
        WrapLayout layout;
        layout.first = p.next();
        layout.rest = p.rest;
        layout.width = width_;
        put(wrap(text, layout, &wrapStats_), p);
    }

    void children(cmark_node* parent, Prefix& p, bool tight);
    // Puts a blank line (the prefix's bar and indent only) in before line
    // `at`, which a loose block's child made; the sections from `firstMoved`
    // on start one line later.
    void insertBlankLine(std::size_t at, std::size_t firstMoved, const Prefix& p);
    void block(cmark_node* n, Prefix& p, bool tight);
    void heading(cmark_node* n, Prefix& p);
    void list(cmark_node* n, Prefix& p);
    void codeBlock(cmark_node* n, Prefix& p);
    bool quireBlock(cmark_node* n, const std::string& info);
    void table(cmark_node* n, Prefix& p);
    void htmlBlock(cmark_node* n, Prefix& p);
    void thematicBreak(cmark_node* n, Prefix& p);
    void footnote(cmark_node* n, Prefix& p);
    void flushTargets(bool blankBefore);

    void inlines(cmark_node* parent, Styled& out, std::uint8_t attrs);
    void text(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos);
    void html(std::string_view source, Styled& out, std::uint8_t attrs, SourcePos pos, bool block);
    void link(cmark_node* n, Styled& out, std::uint8_t attrs);
    std::optional<std::string> programTag(const std::string& url, SourcePos pos);
    std::string plainText(cmark_node* n);
    std::string titleOf(cmark_node* heading);

    void analyseHeadings(cmark_node* document);
    void finishTitles();
};

// ---------------------------------------------------------------------------
// Inline content

void MarkdownReader::text(const std::string& utf8, Styled& out, std::uint8_t attrs, SourcePos pos) {
    out.add(charset_->text(utf8, pos, !inTitle_), attrs | htmlAttrs_);
}

std::string MarkdownReader::plainText(cmark_node* n) {
    std::string s;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
        const cmark_node_type t = cmark_node_get_type(c);
        if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE) {
            s += literal(c);
        } else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) {
            s += " ";
        } else {
            s += plainText(c);
        }
    }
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
    const char* u = cmark_node_get_url(n);
    const std::string url = u ? u : "";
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
    auto [at, added] = targetNumbers_.emplace(url, static_cast<int>(targets_.size()) + 1);
    if (added) targets_.push_back(url);
    out.add("[" + std::to_string(at->second) + "]", attrs & ~kUnderline);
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
                if (!tag.alt.empty()) {
                    out.add("[", attrs);
                    text(decodeEntities(tag.alt), out, attrs, pos);
                    out.add("]", attrs);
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
            text(t, out, attrs, pos);
        }
        i = next;
    }
}

void MarkdownReader::inlines(cmark_node* parent, Styled& out, std::uint8_t attrs) {
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        const int line = cmark_node_get_start_line(n);
        if (line > 0) out.line = line + lineOffset_;
        const SourcePos pos{out.line, std::max(1, cmark_node_get_start_column(n))};
        switch (cmark_node_get_type(n)) {
            case CMARK_NODE_TEXT: text(resolveShortcodes(literal(n)), out, attrs, pos); break;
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
            case CMARK_NODE_IMAGE:
                if (inTitle_) break;
                out.add("[", attrs);
                if (cmark_node_first_child(n)) {
                    inlines(n, out, attrs);
                } else {
                    out.add("image", attrs);
                }
                out.add("]", attrs);
                break;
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

std::string MarkdownReader::titleOf(cmark_node* heading) {
    inTitle_ = true;
    Styled s;
    const std::uint8_t saved = htmlAttrs_;
    inlines(heading, s, 0);
    htmlAttrs_ = saved;
    inTitle_ = false;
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

void MarkdownReader::block(cmark_node* n, Prefix& p, bool tight) {
    switch (cmark_node_get_type(n)) {
        case CMARK_NODE_PARAGRAPH: {
            Styled s;
            s.line = lineOf(n);
            inlines(n, s, 0);
            htmlAttrs_ = 0;
            putWrapped(s, p);
            break;
        }
        case CMARK_NODE_HEADING: heading(n, p); break;
        case CMARK_NODE_LIST: list(n, p); break;
        case CMARK_NODE_BLOCK_QUOTE: {
            Prefix q{p.next() + kQuoteBar + " ", p.rest + kQuoteBar + " ", false, &p};
            children(n, q, false);
            break;
        }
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

void MarkdownReader::flushTargets(bool blankBefore) {
    if (targets_.empty()) return;
    if (blankBefore) putLine("", book_.lines.empty() ? 1 : book_.lines.back().pos.line);
    const int line = book_.lines.back().pos.line;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        Styled s;
        s.line = line;
        const std::string number = std::string("[").append(std::to_string(i + 1)).append("] ");
        s.add(charset_->text(targets_[i], {line, 1}, false), 0);
        WrapLayout layout;
        layout.first = number;
        layout.rest = std::string(number.size(), ' ');
        layout.width = width_;
        for (const WrappedLine& l : wrap(s, layout, &wrapStats_)) putLine(l.bytes, l.line);
    }
    targets_.clear();
    targetNumbers_.clear();
}

void MarkdownReader::heading(cmark_node* n, Prefix& p) {
    const int level = cmark_node_get_heading_level(n);
    const bool topLevel = cmark_node_parent(n) && cmark_node_get_type(cmark_node_parent(n)) == CMARK_NODE_DOCUMENT;
    Styled s;
    s.line = lineOf(n);
    inlines(n, s, kBold);
    htmlAttrs_ = 0;
    if (topLevel && level == structuring_) {
        if (titledSections_ < kMaxSectionTitles) {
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
            const bool hadTargets = !targets_.empty();
            flushTargets(false);
            if (hadTargets) putLine("", lineOf(n));
            putLine(std::string(1, static_cast<char>(book_.settings.hiddenChar)), lineOf(n));
            SectionStart section;
            section.firstLine = book_.lines.size();
            section.title = shortened;
            section.pos = posOf(n);
            book_.sections.push_back(section);
            ++titledSections_;
            putWrapped(s, p);
            if (book_.lines.size() == section.firstLine) putLine("", lineOf(n));
            return;
        }
        if (headingsLeft_++ == 0) firstHeadingLeft_ = posOf(n);
    }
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

void MarkdownReader::table(cmark_node* n, Prefix& p) {
    const int columns = cmark_gfm_extensions_get_table_columns(n);
    const std::uint8_t* a = cmark_gfm_extensions_get_table_alignments(n);
    std::vector<Align> aligns;
    for (int c = 0; c < columns; ++c) {
        const std::uint8_t v = a ? a[c] : 0;
        aligns.push_back(v == 'r' ? Align::Right : v == 'c' ? Align::Centre : Align::Left);
    }
    std::vector<TableRow> rows;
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
        rows.push_back(std::move(row));
    }
    TableLayout layout;
    layout.first = p.next();
    layout.rest = p.rest;
    layout.width = width_;
    put(drawTable(rows, aligns, layout), p);
}

void MarkdownReader::htmlBlock(cmark_node* n, Prefix& p) {
    Styled s;
    s.line = lineOf(n);
    html(literal(n), s, 0, posOf(n), true);
    htmlAttrs_ = 0;
    if (!s.empty()) putWrapped(s, p);
}

void MarkdownReader::thematicBreak(cmark_node* n, Prefix& p) {
    const std::string prefix = p.next();
    if (prefix.empty() && p.rest.empty()) {
        BookLine l;
        l.kind = LineKind::Cells;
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

void MarkdownReader::analyseHeadings(cmark_node* document) {
    int count[7] = {};
    cmark_node* first = nullptr;
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
        if (cmark_node_get_type(n) != CMARK_NODE_HEADING) continue;
        const int level = cmark_node_get_heading_level(n);
        if (level < 1 || level > 6) continue;
        ++count[level];
        if (!first) first = n;
    }
    for (int level = 1; level <= 6 && structuring_ == 0; ++level) {
        if (count[level] > 1) structuring_ = level;
    }
    if (first) {
        const int level = cmark_node_get_heading_level(first);
        if (count[level] == 1 && (structuring_ == 0 || level < structuring_)) titleHeading_ = first;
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
    if (!s.shortTitle) {
        s.shortTitle = s.titleLines.empty() ? titleFromName(options_.name)
                                            : shortenAtWord(s.titleLines.front(), kShortTitleCapacity);
    }
}

BookSource MarkdownReader::run(std::string_view text) {
    const FrontMatter front = readFrontMatter(text, book_.settings, diag_);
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
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension* e = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, e);
        }
    }
    cmark_parser_feed(parser, body.data(), body.size());
    cmark_node* document = cmark_parser_finish(parser);
    analyseHeadings(document);
    Prefix top;
    children(document, top, false);
    flushTargets(true);
    cmark_node_free(document);
    cmark_parser_free(parser);

    finishTitles();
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
    return std::move(book_);
}

}  // namespace

BookSource readMarkdown(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics) {
    MarkdownReader reader(options, diagnostics);
    return reader.run(text);
}

}  // namespace quire::make
