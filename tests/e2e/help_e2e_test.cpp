// End-to-end tests of the key help: a bound book in a directory with no
// HELP.DOC anywhere on the lookup path (current directory, PATH, the
// viewer's own directory) shows the help built into quire; a HELP.DOC
// beside it written as a Linux text file (LF, UTF-8) shows its characters
// as written, and one longer than the screen pages with PgDn; HELP.DOC is
// looked for when help is asked for, not at start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"
#include "tests/support/TempDirectory.h"

namespace quire::e2e {
namespace {

class Help : public ::testing::Test {
protected:
    void SetUp() override {
        BookBuilder b;
        b.shortTitle("Help book").packed(false);
        for (int i = 1; i <= 40; ++i) b.line("Text line " + std::to_string(i));
        const std::string bound = bindCopy("quire-help-book", b.build().bytes());
        exe = temp.path("book");
        std::filesystem::copy_file(bound, exe);
        std::filesystem::create_directory(temp.path("cwd"));
        std::filesystem::create_directory(temp.path("bin"));
        old = std::filesystem::current_path();
        std::filesystem::current_path(temp.path("cwd"));  // the viewer starts here
    }
    void TearDown() override { std::filesystem::current_path(old); }

    void start() {
        t.setEnv("PATH", temp.path("bin") + ":/usr/bin:/bin");
        std::string error;
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
    }
    bool shows(int row, const std::string& text) const { return t.rowText(row).find(text) != std::string::npos; }

    quire::testing::TempDirectory temp{"/tmp/quire-e2e-help-XXXXXX"};
    std::string exe;
    std::filesystem::path old;
    PtyTerminal t;
};

// The viewer with its sample book (which has a section menu), copied away
// from the HELP.DOC of the build: the top bar still offers F1.
TEST_F(Help, WithoutHelpDocTheBuiltInHelpIsShown) {
    ASSERT_FALSE(std::filesystem::exists("/usr/bin/HELP.DOC") || std::filesystem::exists("/bin/HELP.DOC"));
    std::filesystem::remove(exe);
    std::filesystem::copy_file(QUIRE_EXE, exe);
    t.setEnv("PATH", temp.path("bin") + ":/usr/bin:/bin");
    ASSERT_TRUE(t.start(exe, {}));
    ASSERT_TRUE(t.pumpUntil([&] { return shows(25, "Select with arrow keys"); })) << t.screenText();
    t.pump(100);
    t.send(keys::kEnter);
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
    t.pump(100);
    const std::string text = t.screenText();
    EXPECT_TRUE(shows(1, " F1, <M>enu")) << t.rowText(1);
    t.send(keys::kF1);
    ASSERT_TRUE(t.pumpUntil([&] { return shows(1, " Help "); })) << t.screenText();
    t.pump(100);
    EXPECT_TRUE(shows(3, "Down, Space, J:")) << t.screenText();
    EXPECT_TRUE(shows(22, "Esc:")) << t.screenText();
    t.send(keys::kEsc);
    ASSERT_TRUE(t.pumpUntil([&] { return t.screenText() == text; })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

TEST_F(Help, LinuxTextHelpFileBesideTheBookPages) {
    {
        std::ofstream out(temp.path("help.doc"), std::ios::binary);
        out << "Caf\u00E9: \u2500\u2500 box \u2502 and \u20AC\n";
        for (int i = 2; i <= 60; ++i) out << "Help line " << i << ": text\n";
    }
    start();
    t.send("h");
    ASSERT_TRUE(t.pumpUntil([&] { return shows(1, " Help "); })) << t.screenText();
    t.pump(100);
    EXPECT_TRUE(shows(3, "Caf\u00E9: \u2500\u2500 box \u2502 and ?")) << t.rowText(3);
    EXPECT_TRUE(shows(23, "Help line 21:")) << t.screenText();
    EXPECT_TRUE(shows(25, "PgDn, PgUp")) << t.rowText(25);
    t.send(keys::kPgDn);
    ASSERT_TRUE(t.pumpUntil([&] { return shows(3, "Help line 22:"); })) << t.screenText();
    t.send(keys::kEnd);
    ASSERT_TRUE(t.pumpUntil([&] { return shows(23, "Help line 60:"); })) << t.screenText();
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return shows(2, "Text line 1"); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// A HELP.DOC put on PATH after the start is found: the lookup waits for the
// first H.
TEST_F(Help, LookedUpWhenFirstAskedFor) {
    start();
    {
        std::ofstream out(temp.path("bin/HELP.DOC"), std::ios::binary);
        out << "Later: written after the start\n";
    }
    t.send("h");
    ASSERT_TRUE(t.pumpUntil([&] { return shows(1, " Help "); })) << t.screenText();
    t.pump(100);
    EXPECT_TRUE(shows(3, "Later: written after the start")) << t.screenText();
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return shows(2, "Text line 1"); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

}  // namespace
}  // namespace quire::e2e
