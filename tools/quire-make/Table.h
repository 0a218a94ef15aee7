// Tables drawn with the box-drawing characters of code page 437: columns
// sized to their content, each cell aligned as its column asks, and the
// cells wrapped when the table is wider than the width it may take.
#pragma once

#include <string>
#include <vector>

#include "tools/quire-make/Wrap.h"

namespace quire::make {

enum class Align { Left, Centre, Right };

struct TableRow {
    std::vector<Styled> cells;
    bool header = false;
    int line = 0;  // source line
};

struct TableLayout {
    std::string first, rest;  // prefixes of the first line and the others
    int width = 78;           // columns a line may take, prefix included
};

// The table's lines (bytes with toggles, and their source lines).
std::vector<WrappedLine> drawTable(const std::vector<TableRow>& rows, const std::vector<Align>& aligns,
                                   const TableLayout& layout);

}  // namespace quire::make
