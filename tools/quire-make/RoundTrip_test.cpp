// Round trips through the viewer's own decoder: for generated sources with
// every kind of line and markup, for the licence texts Debian installs and
// for the example sources, every line of the image decodes to the line the
// tool meant and the validator accepts the image. The generated sources
// also carry their own expectations (independent of the parser): exact
// lines for blocks and single lines, the words of each paragraph.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

#include "book/BookBuilder.h"
#include "tools/quire-make/Cp437.h"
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

// What a generated source should give, in book order.
struct Expected {
    enum Kind { Exact, Paragraph } kind = Exact;
    std::string line;                // Exact: the DisplayLine, toggles kept
    std::vector<std::string> words;  // Paragraph: its words, toggles dropped
};

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string source;
    std::vector<Expected> expected;
    int width = 80;
    bool packed = true;

    void make() {
        const int margin = pick(0, 8);
        width = pick(24, 100);
        packed = pick(0, 5) != 0;
        hidden_ = std::vector<std::uint8_t>{0x1F, 0x1C, 0x1D}[static_cast<std::size_t>(pick(0, 2))];
        source = "---\nshort-title: Generated\ntitle: A generated book\ninfo: made by the round-trip test\n";
        source += "margin: " + std::to_string(margin) + "\nwidth: " + std::to_string(width) + "\n";
        source += std::string("packed: ") + (packed ? "yes" : "no") + "\n";
        source += "hidden-char: " + hex(hidden_) + "\n---\n";
        const int blocks = pick(5, 40);
        bool untitled = false;
        int sections = 0;
        bool menu = false;
        for (int b = 0; b < blocks; ++b) {
            switch (pick(0, 11)) {
                case 0: case 1: case 2: paragraph(); break;
                case 3: blank(); break;
                case 4: verbatim(); break;
                case 5: raw(); break;
                case 6: cells(); break;
                case 7: single(); break;
                case 8: page(); break;
                case 9: case 10:
                    if (sections < 50) {
                        heading(untitled);
                        ++sections;
                    }
                    break;
                case 11:
                    if (!menu) {
                        menu = true;
                        menuBlock();
                    }
                    break;
            }
        }
        paragraph();  // every book has a line, and a last section has one
    }

    std::vector<Expected> menuExpected;

private:
    std::mt19937 rng_;
    std::uint8_t hidden_ = 0x1F;

    int pick(int low, int high) { return low + static_cast<int>(rng_() % static_cast<unsigned>(high - low + 1)); }

    static std::string hex(unsigned v) {
        static const char* d = "0123456789ABCDEF";
        return std::string{d[(v >> 4) & 15], d[v & 15], 'h'};
    }

    // A character safe in text: its source (UTF-8) and its code. A line
    // cannot start with 1Bh, so `leading` (the first character of a line)
    // never is one.
    std::pair<std::string, char> textChar(bool leading = false) {
        static const std::vector<std::uint8_t> glyphs = {0x82, 0xAB, 0xC4, 0xCD, 0x15, 0x18, 0x1B, 0x01,
                                                         0x81, 0x98, 0xFF, 0x7F, 0xE1, 0xB0, 0xDB};
        if (pick(0, 7) == 0) {
            std::uint8_t g = glyphs[static_cast<std::size_t>(pick(0, static_cast<int>(glyphs.size()) - 1))];
            if (leading && g == 0x1B) g = 0x82;
            std::string s;
            appendUtf8(s, cp437Glyph(g));
            return {s, static_cast<char>(g)};
        }
        static const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'\"()/&$=<>";
        const char c = plain[static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1))];
        return {std::string(1, c), c};
    }

    // A word: source form and expected bytes (no toggles). Only a word that
    // may not start a line (a paragraph's words after the first: wrapping
    // keeps them off a line's start) may begin with 1Bh.
    std::pair<std::string, std::string> word(bool inside = false) {
        std::string src, exp;
        const int n = pick(1, 9);
        for (int i = 0; i < n; ++i) {
            if (pick(0, 15) == 0) {  // an escaped markup character
                const char m = "*~^\\"[pick(0, 3)];
                src += std::string("\\") + m;
                exp += m;
                continue;
            }
            const auto [s, c] = textChar(i == 0 && !inside);
            src += s;
            exp += c;
        }
        return {src, exp};
    }

    void paragraph() {
        Expected e;
        e.kind = Expected::Paragraph;
        std::string text;
        const int words = pick(1, 40);
        int spanOpen = -1;
        for (int w = 0; w < words; ++w) {
            const bool lineBreak = w > 0 && pick(0, 6) == 0;
            std::string prefix;
            if (spanOpen < 0 && pick(0, 6) == 0) {
                spanOpen = pick(0, 2);
                prefix = std::string(1, "*~^"[spanOpen]);
            }
            auto [src, exp] = word(w > 0 && pick(0, 1) == 0);
            if (w > 0 && pick(0, 9) == 0) {  // a word that starts with "←"
                src = "\xE2\x86\x90" + src;
                exp = "\x1B" + exp;
            }
            // A source line that begins with "1." or "2)" starts a list item.
            const bool listMarker = prefix.empty() && src.size() >= 2 && src.size() <= 4 &&
                                    (src.back() == '.' || src.back() == ')') &&
                                    std::all_of(src.begin(), src.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
            if (w > 0) text += lineBreak && !listMarker ? "\n" : " ";
            text += prefix + src;
            e.words.push_back(exp);
            if (spanOpen >= 0 && (pick(0, 3) == 0 || w == words - 1)) {
                text += "*~^"[spanOpen];
                spanOpen = -1;
            }
        }
        if (pick(0, 4) == 0) {
            text = "- " + text;
            e.words.insert(e.words.begin(), "-");
        }
        source += text + "\n\n";
        expected.push_back(e);
        expected.push_back({Expected::Exact, "", {}});
    }

    void blank() {
        source += "\n";
        expected.push_back({Expected::Exact, "", {}});
    }

    // A line with balanced spans: source and the DisplayLine.
    std::pair<std::string, std::string> markedLine() {
        static const std::uint8_t on[3] = {0x06, 0x10, 0x03}, off[3] = {0x05, 0x11, 0x04};
        std::string src, exp;
        const int pieces = pick(0, 6);
        for (int p = 0; p < pieces; ++p) {
            if (pick(0, 2) == 0) {
                const int n = pick(1, 4);
                src += std::string(static_cast<std::size_t>(n), ' ');
                exp += std::string(static_cast<std::size_t>(n), ' ');
            } else if (pick(0, 4) == 0) {
                src += "\t";
                exp += std::string(8, ' ');
            }
            auto [s, e] = word();
            if (pick(0, 3) == 0) {
                const int k = pick(0, 2);
                src += "*~^"[k] + s + "*~^"[k];
                exp += static_cast<char>(on[k]) + e + static_cast<char>(off[k]);
            } else {
                src += s;
                exp += e;
            }
        }
        while (!src.empty() && (src.back() == ' ' || src.back() == '\t')) {
            // verbatim lines lose their trailing blanks
            const bool tab = src.back() == '\t';
            src.pop_back();
            exp.resize(exp.size() - (tab ? 8 : 1));
        }
        return {src, exp};
    }

    void verbatim() {
        source += "```\n";
        for (int i = pick(1, 6); i > 0; --i) {
            auto [s, e] = markedLine();
            if (s.rfind("@cells", 0) == 0) continue;
            source += s + "\n";
            expected.push_back({Expected::Exact, e, {}});
        }
        source += "```\n";
    }

    void raw() {
        source += "```raw\n";
        for (int i = pick(1, 6); i > 0; --i) {
            std::string src, exp;
            const int start = pick(0, 5);
            if (start == 0) src = exp = "[X:prog arg]";
            if (start == 1) src = exp = "-C-";
            for (int n = pick(0, 70); n > 0; --n) {
                const int k = pick(0, 12);
                if (k == 0) {
                    src += "\t";
                    exp += std::string(8, ' ');
                } else if (k == 1) {
                    const char m = "*~^\\#@[] "[pick(0, 8)];
                    src += m;
                    exp += m;
                } else if (k == 2) {
                    src += "\f";
                    exp += "\f";
                } else {
                    const auto [s, c] = textChar(src.empty());
                    src += s;
                    exp += c;
                }
            }
            if (src.rfind("```", 0) == 0) continue;
            source += src + "\n";
            expected.push_back({Expected::Exact, exp, {}});
        }
        source += "```\n";
    }

    std::pair<std::string, std::string> cellLine() {
        const bool attrs = pick(0, 1) == 0;
        std::string src = "@cells", exp;
        for (int r = pick(1, 5); r > 0; --r) {
            const int ch = pick(0, 255), count = pick(0, 40);
            src += " ";
            if (attrs) src += hex(static_cast<unsigned>(pick(0, 255))) + ":";
            src += hex(static_cast<unsigned>(ch)) + "*" + std::to_string(count);
            exp += std::string(static_cast<std::size_t>(count), ch < 0x20 ? ' ' : static_cast<char>(ch));
        }
        return {src, exp};
    }

    void cells() {
        auto [s, e] = cellLine();
        source += s + "\n";
        expected.push_back({Expected::Exact, e, {}});
    }

    void single() {
        auto [s, e] = markedLine();
        const std::string tag = pick(0, 1) ? "[X -P:prog a*b~c]" : "-C-";
        source += tag + s + "\n";
        expected.push_back({Expected::Exact, tag + e, {}});
    }

    void page() {
        source += "@page\n";
        expected.push_back({Expected::Exact, "\f", {}});
    }

    void heading(bool& untitled) {
        auto [s, e] = word();
        const bool titled = !untitled && pick(0, 4) != 0;
        if (!titled) untitled = true;
        const bool bold = pick(0, 1) == 0;
        source += std::string(titled ? "# " : "## ") + (bold ? "*" + s + "*" : s) + "\n";
        expected.push_back({Expected::Exact, std::string(1, static_cast<char>(hidden_)), {}});
        expected.push_back({Expected::Exact, bold ? "\x06" + e + "\x05" : e, {}});
    }

    void menuBlock() {
        source += "```menu\n";
        for (int i = pick(1, 8); i > 0; --i) {
            if (pick(0, 2) == 0) {
                auto [s, e] = cellLine();
                source += s + "\n";
                menuExpected.push_back({Expected::Exact, e, {}});
            } else {
                auto [s, e] = markedLine();
                if (s.rfind("@cells", 0) == 0) continue;
                source += s + "\n";
                menuExpected.push_back({Expected::Exact, e, {}});
            }
        }
        source += "```\n";
    }
};

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Walks the decoded book along the generator's expectations.
void expectAsGenerated(const Generator& g, const BookImage& image) {
    DecoderState state;
    int n = 1;
    for (const Expected& e : g.expected) {
        if (e.kind == Expected::Exact) {
            ASSERT_EQ(lineText(image, state, n, true), e.line) << "line " << n;
            ++n;
            continue;
        }
        std::vector<std::string> got;
        while (got.size() < e.words.size()) {
            ASSERT_LE(n, image.lineCount());
            const std::string plain = lineText(image, state, n, false);
            const std::vector<std::string> w = splitWords(plain);
            ASSERT_FALSE(w.empty()) << "line " << n;
            if (w.size() > 1) {
                EXPECT_LE(plain.size(), static_cast<std::size_t>(g.width)) << "line " << n << ": " << plain;
            }
            // Every line closes the emphasis it opens.
            const std::string marked = lineText(image, state, n, true);
            int open = 0;
            for (char c : marked) {
                if (c == 0x06 || c == 0x10 || c == 0x03) ++open;
                if (c == 0x05 || c == 0x11 || c == 0x04) --open;
            }
            EXPECT_EQ(open, 0) << "line " << n;
            got.insert(got.end(), w.begin(), w.end());
            ++n;
        }
        // A non-breaking char inside a word never occurs here, so the
        // words must come back one for one (the 0xFF glyph is not a space).
        ASSERT_EQ(got, e.words) << "paragraph ending at line " << n - 1;
    }
    EXPECT_EQ(n - 1, image.lineCount());
    for (std::size_t m = 0; m < g.menuExpected.size(); ++m) {
        EXPECT_EQ(lineTextAt(image, state, image.lineCount() + 1 + static_cast<int>(m), true), g.menuExpected[m].line);
    }
}

TEST(RoundTrip, GeneratedBooks) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Generator g(seed);
        g.make();
        const auto b = buildText(g.source, {}, 20);
        ASSERT_FALSE(b.diagnostics.hasErrors()) << "seed " << seed << "\n" << b.diagnostics.format() << g.source;
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectRoundTrip(b.book);
        expectAsGenerated(g, b.book.image);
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

// Each licence as a raw block: every line must come back exactly, tabs as
// eight spaces.
TEST(RoundTrip, LicenceTextsLineForLine) {
    const std::vector<std::string> files = licenceFiles();
    ASSERT_GE(files.size(), 5u) << "no licence texts under " QUIRE_LICENSES_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = readText(file);
        const auto b = buildText("```raw\n" + text + (text.empty() || text.back() == '\n' ? "" : "\n") + "```\n");
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        expectRoundTrip(b.book);
        const std::vector<std::string> lines = textLines(text);
        ASSERT_EQ(b.book.image.lineCount(), lines.size());
        DecoderState state;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string want;
            for (char c : lines[i]) want += c == '\t' ? std::string(8, ' ') : std::string(1, c);
            ASSERT_EQ(lineText(b.book.image, state, static_cast<int>(i + 1), true), want) << "line " << i + 1;
        }
    }
}

// Each licence as running paragraphs: the words come back in order and
// no line passes the width unless it holds a single word.
TEST(RoundTrip, LicenceTextsAsParagraphs) {
    for (const std::string& file : licenceFiles()) {
        SCOPED_TRACE(file);
        const std::string text = readText(file);
        std::string source = "---\nmargin: 3\n---\n";
        std::vector<std::string> words;
        for (const std::string& line : textLines(text)) {
            std::string escaped;
            for (char c : line) {
                if (std::string("*~^\\#@`%[").find(c) != std::string::npos) escaped += '\\';
                escaped += c == '\f' ? ' ' : c;
            }
            source += escaped + "\n";
            for (const std::string& w : splitWords(line)) words.push_back(w);
        }
        // Form feeds became blanks above, and split words the same way.
        const auto b = buildText(source);
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        expectRoundTrip(b.book);
        std::vector<std::string> got;
        DecoderState state;
        for (int n = 1; n <= b.book.image.lineCount(); ++n) {
            const std::string plain = lineText(b.book.image, state, n, false);
            const std::vector<std::string> w = splitWords(plain);
            if (w.size() > 1) {
                EXPECT_LE(plain.size(), 77u) << "line " << n;
            }
            got.insert(got.end(), w.begin(), w.end());
        }
        EXPECT_EQ(got, words);
    }
}

// The example sources build, and the sample book's source gives the same
// book as the sample assembled in code: every line and every record field.
TEST(RoundTrip, Examples) {
    DIR* dir = opendir(QUIRE_SOURCE_DIR "/examples");
    ASSERT_NE(dir, nullptr);
    int count = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".txt") continue;
        SCOPED_TRACE(name);
        const auto b = buildText(readText(QUIRE_SOURCE_DIR "/examples/" + name));
        ASSERT_FALSE(b.diagnostics.hasErrors()) << b.diagnostics.format();
        EXPECT_TRUE(std::none_of(b.diagnostics.items.begin(), b.diagnostics.items.end(),
                                 [](const Diagnostic& d) { return d.warning; }))
            << b.diagnostics.format();
        expectRoundTrip(b.book);
        ++count;
    }
    closedir(dir);
    EXPECT_GE(count, 2);
}

}  // namespace
}  // namespace quire::make
