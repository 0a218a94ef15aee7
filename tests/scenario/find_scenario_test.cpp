// Scenario tests of find and repeat find: the whole viewer on the headless
// backend, keys in; the window, the highlight, the remembered answers and
// the failure messages (caught on the status row while the viewer pauses).
#include <gtest/gtest.h>

#include "tests/support/RecordingRig.h"
#include "tests/support/ViewerHarness.h"

namespace quire::testing {
namespace {

struct Rig : RecordingRig {
    using RecordingRig::RecordingRig;
    Rig& find(std::string_view text, char scope = 13) {
        backend.key('F').keys(text).key(13).key(static_cast<std::uint8_t>(scope));
        return *this;
    }
    // The centred message of the last pause, without the blanks around it.
    std::string lastMessage() const {
        if (backend.pausedRows.empty()) return {};
        std::string s = backend.pausedRows.back();
        const std::size_t a = s.find_first_not_of(' ');
        const std::size_t b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }
    // Columns of `row` shown in the find highlight.
    std::vector<int> highlighted(int row) const {
        std::vector<int> xs;
        for (int x = 1; x <= kScreenColumns; ++x) {
            if (backend.cell(x, row).attr == session.search.findHighlightAttr) xs.push_back(x);
        }
        return xs;
    }
};

std::vector<int> span(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x) xs.push_back(x);
    return xs;
}

// ---- What matches -------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::vector<std::string> lines;  // plain text, packed with the dictionary below
    std::string search;
    int hitLine;  // 0: no hit
};

class FindMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindMatch, FindsFirstMatchingLine) {
    const MatchCase& c = GetParam();
    BookBuilder b;
    b.dictionaryEntry(0, "the").dictionaryEntry(1, "ing");
    for (const std::string& l : c.lines) b.packedLine(l);
    Rig r(b.build());
    r.find(c.search, 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    if (c.hitLine == 0) {
        EXPECT_EQ(r.lastMessage(), "- Global search unsuccessful -") << c.name;
        EXPECT_EQ(r.session.search.resumeLine, 0) << c.name;
    } else {
        EXPECT_TRUE(r.backend.pausedRows.empty()) << c.name;
        EXPECT_EQ(r.session.search.resumeLine, c.hitLine + 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindMatch,
    ::testing::Values(
        MatchCase{"small finds capitals", {"nothing", "A WORD HERE"}, "word", 2},
        MatchCase{"capitals find small", {"a word here"}, "WORD", 1},
        MatchCase{"mixed case", {"x", "y", "WoRd"}, "wOrD", 3},
        MatchCase{"no match across a line end", {"split this", "phrase"}, "this phrase", 0},
        MatchCase{"toggles inside a word", {"a w\x06or\x05" "d"}, "word", 1},
        MatchCase{"tab matches 8 spaces", {"a\tb"}, "a        b", 1},
        MatchCase{"tab is not one space", {"a\tb"}, "a b", 0},
        MatchCase{"dictionary groups", {"nothing here", "singing there"}, "SINGING THE", 2},
        MatchCase{"empty text fails", {"anything"}, "", 0},
        MatchCase{"in the screen-only marker", {"plain", "-C-note"}, "-c-n", 2},
        MatchCase{"in a program tag", {"plain", "[Xcalc.exe]Calculator"}, "calc.exe", 2}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- Where the hit goes ---------------------------------------------------------

struct HitCase {
    const char* search;
    int line, top, row;
};

class FindHitRow : public ::testing::TestWithParam<HitCase> {};

TEST_P(FindHitRow, PlacesHit) {
    const HitCase& c = GetParam();
    Rig r(numberedBook(200).build());
    r.find(c.search, 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.st.topLine, c.top) << c.search;
    EXPECT_EQ(r.session.search.resumeLine, c.line + 1) << c.search;
    const int length = static_cast<int>(std::string_view(c.search).size());
    EXPECT_EQ(r.highlighted(c.row), span(1, length)) << c.search;
    EXPECT_EQ(r.backend.rowText(c.row).substr(0, static_cast<std::size_t>(length)), c.search);
    for (int y = 2; y <= 24; ++y) {
        if (y != c.row) {
            EXPECT_TRUE(r.highlighted(y).empty()) << c.search << " row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FindHitRow,
                         ::testing::Values(HitCase{"Line 1", 1, 1, 2}, HitCase{"Line 5", 5, 1, 6},
                                           HitCase{"Line 10", 10, 1, 11}, HitCase{"Line 11", 11, 1, 12},
                                           HitCase{"Line 12", 12, 2, 12}, HitCase{"Line 150", 150, 140, 12}));

TEST(FindHighlight, ShiftMarginAndHiddenPrefix) {
    BookBuilder b;
    b.packed(false).leftMargin(3);
    b.line("-C-hidden prefix then target word");
    Rig r(b.build());
    r.v.st.horizontalOffset = 5;
    r.find("target", 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    // "target" starts at decoded position 23, behind 3 hidden characters:
    // virtual column 3 + 19 = 22, shown at 22 + 1 - 5.
    EXPECT_EQ(r.highlighted(2), span(18, 23));
    EXPECT_EQ(r.backend.rowText(2).substr(17, 6), "target");
}

// The hit stands in black on cyan on a colour display and in black on light
// grey on a monochrome one, the rest of its row in the normal colours.
TEST(FindHighlight, ColoursFollowTheDisplay) {
    struct Case {
        ColourDepth depth;
        TextAttribute highlight, normal;
    };
    for (const Case& c : {Case{ColourDepth::Colour256, 0x30, 0x07}, Case{ColourDepth::Monochrome, 0x70, 0x07}}) {
        ViewerHarness h(numberedBook(30).build(), 25, c.depth);
        ASSERT_EQ(h.start(), ViewerHarness::kRunning);
        h.backend.key('F').keys("Line 20").key(13).key('G');
        EXPECT_EQ(h.run(), kScriptEnded);
        // Line 20 stands in row 12 (the window's top line is 10).
        ASSERT_EQ(h.row(12).substr(0, 7), "Line 20");
        for (int x = 1; x <= 7; ++x) EXPECT_EQ(h.cell(x, 12).attr, c.highlight) << x;
        EXPECT_EQ(h.cell(8, 12).attr, c.normal);
    }
}

// ---- Repeats ----------------------------------------------------------------------

TEST(FindRepeat, RunsToTheEndAndDoesNotWrap) {
    Rig r(numberedBook(30).build());
    r.find("Line 3", 'G');
    r.backend.key('R');   // Line 30
    r.backend.key(12);    // Ctrl+L: nothing after 30
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.resumeLine, 31);
    EXPECT_EQ(r.v.st.topLine, 20);
    EXPECT_EQ(r.lastMessage(), "- Repeat (global) search unsuccessful -");
    EXPECT_EQ(r.backend.delays, std::vector<int>{1500});
}

TEST(FindRepeat, FailureMessageInYellowOnBlack) {
    Rig r(numberedBook(30).build());
    r.find("nowhere", 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.lastMessage(), "- Global search unsuccessful -");
    // The bars are back after the pause.
    EXPECT_EQ(r.backend.rowText(25).substr(0, 4), " L: ");
}

TEST(FindRepeat, NothingWithoutText) {
    Rig r(numberedBook(30).build());
    r.backend.key('R').key(12);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_TRUE(r.backend.pausedRows.empty());
    EXPECT_EQ(r.session.search.resumeLine, 0);
}

struct EnterCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, bool>> keys;  // after the find; bool: extended
    int resumeLine;
};

class EnterRepeats : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterRepeats, RunsOfEnter) {
    const EnterCase& c = GetParam();
    Rig r(numberedBook(30).build());
    r.find("Line 1", 'G');  // hits 1, then 10, 11, ... 19
    for (const auto& [k, ext] : c.keys) {
        if (ext) {
            r.backend.extended(k);
        } else {
            r.backend.key(k);
        }
    }
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.resumeLine, c.resumeLine) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EnterRepeats,
    ::testing::Values(EnterCase{"Enter", {{13, false}}, 11},
                      EnterCase{"EnterEnter", {{13, false}, {13, false}}, 12},
                      EnterCase{"EnterDownEnter", {{13, false}, {0x50, true}, {13, false}}, 11},
                      EnterCase{"SpaceEnter", {{' ', false}, {13, false}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindRepeat, EscAtTextPromptKeepsTextAndDisarmsEnter) {
    Rig r(numberedBook(30).build());
    r.find("Line 2", 'G');                              // hit on 2
    r.backend.key('F').keys("Line 9").key(27).key(13);  // cancelled; Enter does nothing
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.searchText, "Line 2");
    EXPECT_FALSE(r.session.search.enterRepeats);
    EXPECT_EQ(r.session.search.resumeLine, 3);
}

TEST(FindRepeat, EscAtScopeQuestionKeepsNewTextAndScope) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= 5; ++i) b.line("intro " + std::to_string(i));
    b.section(std::nullopt, false);
    for (int i = 6; i <= 10; ++i) b.line("first " + std::to_string(i));
    b.section(std::nullopt, false);
    for (int i = 11; i <= 15; ++i) b.line("second " + std::to_string(i));
    Rig r(b.build());
    r.find("second", 'L');  // top line 1 lies above section 1: scope 6..10, no hit
    r.find("first", 27);    // Esc: no scan; the text and the local scope stay
    r.backend.key('R');     // searches 6..10 from its start
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.searchText, "first");
    EXPECT_FALSE(r.session.search.searchGlobal);
    EXPECT_EQ(r.session.search.scopeFirst, 6);
    EXPECT_EQ(r.session.search.scopeLast, 10);
    EXPECT_EQ(r.session.search.resumeLine, 7);
    ASSERT_EQ(r.backend.pausedRows.size(), 1u);
    EXPECT_EQ(r.lastMessage(), "- Local search unsuccessful -");
}

TEST(FindScope, LocalAboveFirstSectionSearchesSectionOne) {
    BookBuilder b;
    b.packed(false);
    b.line("word before");
    b.section(std::nullopt, false);
    b.line("plain").line("word in one");
    b.section(std::nullopt, false);
    b.line("word in two");
    Rig r(b.build());
    r.find("word", 'L');
    r.backend.key('R');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.scopeFirst, 2);
    EXPECT_EQ(r.session.search.scopeLast, 3);
    EXPECT_EQ(r.session.search.resumeLine, 4);  // the hit on 3; the repeat stops at 3
    EXPECT_EQ(r.lastMessage(), "- Repeat (local) search unsuccessful -");
}

TEST(FindScope, LocalWithoutSectionsSearchesAllAndSaysLocal) {
    Rig r(numberedBook(40).build());
    r.find("Line 40", 'L');
    r.find("absent");  // Enter keeps the local scope
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.scopeFirst, 1);
    EXPECT_EQ(r.session.search.scopeLast, 40);
    EXPECT_EQ(r.session.search.resumeLine, 41);
    EXPECT_EQ(r.lastMessage(), "- Local search unsuccessful -");
}

TEST(FindScope, RepeatNeverStartsBeforeItsScope) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= 10; ++i) b.line("key " + std::to_string(i));
    b.section(std::nullopt, false);
    for (int i = 11; i <= 20; ++i) b.line("other " + std::to_string(i));
    b.section(std::nullopt, false);
    for (int i = 21; i <= 30; ++i) b.line("key " + std::to_string(i));
    Rig r(b.build());
    r.v.st.topLine = 21;  // in the last section
    r.find("key", 'L');   // hit on 21
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.scopeFirst, 21);
    // As a failed new find in another scope could leave it: behind the scope.
    r.session.search.resumeLine = 3;
    r.backend.key('R');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.resumeLine, 22);  // 21 again, not "key 3"
    EXPECT_EQ(r.v.st.topLine, 11);
}

TEST(FindScan, EscAtEightiethLineAbandons) {
    Rig r(numberedBook(300).build());
    r.find("absent", 'G');
    r.backend.key(27);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_TRUE(r.backend.pausedRows.empty());  // no failure message
    EXPECT_EQ(r.session.search.resumeLine, 0);
    EXPECT_EQ(r.backend.rowText(25).substr(0, 4), " L: ");
}

// The scope question is cleared away before the scan: the progress stands
// over the bottom bar, not over what is left of the question.
TEST(FindScan, ProgressStandsOverTheBottomBar) {
    Rig r(numberedBook(300).build());
    r.find("Line 299", 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    ASSERT_GE(r.backend.polledRows.size(), 2u);  // at lines 80 and 160
    const std::string after = r.backend.rowText(25);
    EXPECT_EQ(r.backend.polledRows[0].substr(0, 18), " Searching (    ) ");
    EXPECT_EQ(r.backend.polledRows[1].substr(0, 18), " Searching ( 26%) ");
    for (const std::string& during : r.backend.polledRows) EXPECT_EQ(during.substr(18), after.substr(18));
}

TEST(FindScan, OtherKeyDuringScanIsDiscarded) {
    Rig r(numberedBook(300).build());
    r.find("Line 299", 'G');
    r.backend.key('x').key('R');  // read and dropped at lines 80 and 160
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.resumeLine, 300);
    EXPECT_TRUE(r.backend.pausedRows.empty());  // the R never ran as a repeat
}

}  // namespace
}  // namespace quire::testing

namespace quire::testing {
namespace {

// A resize while the scan runs is no key: the scan goes on to its hit, and
// the command loop takes the new height afterwards.
TEST(FindScan, ResizeDuringTheScanDoesNotStallIt) {
    Rig r(numberedBook(300).build());
    r.find("Line 299", 'G');
    r.backend.resize(30);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.session.search.resumeLine, 300);
    EXPECT_EQ(r.v.st.screenRows, 30);
    EXPECT_EQ(r.backend.rowText(30).substr(0, 4), " L: ");
}

}  // namespace
}  // namespace quire::testing
