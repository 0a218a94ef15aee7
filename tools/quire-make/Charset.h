// From the source's UTF-8 to the book's code page 437. A character with a
// glyph in the code page becomes its code; any other is transliterated
// through iconv (glibc's CP437//TRANSLIT: curly quotes to straight ones, a
// dash to "--", the ellipsis to "...", the euro sign to "EUR"), and only a
// character without any transliteration becomes the replacement text. No
// character is an error: what was changed is told once, in a summary.
#pragma once

#include <cstdint>
#include <map>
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
    // The code of one character for a cell run, where every code may stand;
    // none when the character is not in the code page.
    static std::optional<std::uint8_t> cellCode(char32_t ch);

    // The summary warnings: one for the transliterated characters, one for
    // those replaced, one for control characters left out.
    void report(Diagnostics& diagnostics) const;

    std::size_t transliterated() const { return transliteratedCount_; }
    std::size_t replaced() const { return replacedCount_; }

private:
    struct Seen {
        std::size_t count = 0;
        SourcePos first;
    };
    std::uint8_t hidden_;
    std::string replacement_;  // code page 437
    void* iconv_;              // iconv_t
    void* locale_ = nullptr;   // locale_t: C.UTF-8, for the transliteration tables
    std::unordered_map<char32_t, std::optional<std::string>> cache_;
    std::map<char32_t, Seen> transliteratedChars_, replacedChars_;
    std::size_t transliteratedCount_ = 0, replacedCount_ = 0, controlCount_ = 0;
    SourcePos firstTransliterated_, firstReplaced_, firstControl_;

    bool allowedInText(std::uint8_t code) const;
    std::optional<std::string> transliterate(char32_t ch);
    std::string replacementFor(std::string_view utf8);
};

}  // namespace quire::make
