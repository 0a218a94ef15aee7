// Tests of the HELP.DOC lookup: the current directory, then ".:" + PATH in
// order, then the executable's directory; in each, the exact spelling before
// any other.
#include "viewer/Screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace quire
