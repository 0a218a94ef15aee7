// End-to-end tests of the navigation windows: the built quire with its
// built-in sample book in an 80x25 pseudo-terminal opens on its section menu;
// from there a section is opened, the information screen and the shipped
// HELP.DOC are shown and closed, and Esc asks before it lets the reader go.
#include <gtest/gtest.h>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

constexpr const char* kMenuHint = "Select with arrow keys";

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        t.captureStderr(true);
        std::string error;
        ASSERT_TRUE(t.start(QUIRE_EXE, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return onMenu(); })) << t.screenText() << t.stderrText();
        t.pump(100);
    }

    bool onMenu() const { return t.rowText(25).find(kMenuHint) != std::string::npos; }
    bool onText() const { return t.rowText(25).rfind(" L: ", 0) == 0; }
    bool shows(int row, const std::string& text) const { return t.rowText(row).find(text) != std::string::npos; }
    bool press(std::string_view key, const std::function<bool()>& changed) {
        t.send(key);
        const bool ok = t.pumpUntil(changed);
        t.pump(100);
        return ok;
    }
    void openFirstSection() {
        ASSERT_TRUE(press(keys::kEnter, [&] { return onText(); })) << t.screenText();
    }

    PtyTerminal t;
};

TEST_F(Navigation, OpensOnTheMenuWithTheBookTitleAndSections) {
    EXPECT_TRUE(shows(2, "quire")) << t.screenText();
    EXPECT_NE(t.screenText().find("What quire is"), std::string::npos);
    EXPECT_NE(t.screenText().find("Moving through a book"), std::string::npos);
    EXPECT_TRUE(t.altScreen());
}

TEST_F(Navigation, DownAndEnterOpenTheSecondSection) {
    ASSERT_TRUE(press(keys::kDown, [] { return true; }));
    ASSERT_TRUE(press(keys::kEnter, [&] { return onText(); })) << t.screenText();
    // The first section is the text before the first heading.
    EXPECT_TRUE(shows(1, "What quire is")) << t.rowText(1);
}

TEST_F(Navigation, InformationScreenShowsAndGivesBackTheScreen) {
    openFirstSection();
    const std::string before = t.screenText();
    ASSERT_TRUE(press("i", [&] { return t.screenText().find("bound to the program itself") != std::string::npos; }))
        << t.screenText();
    ASSERT_TRUE(press(" ", [&] { return t.screenText() == before; })) << t.screenText();
}

TEST_F(Navigation, HAndF1ShowTheShippedHelp) {
    openFirstSection();
    const std::string before = t.screenText();
    for (std::string_view key : {std::string_view("h"), keys::kF1}) {
        ASSERT_TRUE(press(key, [&] { return shows(1, " Help "); })) << t.screenText();
        EXPECT_TRUE(shows(3, "Down, Space, J:")) << t.screenText();
        EXPECT_TRUE(shows(25, " Press any key ")) << t.rowText(25);
        ASSERT_TRUE(press("x", [&] { return t.screenText() == before; })) << t.screenText();
    }
}

TEST_F(Navigation, EscOnTheMenuAsksAndNoReturnsToIt) {
    const std::string menu = t.screenText();
    ASSERT_TRUE(press(keys::kEsc, [&] { return t.screenText().find("Quit ? (Y/N)") != std::string::npos; }))
        << t.screenText();
    ASSERT_TRUE(press("n", [&] { return t.screenText() == menu; })) << t.screenText();
    t.send("q");
    const std::optional<int> code = t.waitExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

TEST_F(Navigation, MenuKeyFromTheTextAndCancel) {
    openFirstSection();
    const std::string text = t.screenText();
    ASSERT_TRUE(press("m", [&] { return onMenu(); })) << t.screenText();
    ASSERT_TRUE(press("c", [&] { return t.screenText() == text; })) << t.screenText();
}

// The pager's keys in a real terminal, on a bound book of 200 numbered
// lines: G asks on the status row and takes a percentage, K and J move a
// line, "/" asks for the text to find.
TEST(PagerKeys, GoFindAndMoveInATerminal) {
    BookBuilder b;
    b.shortTitle("Pager keys").packed(false);
    for (int i = 1; i <= 200; ++i) b.line("Line " + std::to_string(i));
    const std::string exe = bindCopy("quire-pager-keys", b.build().bytes());
    PtyTerminal t;
    ASSERT_TRUE(t.start(exe, {}));
    const auto shows = [&](int row, const std::string& text) { return t.rowText(row).find(text) != std::string::npos; };
    const auto press = [&](std::string_view key, const std::function<bool()>& done) {
        t.send(key);
        const bool ok = t.pumpUntil(done);
        t.pump(100);
        return ok;
    };
    ASSERT_TRUE(t.pumpUntil([&] { return shows(25, " L: "); })) << t.screenText();
    t.pump(100);
    ASSERT_TRUE(press("G", [&] { return shows(25, " Go to line: "); })) << t.rowText(25);
    t.send("50%");
    ASSERT_TRUE(press(keys::kEnter, [&] { return t.rowText(2).rfind("Line 100 ", 0) == 0; })) << t.screenText();
    EXPECT_TRUE(shows(25, " L:  122 ")) << t.rowText(25);
    ASSERT_TRUE(press("k", [&] { return t.rowText(2).rfind("Line 99 ", 0) == 0; })) << t.screenText();
    ASSERT_TRUE(press("j", [&] { return t.rowText(2).rfind("Line 100 ", 0) == 0; })) << t.screenText();
    ASSERT_TRUE(press("/", [&] { return shows(25, " Text to find: "); })) << t.rowText(25);
    ASSERT_TRUE(press(keys::kEsc, [&] { return shows(25, " L: "); })) << t.rowText(25);
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

}  // namespace
}  // namespace quire::e2e
