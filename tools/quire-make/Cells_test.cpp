// Cell runs on long lines: the column a message names counts characters
// (a box-drawing character is one, however many bytes it takes) from the
// line's start, for a bad run at any place of a line of many runs.
#include "tools/quire-make/Cells.h"

#include <gtest/gtest.h>

namespace quire::make {
namespace {

TEST(CellLine, MessagesNameTheColumnOfTheRunInALongLine) {
    const struct {
        std::string run;  // repeated before the bad token
        int runs;
        int column;       // of the bad token, 1-based
    } cases[] = {
        {"'-' ", 0, 1},
        {"'-' ", 1, 5},
        {"\xE2\x95\x90 ", 200, 401},         // ═ and a blank: two characters, four bytes
        {"1Fh:\xE2\x95\x90*2\t", 3000, 24001},  // eight characters
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < c.runs; ++i) text += c.run;
        text += "bad 'x' worse";
        Diagnostics d;
        d.fileName = "c.md";
        EXPECT_FALSE(readCellLine(text, {7, 1}, d));
        const std::string out = d.format();
        EXPECT_NE(out.find("c.md:7:" + std::to_string(c.column) + ": error: \"bad\" is not a cell run"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("c.md:7:" + std::to_string(c.column + 8) + ": error: \"worse\" is not a cell run"),
                  std::string::npos)
            << out;
    }
}

}  // namespace
}  // namespace quire::make
