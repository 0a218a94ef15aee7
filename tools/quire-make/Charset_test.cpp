// The characters of a book: a table of UTF-8 texts and the code page 437
// text they become (written back in UTF-8 to read), through the code page,
// the look-alikes, ICU's transliteration and iconv; GitHub's shortcodes;
// and what Markdown makes of them in text, code and titles.
#include <gtest/gtest.h>

#include "pc/CodePage437.h"
#include "tools/quire-make/Charset.h"
#include "tools/quire-make/LookAlike.h"
#include "tools/quire-make/TestBooks.h"

namespace quire::make {
namespace {

// Each call makes its own Charset, so no cached character or count passes from one case to the
// next. The result goes back through glyphsToUtf8 so that the tables can be read as text. The
// default hidden character 0x1F is the code of ▼, which is why the table below expects "v" for it.
std::string converted(std::string_view utf8, std::uint8_t hidden = 0x1F) {
    Charset charset(hidden, "?");
    return glyphsToUtf8(charset.text(utf8, {1, 1}));
}

TEST(Charset, EachKindOfCharacter) {
    const struct {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"Cyrillic is transliterated", "Москва", "Moskva"},
        {"a Greek word whole, the code page's α in it too", "Αθήνα", "Athena"},
        {"a Greek word that begins with a letter of the code page", "Σωκράτης", "Sokrates"},
        {"the code page's Greek letters alone stay", "π ≈ 3.14, Σ x", "π ≈ 3.14, Σ x"},
        {"accented Latin letters of the code page stay", "café naïve Ñ", "café naïve Ñ"},
        {"other Latin letters lose their accents, the code page's keep them", "Zażółć", "Zazólc"},
        {"Chinese", "中文", "zhong wen"},
        {"a word of two scripts", "abcМосква", "abcMoskva"},
        {"check marks", "✔ ✓ ☑ ✅ 🗸", "√ √ √ √ √"},
        {"crosses", "✗ ✘ ❌ ×", "x x x x"},
        {"arrows", "⇨ ➡ ⇦ ⬅ ⇧ ⇩ ⇒ ⟶", "→ → ← ← ↑ ↓ → →"},
        {"stars", "★ ⭐", "* *"},
        {"an emoji sequence vanishes whole", "a 👩🏻‍💻 b", "a  b"},
        {"a pictograph without a look-alike vanishes", "☃x", "x"},
        {"a flag vanishes", "🇩🇪!", "!"},
        {"variation selectors and joiners vanish", "❤️ ☺️", "<3 ☺"},
        {"a keycap is its digit", "1️⃣", "1"},
        {"the soft hyphen vanishes", "soft\u00ADhyphen", "softhyphen"},
        {"zero-width space and word joiner vanish", "a\u200Bb\u2060c", "abc"},
        {"typographic punctuation", "“a” ‘b’ — c… –", "\"a\" 'b' -- c... -"},
        {"iconv after ICU", "€5 ©", "EUR5 (C)"},
        {"heavy and rounded box drawing", "┏━┓ ╭─╮", "╔═╗ ┌─┐"},
        {"glyphs whose codes cannot stand in a line get their plain form", "► ◄ ♥ ○ ▼", "> < <3 o v"},
        {"a smiling face", "🙂", "☺"},
        {"an accent written apart is composed with its letter", "e\u0301te\u0301 a\u0328", "été a"},
        {"an accent with no letter before it is left out", "\u0301x", "x"},
        {"the replacement character is drawn as a question mark", "\uFFFD", "?"},
        {"the shrug", "¯\\_(ツ)_/¯", "-\\_(tsu)_/-"},
        {"prompt and phonetic characters", "❯ /ˈhəʊ/", "> /'heu/"},
        {"the command key by its name", "⌘C", "CmdC"},
        {"no look-alike at all", "∀x", "?x"},
    };
    for (const auto& c : cases) EXPECT_EQ(converted(c.in), c.out) << c.name;
    // Another hidden character lets ▼ stand for itself.
    EXPECT_EQ(converted("▼", 0x1E), "▼");
    // ▲ has the code 0x1E, which is now the hidden character, so it falls back to its look-alike.
    // The same glyph can thus convert differently from book to book.
    EXPECT_EQ(converted("▲", 0x1E), "^");
}

// In a cell run every code stands, so a one-glyph look-alike does too.
TEST(Charset, CellCodes) {
    // ♥ gives 0x03 here but "<3" in a text line, where 0x03 is a toggle. The heavy line U+2501
    // shares 0xCD with the double line U+2550. Ж has none although it can be transliterated:
    // cellCode is static and has no transliterator to ask.
    const struct {
        char32_t ch;
        std::optional<std::uint8_t> code;
    } cases[] = {
        {U' ', 0x20}, {U'\u2550', 0xCD}, {U'\u2665', 0x03}, {U'\u2501', 0xCD},
        {U'\u2714', 0xFB}, {U'\u25B6', 0x10}, {U'\U0001F44D', std::nullopt}, {U'\u0416', std::nullopt},
    };
    // The cast prints a failing character as a decimal number, U+2714 as 10004.
    for (const auto& c : cases) EXPECT_EQ(Charset::cellCode(c.ch), c.code) << static_cast<unsigned>(c.ch);
}

TEST(Charset, TheTransliteratorIsMadeOnlyForTextOutsideTheCodePage) {
    Charset charset(0x1F, "?");
    // Code page letters, a lone π, a look-alike and an emoji are all settled without ICU. This
    // text must come before the Cyrillic one, as both share one Charset.
    charset.text("café ½ ░ π ✔ 🚀", {1, 1});
    EXPECT_FALSE(charset.transliteratorMade());
    EXPECT_EQ(charset.text("Москва", {2, 1}), "Moskva");
    EXPECT_TRUE(charset.transliteratorMade());
}

TEST(Charset, TheSummaryCountsEachKind) {
    Charset charset(0x1F, "?");
    // The six Cyrillic letters and ✔ make 7 transliterated, the rocket and U+FE0F 2 left out, and
    // ∀ 1 replaced. The warnings give 3:5, the start of the text, and not the column of the
    // character.
    charset.text("Москва ✔ 🚀\uFE0F ∀", {3, 5});
    Diagnostics d;
    d.fileName = "s.md";
    charset.report(d);
    const std::string f = d.format();
    EXPECT_NE(f.find("s.md:3:5: warning: 7 characters outside code page 437 transliterated (the first here): "),
              std::string::npos)
        << f;
    EXPECT_NE(f.find("\xE2\x9C\x94 as \"\xE2\x88\x9A\" 1 time"), std::string::npos) << f;
    EXPECT_NE(f.find("\xD0\x9C as \"M\" 1 time"), std::string::npos) << f;
    // The counts are kept in a map ordered by code point, so U+FE0F is named before U+1F680
    // although the rocket comes first in the text.
    EXPECT_NE(f.find("s.md:3:5: warning: 2 emoji, accents without a letter and invisible characters left out (the first here): "
                     "U+FE0F 1 time, U+1F680 1 time"),
              std::string::npos)
        << f;
    EXPECT_NE(f.find("1 character has no transliteration to code page 437 and became \"?\""), std::string::npos) << f;
}

// In "::x::" the inner ":x:" becomes a cross and then the letter x, and the outer colons stay, so
// the ":x:" expected there is a converted one. The ":30:" inside a time names no shortcode and is
// kept.
TEST(Shortcodes, CommonOnesBecomeTheirCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {":heavy_check_mark: :white_check_mark: :x: :star:", "√ √ x *"},
        {":warning: :+1: :-1: :arrow_right: :arrow_left: :arrow_up: :arrow_down:", "! +1 -1 → ← ↑ ↓"},
        {"a :rocket: b :tada:", "a  b "},
        {":one::two:", "12"},
        {"unknown :not_a_code: and times 10:30:45 stay", "unknown :not_a_code: and times 10:30:45 stay"},
        {"::x:: :x", ":x: :x"},
    };
    for (const auto& c : cases) EXPECT_EQ(converted(resolveShortcodes(c.in)), c.out) << c.in;
}

TEST(Shortcodes, InMarkdownTextButNotInCode) {
    Diagnostics d;
    ReadOptions options;
    options.name = "c.md";
    const BookSource s = readSource("Done :heavy_check_mark: `:x:`\n\n    code :x:\n", options, d);
    // 0xFB is the code of √, and 0x03 and 0x04 are the toggles around inline code.
    EXPECT_EQ(test::lineBytes(s), (std::vector<std::string>{"Done \xFB \x03:x:\x04", "", "  code :x:"}));
}

TEST(Charset, AnEmojiDoesNotShortenAMenuTitle) {
    const std::string title = "Getting started with the tide tables";  // 36 characters
    ReadOptions options;
    options.name = "c.md";
    // The emoji stands before, after and on both sides of the title. The blank next to it has to
    // go too, since the section title is compared exactly.
    for (const std::string& heading : std::vector<std::string>{"🚀 " + title, title + " 🚀", "👩🏻‍💻 " + title + " ✨"}) {
        Diagnostics d;
        const BookSource s = readSource("# " + heading + "\n\ntext\n\n# Two\n\nmore\n", options, d);
        ASSERT_EQ(s.sections.size(), 2u);
        EXPECT_EQ(s.sections[0].title, title) << heading;
        EXPECT_EQ(d.format().find("shows"), std::string::npos) << d.format();
    }
}

}  // namespace
}  // namespace quire::make
