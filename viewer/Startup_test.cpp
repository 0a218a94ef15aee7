// Where the viewer finds HELP.DOC: the current directory and PATH first, then
// the executable's own directory, then ../share/quire beside it (where an
// installed quire keeps it). Works in a directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Files.h"
#include "tests/support/TempDirectory.h"
#include "viewer/Screen.h"

namespace quire {
namespace {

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
