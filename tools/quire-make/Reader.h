// Reading a source: which reader a file gets (Markdown or plain text), the
// settings both share, and the checks that come before either reads a word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/quire-make/BookSource.h"

namespace quire::make {

enum class SourceFormat { Automatic, Markdown, PlainText };

struct ReadOptions {
    SourceFormat format = SourceFormat::Automatic;
    // The source's name: chooses the reader (.md and its kin are Markdown;
    // .txt, a name without an extension and any other are plain text; "-",
    // standard input, is Markdown) and names a book that has no title.
    std::string name;
    // What stands for a character without a transliteration (UTF-8); wins
    // over the front matter's. Default "?".
    std::optional<std::string> replacement;
    // How many sections, and titled sections, the reader gives at most; a
    // text read for several volumes has no such bound (each volume keeps
    // within a book's own).
    int sectionLimit = kMaxSections;
    int sectionTitleLimit = kMaxSectionTitles;
    // Markdown: how many heading levels the sections go deeper than the
    // source's lines alone ask for (the reader's second look, when the book
    // it made still has one section of more than 40% of its lines).
    int deeperSections = 0;
};

SourceFormat formatOf(const ReadOptions& options);

// Reads the source text. A text that is not UTF-8 is read as code page 437,
// with a warning.
BookSource readSource(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics);

// The Markdown reader (Markdown.cpp) and the plain-text reader (PlainText.cpp).
BookSource readMarkdown(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics);
BookSource readPlainText(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics);

// The short title a book without one gets: the source's file name without
// its extension; "stdin" for standard input.
std::string titleFromName(const std::string& name);

}  // namespace quire::make
