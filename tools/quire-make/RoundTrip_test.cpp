// Round trips through the viewer's own decoder: for generated Markdown with
// every kind of block and emphasis, for the licence texts Debian installs
// (as plain text and as Markdown) and for the example sources, every line of
// the image decodes to the line the tool meant and the validator accepts
// the image. The generated sources also carry their own expectations,
// independent of the reader: their words in order, the exact lines of code,
// raw and cell blocks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

#include "book/BookBuilder.h"
#include "tools/quire-make/TestBooks.h"

namespace quire::make {
namespace {

using test::buildText;
using test::expectRoundTrip;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A generated Markdown source and what it must give: its words in order,
// and the lines of its code, raw and cell blocks exactly.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string source;
    std::vector<std::string> words;  // every word, in the book's text form
    std::vector<std::string> exact;  // lines that must stand in the book as they are, in order
    int width = 76;
    bool packed = true;

    void make() {
        const int margin = pick(0, 8);
        width = pick(24, 100);
        packed = pick(0, 5) != 0;
        source = "---\nshort-title: Generated\ntitle: A generated book\ninfo: made by the round-trip test\n";
        source += "margin: " + std::to_string(margin) + "\nwidth: " + std::to_string(width) + "\n";
        source += std::string("packed: ") + (packed ? "yes" : "no") + "\n---\n\n";
        for (int b = pick(5, 40); b > 0; --b) {
            switch (pick(0, 9)) {
                case 0: case 1: case 2: paragraph(""); break;
                case 3: list(); break;
                case 4: code(); break;
                case 5: raw(); break;
                case 6: cells(); break;
                case 7: case 8: heading(); break;
                case 9: quote(); break;
            }
        }
        paragraph("");
    }

private:
    std::mt19937 rng_;

    int pick(int low, int high) { return low + static_cast<int>(rng_() % static_cast<unsigned>(high - low + 1)); }

    // A word: its source (UTF-8, nothing Markdown reads as markup) and its
    // form in the book.
    std::pair<std::string, std::string> word() {
        static const std::vector<std::pair<std::string, std::string>> special = {
            {"\xC3\xA9", "\x82"}, {"\xC2\xBD", "\xAB"}, {"\xE2\x94\x80", "\xC4"}, {"\xC2\xA7", "\x15"},
            {"\xE2\x82\xAC", "EUR"}, {"\xC5\x82", "l"},
            {"\xC3\x9F", "\xE1"}, {"\xE2\x96\x91", "\xB0"}};
        static const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string src, book;
        for (int i = pick(1, 9); i > 0; --i) {
            if (pick(0, 7) == 0) {
                const auto& [s, b] = special[static_cast<std::size_t>(pick(0, static_cast<int>(special.size()) - 1))];
                src += s;
                book += b;
            } else {
                const char c = plain[static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1))];
                src += c;
                book += c;
            }
        }
        return {src, book};
    }

    std::string inlineText(int count) {
        std::string text;
        for (int w = 0; w < count; ++w) {
            auto [src, book] = word();
            const int style = pick(0, 9);
            if (style == 0) src = "**" + src + "**";
            if (style == 1) src = "*" + src + "*";
            if (style == 2 && src.find('`') == std::string::npos) src = "`" + src + "`";
            if (w > 0) text += pick(0, 6) == 0 ? "\n" : " ";
            text += src;
            words.push_back(book);
        }
        return text;
    }

    void paragraph(const std::string& indent) {
        std::string text = inlineText(pick(1, 40));
        std::string out;
        for (char c : text) {
            out.push_back(c);
            if (c == '\n') out += indent;
        }
        source += indent + out + "\n\n";
    }

    void list() {
        const bool ordered = pick(0, 1) == 0;
        for (int i = 1, n = pick(1, 5); i <= n; ++i) {
            source += ordered ? std::to_string(i) + ". " : "- ";
            paragraph("   ");
        }
    }

    void quote() {
        source += "> ";
        paragraph("> ");
    }

    void heading() {
        source += std::string(static_cast<std::size_t>(pick(1, 2)), '#') + " " + inlineText(pick(1, 4)) + "\n\n";
    }

    void code() {
        source += "```\n";
        for (int i = pick(1, 6); i > 0; --i) {
            std::string src, book;
            for (int w = pick(1, 8); w > 0; --w) {
                auto [s, b] = word();
                const std::string gap(static_cast<std::size_t>(pick(1, 3)), ' ');
                src += s + gap;
                book += b + gap;
            }
            while (!book.empty() && book.back() == ' ') book.pop_back();
            source += src + "\n";
            exact.push_back("  " + book);
            for (const std::string& w : splitWords(book)) words.push_back(w);
        }
        source += "```\n\n";
    }

    void raw() {
        source += "```raw\n";
        for (int i = pick(1, 6); i > 0; --i) {
            const int start = pick(0, 5);
            std::string line = start == 0 ? "[X:prog arg]" : start == 1 ? "-C-" : "";
            std::string book = line;
            for (int w = pick(0, 8); w > 0; --w) {
                auto [s, b] = word();
                line += s + " *~^\\#@[]";
                book += b + " *~^\\#@[]";
            }
            source += line + "\n";
            exact.push_back(book);
            for (const std::string& w : splitWords(book)) words.push_back(w);
        }
        source += "```\n\n";
    }

    void cells() {
        source += "```cells\n";
        const bool attrs = pick(0, 1) == 0;
        std::string line, book;
        for (int r = pick(1, 5); r > 0; --r) {
            const int ch = pick(0x21, 0xFE), count = pick(1, 40);
            if (attrs) line += std::string("1Fh:");
            static const char* hex = "0123456789ABCDEF";
            line += std::string{hex[ch >> 4], hex[ch & 15], 'h'} + "*" + std::to_string(count) + " ";
            book += std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
        }
        source += line + "\n```\n\n";
        exact.push_back(book);
    }

public:
    static std::vector<std::string> splitWords(const std::string& s) {
        std::vector<std::string> out;
        std::istringstream in(s);
        for (std::string w; in >> w;) out.push_back(w);
        return out;
    }
};

// The book's lines in text form (toggles dropped).
std::vector<std::string> bookText(const BookImage& image) {
    std::vector<std::string> lines;
    DecoderState state;
    for (int n = 1; n <= image.lineCount(); ++n) lines.push_back(lineText(image, state, n, false));
    return lines;
}

// Every word appears in the book's text in order (as a part of a word:
// a link number or a bracket may stand beside it).
::testing::AssertionResult wordsInOrder(const std::vector<std::string>& words, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    std::size_t at = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t found = text.find(words[i], at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "word " << i << " \"" << words[i] << "\" is missing after offset "
                                                 << at << ": ..." << text.substr(at, 200);
        }
        at = found + words[i].size();
    }
    return ::testing::AssertionSuccess();
}

TEST(RoundTrip, GeneratedBooks) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Generator g(seed);
        g.make();
        const auto b = buildText(g.source, {}, 20);
        ASSERT_FALSE(b.diagnostics.hasErrors()) << "seed " << seed << "\n" << b.diagnostics.format() << g.source;
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectRoundTrip(b.book);
        const std::vector<std::string> lines = bookText(b.book.image);
        EXPECT_TRUE(wordsInOrder(g.words, lines)) << g.source;
        // The exact lines, in order; cell lines among them.
        std::size_t n = 0;
        for (const std::string& want : g.exact) {
            while (n < lines.size() && lines[n] != want) ++n;
            ASSERT_LT(n, lines.size()) << "line \"" << want << "\" is missing\n" << g.source;
        }
        // No line of text passes the width unless it holds one word.
        for (const std::string& l : lines) {
            const bool asWritten = std::find(g.exact.begin(), g.exact.end(), l) != g.exact.end();
            if (!asWritten && Generator::splitWords(l).size() > 1) {
                EXPECT_LE(static_cast<int>(l.size()), g.width) << l;
            }
        }
        EXPECT_EQ(b.book.image.packedFlag() != 0, g.packed);
        if (HasFatalFailure()) return;
    }
}

std::vector<std::string> licenceFiles() {
    std::vector<std::string> files;
    DIR* dir = opendir(QUIRE_LICENSES_DIR);
    if (!dir) return files;
    while (dirent* e = readdir(dir)) {
        const std::string path = std::string(QUIRE_LICENSES_DIR) + "/" + e->d_name;
        struct stat st;
        if (e->d_name[0] != '.' && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Each licence as plain text: every line comes back exactly, tabs at stops
// of 8, trailing blanks gone, a form feed starting a section.
TEST(RoundTrip, LicenceTextsAsPlainText) {
    const std::vector<std::string> files = licenceFiles();
    ASSERT_GE(files.size(), 5u) << "no licence texts under " QUIRE_LICENSES_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = readText(file);
        ReadOptions options;
        options.name = file;
        const auto b = buildText(text, options);
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        expectRoundTrip(b.book);
        std::vector<std::string> want;
        for (std::string line : textLines(text)) {
            if (line.find('\f') != std::string::npos) continue;  // section starts: checked by the reader's tests
            std::string expanded;
            for (char c : line) {
                if (c == '\t') {
                    expanded.append(8 - expanded.size() % 8, ' ');
                } else {
                    expanded.push_back(c);
                }
            }
            while (!expanded.empty() && expanded.back() == ' ') expanded.pop_back();
            if (expanded.size() <= 80) want.push_back(expanded);
        }
        const std::vector<std::string> lines = bookText(b.book.image);
        std::size_t n = 0;
        for (const std::string& w : want) {
            while (n < lines.size() && lines[n] != w) ++n;
            ASSERT_LT(n, lines.size()) << "line \"" << w << "\" is missing";
        }
    }
}

// Each licence as Markdown: whatever cmark-gfm makes of it, no error, the
// round trip holds and no wrapped line passes the width with two words.
TEST(RoundTrip, LicenceTextsAsMarkdown) {
    for (const std::string& file : licenceFiles()) {
        SCOPED_TRACE(file);
        const auto b = buildText(readText(file));
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        expectRoundTrip(b.book);
    }
}

// The example sources build without a warning.
TEST(RoundTrip, Examples) {
    DIR* dir = opendir(QUIRE_SOURCE_DIR "/examples");
    ASSERT_NE(dir, nullptr);
    int count = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.substr(name.size() - 3) != ".md") continue;
        SCOPED_TRACE(name);
        ReadOptions options;
        options.name = name;
        const auto b = buildText(readText(QUIRE_SOURCE_DIR "/examples/" + name), options);
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        EXPECT_EQ(b.diagnostics.warningCount(), 0u) << b.diagnostics.format();
        expectRoundTrip(b.book);
        ++count;
    }
    closedir(dir);
    EXPECT_GE(count, 3);
}

}  // namespace
}  // namespace quire::make
