// Scenario tests of the keys taken over from the common pager where the
// design leaves them free: J and K move a line, G goes to a line number or a
// percentage (the marked block following), "/" finds and N finds again as F
// and R do; the design's own keys keep their meaning.
#include <gtest/gtest.h>

#include "pc/Keys.h"

#include "tests/support/RecordingRig.h"
#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

struct GoCase {
    const char* answer;
    int topLine;        // afterwards, from line 50
    bool message;       // the answer was refused with a message
};

TEST(PagerKeys, GoToLine) {
    const GoCase cases[] = {
        {"120", 120, false}, {" 7 ", 7, false},  {"50%", 100, false}, {"100%", 200, false}, {"0%", 1, false},
        {"0", 1, false},     {"200", 200, false}, {"999", 200, false}, {"99999999999999", 200, false},
        {"abc", 50, true},   {"12x", 50, true},   {"-5", 50, true},    {"%", 50, true},      {"", 50, false},
    };
    {
        ViewerHarness asking(numberedBook(200).build());
        ASSERT_EQ(asking.start(), ViewerHarness::kRunning);
        asking.backend.key('g');
        EXPECT_EQ(asking.run(), kScriptEnded);  // waits at the question
        EXPECT_EQ(asking.row(25).substr(0, 13), " Go to line: ");
    }
    for (const GoCase& c : cases) {
        ViewerHarness h(numberedBook(200).build());
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.v.st.topLine = 50;
        h.backend.key('g').keys(c.answer).key(kEnter);
        EXPECT_EQ(h.run(), kScriptEnded);
        EXPECT_EQ(h.v.st.topLine, c.topLine) << c.answer;
        const bool refused = h.row(25).find("Give a line number or a percentage such as 50%.  Press any key.") != std::string::npos;
        EXPECT_EQ(refused, c.message) << c.answer << " | " << h.row(25);
        if (c.topLine != 50) {
            EXPECT_EQ(h.row(2).rfind("Line " + std::to_string(c.topLine) + " ", 0), 0u) << c.answer;
        }
    }
}

TEST(PagerKeys, GoToLineEscChangesNothingAndTheMarkFollows) {
    ViewerHarness h(numberedBook(200).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('G').keys("120").key(kEsc);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    h.backend.key('B').key('G').keys("120").key(kEnter);
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 120);
    EXPECT_TRUE(h.v.st.markOn);
    EXPECT_EQ(h.v.st.markFirst, h.v.st.markAnchor);
    EXPECT_EQ(h.v.st.markLast, 142);  // the window's last line: 120 + 25 - 3
}

TEST(PagerKeys, JAndKMoveALineSpaceAndBKeepTheirMeaning) {
    ViewerHarness h(numberedBook(200).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('j').key('J').key(' ').key('k');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 3);
    h.backend.key('K').key('K').key('K');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    h.backend.key('b');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_TRUE(h.v.st.markOn);
}

// "/" then N lands where F then R does.
TEST(PagerKeys, SlashFindsAndNFindsAgain) {
    struct Run {
        int afterFind, afterRepeat, resume;
    };
    auto run = [](std::uint8_t find, std::uint8_t again) {
        RecordingRig r(numberedBook(200).build());
        r.backend.key(find).keys("Line 15").key(kEnter).key('G');
        EXPECT_EQ(r.run(), kScriptEnded);
        const int afterFind = r.v.st.topLine;
        r.backend.key(again);
        EXPECT_EQ(r.run(), kScriptEnded);
        return Run{afterFind, r.v.st.topLine, r.session.search.resumeLine};
    };
    const Run pager = run('/', 'n');
    const Run design = run('F', 'R');
    EXPECT_EQ(pager.afterFind, design.afterFind);
    EXPECT_EQ(pager.afterRepeat, design.afterRepeat);
    EXPECT_EQ(pager.resume, design.resume);
    EXPECT_NE(design.afterFind, 1);
    EXPECT_GT(design.afterRepeat, design.afterFind);
}

TEST(PagerKeys, NDoesNothingBeforeAFind) {
    ViewerHarness h(numberedBook(200).build());
    ASSERT_EQ(h.start(), ViewerHarness::kRunning);
    h.backend.key('N');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.st.topLine, 1);
    EXPECT_EQ(h.row(25).substr(0, 4), " L: ");
}

}  // namespace
}  // namespace quire::testing
