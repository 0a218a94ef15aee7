/* Chooses the reader and prepares the text for it. */
#include "tools/quire-make/Reader.h"

#include <algorithm>
#include <cctype>

#include "book/BookImage.h"
#include "pc/CodePage437.h"
#include "pc/Utf8.h"
#include "tools/quire-make/Charset.h"

namespace quire::make {

// Picks a reader for a source and hands it text in one encoding. An explicit format wins;
// otherwise the name's extension decides, compared in lower case, so "NOTES.MD" is Markdown.
// readSource tests the encoding before either reader runs and replaces text that fails the test by
// its conversion, so a reader has no second encoding to handle. titleFromName works apart from
// that path, on the name alone.
SourceFormat formatOf(const ReadOptions& options) {
    if (options.format != SourceFormat::Automatic) return options.format;
    if (options.name == "-") return SourceFormat::Markdown;
    const std::size_t slash = options.name.rfind('/');
    const std::string base = slash == std::string::npos ? options.name : options.name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension, so a file called ".md"
    // is plain text.
    if (dot == std::string::npos || dot == 0) return SourceFormat::PlainText;
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* markdown[] = {"md", "markdown", "mdown", "mkd", "mkdn", "mdwn", "mdtxt", "mdtext"};
    return std::find(std::begin(markdown), std::end(markdown), ext) != std::end(markdown) ? SourceFormat::Markdown
                                                                                         : SourceFormat::PlainText;
}

std::string titleFromName(const std::string& name) {
    // Standard input is named so only when nothing else names the book.
    if (name.empty() || name == "-") return "stdin";
    const std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // Without its extension ("README.md" is "README"), unless that is all.
    const std::size_t dot = base.rfind('.');
    // The last dot counts: "notes.tar.gz" becomes "notes.tar", while ".profile" stays whole.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    std::string out;
    for (char c : base) {
        // Bytes outside printable ASCII are dropped, not replaced: a UTF-8 "Café.md" gives "Caf".
        // A name without printable ASCII gives an empty title.
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) out.push_back(c);
    }
    if (out.size() > static_cast<std::size_t>(kShortTitleCapacity)) out.resize(kShortTitleCapacity);
    return out;
}

BookSource readSource(std::string_view text, const ReadOptions& options, Diagnostics& diagnostics) {
    std::string converted;
    if (!isValidUtf8(text)) {
        // Where the first bad byte stands, for the warning.
        int line = 1, column = 1;
        // Columns count decoded characters, not bytes, so a two-byte "é" moves the column by one.
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Char c = decodeUtf8(text, i);
            if (c.status != Utf8Status::Valid && static_cast<unsigned char>(text[i]) >= 0x80) break;
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
            i += utf8Step(c);
        }
        diagnostics.warning({line, column}, "the text is not valid UTF-8 (the first bad byte here); it is read as "
                                            "code page 437");
        converted = sourceTextToUtf8(text);
        // The view now points into converted, which is declared outside this block because it must
        // outlive the reader call below.
        text = converted;
    }
    return formatOf(options) == SourceFormat::Markdown ? readMarkdown(text, options, diagnostics)
                                                       : readPlainText(text, options, diagnostics);
}

}  // namespace quire::make
