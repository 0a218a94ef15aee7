// Wrapping: a word longer than the width is broken at the width, so that
// no line passes it (a long address in a paragraph or a list of link
// targets); with long words kept whole, such a word stands alone on its line.
#include <gtest/gtest.h>

#include "tools/quire-make/Wrap.h"

namespace quire::make {
namespace {

TEST(Wrap, AWordLongerThanTheWidthIsBrokenAtIt) {
    Styled s;
    s.add("see " + std::string(100, 'u') + " now", 0);
    WrapLayout layout;
    layout.first = "[1] ";
    layout.rest = "    ";
    layout.width = 40;
    std::vector<std::string> lines;
    for (const WrappedLine& l : wrap(s, layout)) lines.push_back(l.bytes);
    EXPECT_EQ(lines, (std::vector<std::string>{"[1] see", "    " + std::string(36, 'u'), "    " + std::string(36, 'u'),
                                               "    " + std::string(28, 'u') + " now"}));
    layout.breakLongWords = false;
    WrapStats stats;
    lines.clear();
    for (const WrappedLine& l : wrap(s, layout, &stats)) lines.push_back(l.bytes);
    EXPECT_EQ(lines, (std::vector<std::string>{"[1] see", "    " + std::string(100, 'u'), "    now"}));
    EXPECT_EQ(stats.brokenWords, 0);
}

}  // namespace
}  // namespace quire::make
