// The nearest code page 437 look-alike of characters the code page lacks
// and no transliteration knows: check marks and crosses, arrows, stars,
// triangles, the heavy and rounded box-drawing lines, and the few emoji
// that stand for a sign or a word (a thumbs-up as "+1", "🆗" as "OK");
// and GitHub's emoji shortcodes (:heavy_check_mark:, :x:, :star:) as the
// characters they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quire::make {

// What stands for a character: its code page 437 glyph (bytes) and, for
// where the glyph's code cannot stand in a text line, a plain ASCII form.
struct LookAlikeGlyph {
    std::string_view glyph;
    std::optional<std::string_view> plain;
};
// The look-alike of `ch`, or none.
std::optional<LookAlikeGlyph> lookAlike(char32_t ch);

// Whether `ch` is left out of a book whatever else knows it: an emoji shown
// as a picture by default, a part of an emoji sequence (a skin tone, a
// regional indicator, the keycap), or a character invisible by nature (a
// variation selector, a joiner, the soft hyphen, a bidirectional mark).
bool vanishes(char32_t ch);
// Whether `ch` is a pictograph (the emoji shown as text by default among
// them: ©, ™, ☃), left out when nothing transliterates it.
bool isPictograph(char32_t ch);

// Whether `ch` is a combining mark (an accent written after its letter).
bool isMark(char32_t ch);

// The text (UTF-8) with the common shortcodes replaced by their characters;
// unknown ones stay as written.
std::string resolveShortcodes(std::string_view utf8);

}  // namespace quire::make
