// Helpers for the quire-make tests: building a book from source text and
// checking it against the viewer's own decoder and validator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "book/LineDecoder.h"
#include "book/Validator.h"
#include "tools/quire-make/Assemble.h"
#include "tools/quire-make/Reader.h"

namespace quire::make::test {

struct Built {
    Diagnostics diagnostics;
    BookSource source;
    BuiltBook book;
};

// Reads `text` as Markdown unless the options say otherwise.
inline Built buildText(std::string_view text, ReadOptions options = {}, int swapTrials = 60) {
    Built b;
    if (options.name.empty()) options.name = "book.md";
    b.diagnostics.fileName = options.name;
    b.source = readSource(text, options, b.diagnostics);
    if (!b.diagnostics.hasErrors()) {
        AssembleOptions assemble;
        assemble.swapTrials = swapTrials;
        b.book = assembleBook(b.source, b.diagnostics, assemble);
    }
    return b;
}

// The byte texts of the parsed book lines.
inline std::vector<std::string> lineBytes(const BookSource& source) {
    std::vector<std::string> out;
    for (const BookLine& l : source.lines) out.push_back(l.bytes);
    return out;
}

// Whether the text window draws line n as a cell line: it looks at the byte
// after a literal marker, where the decoder looks at the first byte.
inline bool textWindowSeesCells(const BookImage& image, int n) {
    std::size_t p = image.lineIndex(n);
    if (image.packedFlag() != 0 && image.textByte(p) == kLiteralMarker) ++p;
    const std::uint8_t kind = image.textByte(p);
    return kind == kCellLineWithAttributes || kind == kCellLineWithoutAttributes;
}

// Every line of the image decodes (toggles kept) to the line the tool meant,
// the text window takes each line for the same kind as the decoder, and the
// validator accepts the image.
inline void expectRoundTrip(const BuiltBook& book) {
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(validateBook(book.image), "");
    const int stored = book.image.lineCount() + (book.image.menuScreenFlag() ? book.image.menuScreenLines() : 0);
    ASSERT_EQ(static_cast<std::size_t>(stored), book.expected.size());
    DecoderState state;
    for (int n = 1; n <= stored; ++n) {
        ASSERT_EQ(lineTextAt(book.image, state, n, true), book.expected[static_cast<std::size_t>(n - 1)])
            << "line " << n;
        ASSERT_EQ(textWindowSeesCells(book.image, n), state.lastLineIsCell) << "line " << n;
    }
}

}  // namespace quire::make::test
