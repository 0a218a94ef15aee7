// From the book lines a reader gave to a book image: each line in its
// stored form (packed, literal or cell runs), the dictionary, the record's
// settings and tables, with every limit of the book image checked and
// blamed on the source line that breaks it. A text too large for the book
// is refused as soon as that is certain: before the dictionary is chosen
// when even the best packing could not make it fit. Book lines are 1-based
// in messages.
#pragma once

#include <string>
#include <vector>

#include "book/BookImage.h"
#include "tools/quire-make/Packer.h"
#include "tools/quire-make/BookSource.h"

namespace quire::make {

struct BuildStats {
    std::size_t rawBytes = 0;     // the text area the lines would take unpacked
    std::size_t packedBytes = 0;  // the text area they take
    int lines = 0;                // book lines (lineCount)
    int menuLines = 0;
    int sections = 0;
    int sectionTitles = 0;
    int literalLines = 0;
};

struct BuiltBook {
    bool ok = false;
    bool tooLarge = false;  // refused only because the text does not fit one image
    BookImage image;
    Dictionary dictionary;
    BuildStats stats;
    // What lineText (with the toggles kept) must give for each line:
    // lines 1..lineCount, then the menu lines.
    std::vector<std::string> expected;
};

struct AssembleOptions {
    int swapTrials = 400;
    // The dictionary by counting alone, without the optimal packing pass
    // (ChooseOptions::quick): for the fuzz targets, where speed matters
    // more than size.
    bool quickDictionary = false;
};

BuiltBook assembleBook(const BookSource& source, Diagnostics& diagnostics, const AssembleOptions& options = {});

// The DisplayLine (toggles kept) that a parsed line stands for.
std::string expectedDisplayLine(const BookLine& line);


}  // namespace quire::make
