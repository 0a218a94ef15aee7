// From the source's UTF-8 to the book's code page 437. A character with a
// glyph in the code page becomes its code; a check mark, an arrow or a star
// its look-alike (LookAlike.h); an emoji or an invisible character (a
// variation selector, a joiner, the soft hyphen) is left out; an accent
// written apart is composed with its letter (e and U+0301 as é); a run of
// other text goes through ICU's transliteration, Any-Latin then Latin-ASCII
// (Москва to Moskva, Αθήνα to Athena, curly quotes to straight ones), and
// what that leaves outside the code page through iconv (glibc's
// CP437//TRANSLIT: the euro sign to "EUR"). Only a character without any
// of these becomes the replacement text. No character is an error: what was
// changed is told once, in a summary.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tools/quire-make/Diagnostics.h"

namespace quire::make {

class Charset {
public:
    // `hiddenChar` is the book's hidden character; `replacement` (UTF-8) is
    // what stands for a character without a transliteration.
    Charset(std::uint8_t hiddenChar, std::string_view replacement);
    ~Charset();
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;

    // The code page 437 form of UTF-8 text for a text line. Codes the
    // viewer reads as control bytes there (the emphasis toggles, CR) and the
    // hidden character cannot stand for their glyphs, so those glyphs are
    // transliterated like characters outside the code page. A tab and a
    // form feed stay (the callers expand or act on them); other control
    // characters are left out. `pos` is where the text starts, for the summary.
    // `counted` false leaves the text out of the summary (a second reading of
    // text already converted once, such as a section title).
    std::string text(std::string_view utf8, SourcePos pos, bool counted = true);
    // The code of one character for a cell run, where every code may stand:
    // its own or that of its one-glyph look-alike; none for any other.
    static std::optional<std::uint8_t> cellCode(char32_t ch);

    // The summary warnings: one for the transliterated characters, one for
    // those replaced, one for the emoji, lone accents and invisible
    // characters left out, one for control characters left out.
    void report(Diagnostics& diagnostics) const;

    std::size_t transliterated() const { return transliteratedCount_; }
    std::size_t replaced() const { return replacedCount_; }
    // Whether ICU's transliterator was made (text in the code page never
    // makes it).
    bool transliteratorMade() const { return transliterator_ != nullptr; }

private:
    struct Seen {
        std::size_t count = 0;
        SourcePos first;
    };
    std::uint8_t hidden_;
    std::string replacement_;  // code page 437
    void* iconv_;              // iconv_t
    void* locale_ = nullptr;   // locale_t: C.UTF-8, for the transliteration tables
    // icu::Transliterator, made when the first character that needs it comes.
    std::unique_ptr<void, void (*)(void*)> transliterator_;
    bool transliteratorTried_ = false;
    // Each character outside the code page as it would stand alone: its
    // text, or none when nothing stands for it (for the summary).
    std::unordered_map<char32_t, std::optional<std::string>> cache_;
    std::unordered_map<char32_t, std::optional<std::string>> iconvCache_;
    std::map<char32_t, Seen> transliteratedChars_, replacedChars_, leftOutChars_;
    std::size_t transliteratedCount_ = 0, replacedCount_ = 0, leftOutCount_ = 0, controlCount_ = 0;
    SourcePos firstTransliterated_, firstReplaced_, firstLeftOut_, firstControl_;

    bool allowedInText(std::uint8_t code) const;
    // A code that may stand for its glyph in a text line (not a toggle, the
    // line end, the hidden character, nor a code the callers take for a blank).
    bool glyphAllowed(std::uint8_t code) const;
    std::optional<std::string> lookAlikeText(char32_t ch) const;
    std::optional<std::string> iconvText(char32_t ch);
    // ICU's Any-Latin; Latin-ASCII of UTF-8 text; none without ICU's data.
    std::optional<std::string> icuText(std::string_view utf8);
    // Appends the code page 437 form of a transliteration's UTF-8 result;
    // `replacement` stands for what nothing else can (nullptr: stop there).
    // False when a character needed the replacement.
    bool appendResult(std::string_view utf8, std::string& out, const std::string* replacement);
    // How `ch` stands alone (cached): its text, or none.
    const std::optional<std::string>& single(char32_t ch);
    void count(char32_t ch, SourcePos pos);
    // Appends the code page 437 form of `utf8`; `composed` is set for an
    // accent already composed with its letter.
    void append(std::string_view utf8, SourcePos pos, bool counted, bool composed, std::string& out);
};

}  // namespace quire::make
