// The texts people have: every README and .md under /usr/share/doc
// (uncompressed) that fits a book makes one with no error, and every word
// of cmark-gfm's own plain-text rendering of a Markdown file stands in the
// book's text in order. Tables are left out of that rendering (their cells
// are drawn row by row, so a wrapped cell's words interleave with its
// neighbours'); their words must stand in the book all the same. Raw HTML,
// which the plain-text rendering drops, becomes a space there (an image its
// alt text between spaces). Blanks and the link numbers "[1]" are set aside
// on both sides, and words of
// list and table markup alone (-, *, |, [ ], [x]) are not looked for.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/quire-make/Charset.h"
#include "tools/quire-make/DocCorpus.h"
#include "tools/quire-make/TestBooks.h"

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

// cmark-gfm's plain text of the document, without tables and with raw HTML
// as spaces; the tables' own words beside.
std::string plainRendering(const std::string& text, std::string& tableWords) {
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    std::string body = text;
    // The front matter is quire's, not the text's.
    if (body.rfind("---\n", 0) == 0) {
        const std::size_t end = body.find("\n---\n", 3);
        if (end != std::string::npos) body = body.substr(end + 5);
    }
    cmark_parser_feed(parser, body.data(), body.size());
    cmark_node* doc = cmark_parser_finish(parser);
    std::vector<cmark_node*> drop, html;
    cmark_iter* it = cmark_iter_new(doc);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        if (ev != CMARK_EVENT_ENTER) continue;
        cmark_node* n = cmark_iter_get_node(it);
        const char* type = cmark_node_get_type_string(n);
        if (type && std::string(type) == "table") drop.push_back(n);
        if (cmark_node_get_type(n) == CMARK_NODE_HTML_INLINE || cmark_node_get_type(n) == CMARK_NODE_IMAGE) {
            html.push_back(n);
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
    for (cmark_node* n : drop) {
        char* t = cmark_render_plaintext(n, options, 0);
        tableWords += std::string(t) + " ";
        free(t);
        cmark_node_unlink(n);
        cmark_node_free(n);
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

TEST(Corpus, EveryReadmeAndMarkdownFileThatFitsMakesABook) {
    const std::vector<std::string> files = corpusTexts("/usr/share/doc");
    if (files.empty()) GTEST_SKIP() << "no texts under /usr/share/doc";
    int made = 0, tooLarge = 0, markdownChecked = 0, wordsInOrder = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = readText(file);
        ReadOptions options;
        options.name = file;
        const auto b = test::buildText(text, options, 0);  // packing quality is not the point here
        if (!b.book.ok && b.diagnostics.format().find("too large for a book") != std::string::npos) {
            ++tooLarge;
            continue;
        }
        ASSERT_TRUE(b.book.ok) << b.diagnostics.format();
        ++made;
        test::expectRoundTrip(b.book);
        if (formatOf(options) != SourceFormat::Markdown) continue;
        // The words of cmark-gfm's rendering, in the book's characters.
        std::string tableText;
        const std::string plain = plainRendering(text, tableText);
        Charset charset(0x1F, "?");
        const std::vector<std::string> want = words(plain, charset);
        std::string book;
        DecoderState state;
        // Blanks aside: the rendering glues some blocks together ("team" and
        // the "The" of the next paragraph), the book parts them.
        for (int n = 1; n <= b.book.image.lineCount(); ++n) {
            for (char c : withoutNumbers(lineText(b.book.image, state, n, false))) {
                if (c != ' ') book.push_back(c);
            }
        }
        std::size_t at = 0;
        bool inOrder = true;
        for (std::size_t i = 0; i < want.size() && inOrder; ++i) {
            const std::size_t found = book.find(want[i], at);
            EXPECT_NE(found, std::string::npos) << "word " << i << " \"" << want[i] << "\" after ..." << book.substr(at, 120);
            inOrder = found != std::string::npos;
            if (inOrder) at = found + want[i].size();
        }
        wordsInOrder += inOrder ? 1 : 0;
        for (const std::string& w : words(tableText, charset)) {
            EXPECT_NE(book.find(w), std::string::npos) << "table word \"" << w << "\"";
        }
        ++markdownChecked;
    }
    RecordProperty("files", static_cast<int>(files.size()));
    RecordProperty("made", made);
    RecordProperty("too_large", tooLarge);
    std::cout << "corpus: " << files.size() << " files, " << made << " books made (" << markdownChecked
              << " Markdown, " << wordsInOrder << " of them word for word), " << tooLarge << " too large for a book\n";
}

}  // namespace
}  // namespace quire::make
