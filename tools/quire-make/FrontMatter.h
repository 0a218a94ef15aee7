// The front matter: settings between a "---" line at the very top and the
// next "---" (or "...") line, one "name: value" to a line. Only a block
// made of such lines (and comments, blank lines and the indented lines a
// YAML list or block value continues with) counts as front matter, so a
// text that merely opens with a rule is read as text. Unknown names are
// warnings; a known name with a value it cannot take is an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/quire-make/BookSource.h"
#include "tools/quire-make/Charset.h"

namespace quire::make {

struct FrontMatter {
    std::size_t bodyOffset = 0;  // bytes of the text before the body
    int bodyLine = 1;            // the body's first source line
    // The texts, still UTF-8, with where their values start.
    std::optional<std::pair<std::string, SourcePos>> shortTitle;
    std::vector<std::pair<std::string, SourcePos>> titles, infos;
};

// Reads the front matter, if the text opens with one, into `settings`
// (everything but the texts, which need the book's character set).
FrontMatter readFrontMatter(std::string_view text, BookSettings& settings, Diagnostics& diagnostics);

// The short title, title lines and information lines in code page 437,
// each shortened at a word with "..." (and a warning) when it is too long.
void applyFrontMatterTexts(const FrontMatter& front, BookSettings& settings, Charset& charset,
                           Diagnostics& diagnostics);

// Whether `key` names a setting ("text-color" and "text_colour" name
// "text-colour").
bool isSettingName(std::string_view key);

// `text` cut at a word to at most `capacity` characters, "..." marking the
// cut; the text itself when it fits.
std::string shortenAtWord(std::string_view text, std::size_t capacity);

}  // namespace quire::make
