// Tests of the HELP.DOC lookup: the current directory, then ".:" + PATH in
// order, then the executable's directory, then ../share/quire beside it
// (where an installed quire keeps it); in each, the exact spelling before
// any other. Each test works in a directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "navigation/HelpViewer.h"
#include "platform/Files.h"
#include "tests/support/TempDirectory.h"

namespace quire {
namespace {

TEST(FindHelpFile, FirstDirectoryInOrderWithTheExactSpellingFirstInEach) {
    quire::testing::TempDirectory temp{"/tmp/quire-helpfile-XXXXXX"};
    for (const char* d : {"cwd", "p1", "p2", "exe"}) std::filesystem::create_directory(temp.path(d));
    struct Case {
        std::vector<std::string> files;
        std::string found;  // relative to the temporary directory, "" for none
    };
    const Case cases[] = {
        {{"exe/HELP.DOC"}, "exe/HELP.DOC"},
        {{"p2/help.doc", "exe/HELP.DOC"}, "p2/help.doc"},
        {{"p1/HELP.DOC", "p2/help.doc"}, "p1/HELP.DOC"},
        {{"p1/Help.Doc", "p1/HELP.DOC"}, "p1/HELP.DOC"},
        {{"cwd/help.DOC", "p1/HELP.DOC"}, "cwd/help.DOC"},
        {{}, ""},
    };
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(temp.path("cwd").c_str()), 0);
    for (const Case& c : cases) {
        for (const char* d : {"cwd", "p1", "p2", "exe"}) {
            for (const auto& e : std::filesystem::directory_iterator(temp.path(d))) std::filesystem::remove(e.path());
        }
        for (const std::string& f : c.files) std::ofstream(temp.path(f)) << "help";
        ViewerSetup setup;
        setup.pathValue = temp.path("p1") + ":" + temp.path("p2");
        setup.executableDir = temp.path("exe");
        EXPECT_EQ(findHelpFile(setup), c.found.empty() ? "" : temp.path(c.found)) << c.found;
    }
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(FindHelpFile, InstalledLayoutAndItsOrder) {
    testing::TempDirectory tmp("/tmp/quire-helpfile-XXXXXX");
    const std::string root = tmp.dir;
    for (const char* d : {"/bin", "/share", "/share/quire", "/onpath", "/empty"}) {
        ASSERT_EQ(::mkdir((root + d).c_str(), 0755), 0) << d;
    }
    const std::string cwd = currentDirectory();
    ASSERT_EQ(::chdir((root + "/empty").c_str()), 0);
    ViewerSetup setup;
    setup.executableDir = root + "/bin";
    setup.pathValue = root + "/onpath";
    const struct {
        const char* write;  // the HELP.DOC added before the lookup
        const char* found;
    } steps[] = {
        {nullptr, ""},
        {"/share/quire/help.doc", "/share/quire/help.doc"},
        {"/bin/HELP.DOC", "/bin/HELP.DOC"},
        {"/onpath/HELP.DOC", "/onpath/HELP.DOC"},
        {"/empty/Help.Doc", "/empty/Help.Doc"},
    };
    for (const auto& s : steps) {
        if (s.write) testing::writeFileBytes(root + s.write, "help\n");
        const std::string want = *s.found ? fullPath(root + s.found) : "";
        EXPECT_EQ(findHelpFile(setup), want) << (s.write ? s.write : "nothing");
    }
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

}  // namespace
}  // namespace quire
