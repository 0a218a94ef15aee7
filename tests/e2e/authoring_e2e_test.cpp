// End-to-end: a writer's Markdown made into a book with quire-make, bound to the
// built viewer, opens in a real terminal on its section menu and shows its text.
#include <gtest/gtest.h>

#include <dirent.h>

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

// quire-make --view makes the book in memory and runs it at once: the
// arguments after the source go to the viewer (a colour scheme here), the
// viewer's exit code is quire-make's, and nothing is written beside the
// source or in the current directory.
TEST(Authoring, ViewRunsTheBookFromMemory) {
    const std::string dir = ::testing::TempDir() + "/view-e2e";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + " && cp " + QUIRE_SOURCE_DIR +
                           "/examples/short-story.md " + dir + "/story.md").c_str()),
              0);
    PtyTerminal t;
    t.captureStderr(true);
    std::string error;
    ASSERT_TRUE(t.start(QUIRE_MAKE_EXE, {"--view", "--viewer", QUIRE_EXE, "--", dir + "/story.md", "5"}, &error))
        << error;
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find("I. The storm") != std::string::npos; }))
        << t.screenText() << t.stderrText();
    t.send(keys::kEnter);
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    // Colour scheme 5 took effect: the text window is not scheme 1's.
    PtyTerminal plain;
    ASSERT_TRUE(plain.start(QUIRE_MAKE_EXE, {"--view", "--viewer", QUIRE_EXE, dir + "/story.md"}, &error)) << error;
    ASSERT_TRUE(plain.pumpUntil([&] { return plain.screenText().find("I. The storm") != std::string::npos; }));
    plain.send(keys::kEnter);
    ASSERT_TRUE(plain.pumpUntil([&] { return plain.rowText(25).rfind(" L: ", 0) == 0; }));
    plain.pump(100);
    EXPECT_NE(t.cell(3, 5).background, plain.cell(3, 5).background);
    plain.send("q");
    EXPECT_EQ(plain.waitExit(), 0);
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
    // Only the source is there.
    int entries = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 1);
}

// What a new user types: "quire README.md" hands the file to the quire-make
// beside the viewer and shows it; a text piped into "quire-make --view -"
// is read while the keys come from the terminal; and a book run from memory
// still finds quire-make beside the viewer it was made from, so a file named
// to it is shown in turn.
TEST(Authoring, ReadingATextAtOnce) {
    const std::string dir = ::testing::TempDir() + "/read-at-once";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    const std::string notes = dir + "/notes.md", more = dir + "/more.md";
    ASSERT_EQ(std::system(("printf '# Notes\\n\\nFirst words of the notes.\\n' > " + notes).c_str()), 0);
    ASSERT_EQ(std::system(("printf '# More\\n\\nWords of another file.\\n' > " + more).c_str()), 0);
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"quire FILE", QUIRE_EXE, {notes}, "First words of the notes."},
        {"a pipe", "/bin/sh",
         {"-c", std::string("printf '# Piped\\n\\nWords from a pipe.\\n' | ") + QUIRE_MAKE_EXE + " --view --viewer " +
                    QUIRE_EXE + " -"},
         "Words from a pipe."},
        {"a file named to a book run from memory", QUIRE_MAKE_EXE,
         {"--view", "--viewer", QUIRE_EXE, notes, more}, "Words of another file."},
    };
    for (const auto& c : cases) {
        PtyTerminal t;
        t.setEnv("PATH", "/usr/bin:/bin");  // no quire-make there: only the one beside the viewer
        std::string error;
        ASSERT_TRUE(t.start(c.program, c.args, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.screenText().find(c.text) != std::string::npos; }))
            << c.what << "\n" << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0) << c.what;
        EXPECT_TRUE(t.terminalGivenBack()) << c.what;
    }
    int entries = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 2);  // nothing written beside the sources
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
