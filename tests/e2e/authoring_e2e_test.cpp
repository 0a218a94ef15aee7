// End-to-end: a writer's Markdown made into a book with quire-make, bound to the
// built viewer, opens in a real terminal on its section menu and shows its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

TEST(Authoring, BookMadeWithQuireMakeOpens) {
    const std::string book = ::testing::TempDir() + "/lighthouse";
    const std::string command = std::string(QUIRE_MAKE_EXE) + " -q " + QUIRE_SOURCE_DIR +
                                "/examples/short-story.md --viewer " + QUIRE_EXE + " -o " + book;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(book, {}, &error)) << error;
    // Two or more section titles: the book opens on its menu.
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("I. The storm") != std::string::npos; }))
        << t.screenText();
    t.pump(100);
    EXPECT_NE(t.screenText().find("The Lighthouse Keeper"), std::string::npos);
    t.send(keys::kEnter);
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    EXPECT_EQ(t.rowText(1).rfind("The Lighthouse Keeper", 0), 0u) << t.rowText(1);
    EXPECT_NE(t.screenText().find("The storm came in from the west"), std::string::npos) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

// Every element of the Markdown format in one book: the menu lists the
// sections of its repeated heading level, and a table is drawn with the box
// characters on the screen.
TEST(Authoring, MarkdownBookShowsItsMenuAndItsTable) {
    const std::string book = ::testing::TempDir() + "/every-feature";
    const std::string command = std::string(QUIRE_MAKE_EXE) + " -q " + QUIRE_SOURCE_DIR +
                                "/examples/every-feature.md --viewer " + QUIRE_EXE + " -o " + book;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(book, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("Tables and characters") != std::string::npos; }))
        << t.screenText();
    t.pump(100);
    for (const char* title : {"Paragraphs and emphasis", "Lists, quotes and code", "Quire's own blocks"}) {
        EXPECT_NE(t.screenText().find(title), std::string::npos) << title << "\n" << t.screenText();
    }
    // The opening text is the first entry, "Tables and characters" the fourth.
    t.sendAndPump(keys::kDown, 100);
    t.sendAndPump(keys::kDown, 100);
    t.sendAndPump(keys::kDown, 100);
    t.send(keys::kEnter);
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    EXPECT_NE(t.rowText(1).find("Tables and characters"), std::string::npos) << t.rowText(1);
    const std::string screen = t.screenText();
    EXPECT_NE(screen.find("\xE2\x94\x8C\xE2\x94\x80"), std::string::npos) << screen;  // the table's corner
    EXPECT_NE(screen.find("\xE2\x94\x82 Up   \xE2\x94\x82"), std::string::npos) << screen;
    EXPECT_NE(screen.find("curly quotes become straight ones"), std::string::npos) << screen;
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

}  // namespace
}  // namespace quire::e2e
