// The terminal's size where it reports none: LINES and COLUMNS, then the
// terminfo entry, each number on its own.
#include "platform/TerminalOutput.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(TerminalSize, AReportedSizeStandsAndNoneFallsBack) {
    struct Case {
        TerminalSize reported;
        const char* lines;
        const char* columns;
        TerminalSize expected;
    };
    const TerminalSize terminfo{24, 80};
    const Case cases[] = {
        {{50, 132}, "30", "100", {50, 132}},   // a size reported is the size
        {{0, 0}, "30", "100", {30, 100}},
        {{0, 0}, nullptr, nullptr, {24, 80}},
        {{0, 0}, "30", nullptr, {30, 80}},
        {{0, 0}, "", "90", {24, 90}},
        {{0, 0}, "3x", "-5", {24, 80}},       // not a number
        {{0, 0}, "0", "999999999999", {24, 80}},
        {{0, 132}, nullptr, nullptr, {24, 80}},  // half a size is none
        {{50, 0}, "30", "100", {30, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTerminalSize(c.reported, c.lines, c.columns, terminfo), c.expected)
            << c.reported.rows << "x" << c.reported.columns << " " << (c.lines ? c.lines : "-") << " "
            << (c.columns ? c.columns : "-");
    }
    EXPECT_EQ(chooseTerminalSize({0, 0}, nullptr, nullptr, {0, 0}), (TerminalSize{0, 0}));
}

}  // namespace
}  // namespace quire
