// Tests of the session's command-line handling that comes before the
// terminal is taken.
#include "app/Session.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

// Each row lists the words given, the words that must be left in their order, and the mouse
// setting. The misspelt "--no-mous" has to stay in the list and leave the mouse on.
TEST(TerminalOptions, NoMouseIsTakenOutWhereverItStands) {
    struct Case {
        std::vector<std::string> args, left;
        bool mouse;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"7"}, {"7"}, true},
        {{"--no-mouse"}, {}, false},
        {{"7", "--no-mouse"}, {"7"}, false},
        {{"--no-mouse", "7"}, {"7"}, false},
        {{"--no-mouse", "5", "--no-mouse"}, {"5"}, false},
        {{"--no-mous"}, {"--no-mous"}, true},
        {{"5", "6"}, {"5", "6"}, true},
    };
    for (const Case& c : cases) {
        // A working copy, because the call removes words from the vector it is given. The
        // comparison with `left` must therefore come after the call.
        std::vector<std::string> args = c.args;
        EXPECT_EQ(takeTerminalOptions(args).mouse, c.mouse) << ::testing::PrintToString(c.args);
        EXPECT_EQ(args, c.left) << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace quire
