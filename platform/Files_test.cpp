// Tests of the file, directory and search-path helpers, in a fresh temporary
// directory per test.
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quire {
namespace {

// Checks name lookup, path handling, file sizes and ranged reads against real files on disk. Tests
// that need files use this fixture: SetUp makes the directory, the test fills it through write and
// mkdir, and TearDown deletes the whole tree. Most expectations are full paths built from dir, so
// they pin the spelling of the answer as well as whether something was found. The pure string
// helpers are tested without the fixture, mainly from tables of cases. The current directory and
// the environment belong to the whole process, so tests that change them undo it themselves.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this must be a writable string of
        // our own.
        std::string templ = (std::filesystem::temp_directory_path() / "quire-files-XXXXXX").string();
        // dir is assigned after this check, so a failed mkdtemp leaves it empty and TearDown has
        // nothing to remove.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The temporary stream closes at the end of its statement, so the content is written out
    // before the path is returned. Parent directories are not created; call mkdir first.
    std::string write(const std::string& name, const std::string& content = "x") {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Makes one level only, so "Sub" has to exist before "Sub/Deeper".
    std::string mkdir(const std::string& name) {
        const std::string path = dir + "/" + name;
        std::filesystem::create_directory(path);
        return path;
    }

    std::string dir;
};

// "HELP.DOC" sorts before "help.doc", so the first check also shows that an exact match beats the
// smallest-name rule.
TEST_F(FilesTest, FindsExactSpellingFirst) {
    write("HELP.DOC");
    write("help.doc");
    write("Help.Doc");
    EXPECT_EQ(findFileInDirectory(dir, "help.doc"), dir + "/help.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), dir + "/HELP.DOC");
}

TEST_F(FilesTest, FindsOtherLetterCase) {
    write("help.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), dir + "/help.doc");
    EXPECT_EQ(findFileInDirectory(dir, "Help.doc"), dir + "/help.doc");
}

// Capital letters come before small ones in byte order, so "Help.doc" is smaller than "help.doc".
TEST_F(FilesTest, SeveralOtherSpellingsGiveTheSmallestName) {
    write("help.doc");
    write("Help.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), dir + "/Help.doc");
}

// The first directory has the exact name asked for, the second only another spelling of it;
// neither may be returned.
TEST_F(FilesTest, OnlyRegularFilesCount) {
    mkdir("HELP.DOC");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), "");
    mkdir("manual.txt");
    EXPECT_EQ(findFileInDirectory(dir, "MANUAL.TXT"), "");
    // A directory with the exact name does not hide a file of another case.
    write("help.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), dir + "/help.doc");
}

// A link is judged by its target, but the answer is the path of the link itself, not of real.doc.
TEST_F(FilesTest, LinkToRegularFileCountsDanglingLinkDoesNot) {
    const std::string target = write("real.doc");
    std::filesystem::create_symlink(target, dir + "/HELP.DOC");
    std::filesystem::create_symlink(dir + "/missing", dir + "/GONE.DOC");
    EXPECT_EQ(findFileInDirectory(dir, "help.doc"), dir + "/HELP.DOC");
    EXPECT_EQ(findFileInDirectory(dir, "GONE.DOC"), "");
}

TEST_F(FilesTest, MissingFileOrDirectoryOrEmptyName) {
    write("other.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), "");
    EXPECT_EQ(findFileInDirectory(dir + "/nowhere", "HELP.DOC"), "");
    EXPECT_EQ(findFileInDirectory(dir, ""), "");
}

// One decoy has extra characters at the end and the other at the start; "HELP.DO" tries the
// reverse, a request shorter than the file's name.
TEST_F(FilesTest, NameMustMatchWholly) {
    write("help.doc.bak");
    write("xhelp.doc");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DOC"), "");
    EXPECT_EQ(findFileInDirectory(dir, "HELP.DO"), "");
}

// The slash already there is not doubled in the answer.
TEST_F(FilesTest, DirectoryWithTrailingSlash) {
    write("help.doc");
    EXPECT_EQ(findFileInDirectory(dir + "/", "HELP.DOC"), dir + "/help.doc");
}

// Each part of a name with a directory part is matched the DOS way, the
// exact spelling first; only the last part must be a regular file.
TEST_F(FilesTest, DirectoryPartsMatchedPartByPart) {
    mkdir("Sub");
    mkdir("Sub/Deeper");
    write("Sub/Deeper/run.sh");
    mkdir("sub");
    write("sub/run.sh");
    mkdir("SUB2");
    write("SUB2/file");
    struct Case {
        const char* name;
        std::string found;  // relative to dir, empty for none
    };
    // A spelling of a directory is given up when the rest of the name is not found below it: "Sub"
    // matches "Sub/RUN.SH" exactly but holds only Deeper, so the search goes on to "sub". A ".."
    // stays in the answer as written. Names that end at a directory, or that pass through a file
    // as in "SUB/RUN.SH/X", find nothing.
    for (const Case& c : {Case{"SUB/DEEPER/RUN.SH", "Sub/Deeper/run.sh"}, Case{"sub/run.sh", "sub/run.sh"},
                          Case{"SUB/RUN.SH", "sub/run.sh"},  // "Sub" first, but only "sub" has it
                          Case{"Sub/RUN.SH", "sub/run.sh"}, Case{"SUB/deeper", ""},
                          Case{"sub2/FILE", "SUB2/file"}, Case{"SUB2/../SUB/RUN.SH", "SUB2/../sub/run.sh"},
                          Case{"SUB", ""}, Case{"SUB/", ""}, Case{"SUB/RUN.SH/X", ""}, Case{"nowhere/run.sh", ""}}) {
        EXPECT_EQ(findFileInDirectory(dir, c.name), c.found.empty() ? "" : dir + "/" + c.found) << c.name;
    }
}

TEST_F(FilesTest, AbsoluteNameIgnoresDirectoryAndCurrentOneIsLeftOut) {
    mkdir("Bin");
    write("Bin/Tool");
    std::string upper = dir;
    // The temporary directory's own parts are upper-cased too, so each part from the root down has
    // to be matched without case. toupper needs a non-negative value, hence the cast to unsigned
    // char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(findFileInDirectory("/elsewhere", upper + "/BIN/TOOL"), dir + "/Bin/Tool");
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    EXPECT_EQ(findFileInDirectory("", "bin/tool"), "Bin/Tool");
    std::filesystem::current_path(cwd);
}

TEST_F(FilesTest, SearchOverDirectoriesGivesWhatLookingInEachInTurnGives) {
    const std::string a = mkdir("a"), b = mkdir("b"), c = mkdir("c");
    // The link gives directory a a second name, for the cases where a search list reaches it
    // twice.
    std::filesystem::create_directory_symlink(a, dir + "/link-to-a");
    struct Case {
        std::vector<std::string> files;  // relative to the test directory
        std::vector<std::string> search;
        std::string name;
        std::string found;  // relative, "" for none
    };
    // The "missing" case has a file in c, which is not on its search list, and a directory that
    // does not exist, which must be passed over without ending the search.
    const Case cases[] = {
        {{"b/HELP.DOC"}, {"a", "b", "c"}, "HELP.DOC", "b/HELP.DOC"},
        {{"a/help.doc", "b/HELP.DOC"}, {"a", "b"}, "HELP.DOC", "a/help.doc"},  // another spelling earlier wins
        {{"a/help.doc", "a/HELP.DOC"}, {"a"}, "HELP.DOC", "a/HELP.DOC"},       // the exact spelling first
        {{"a/Help.doc", "a/help.DOC"}, {"a"}, "HELP.DOC", "a/Help.doc"},       // the smallest name of several
        {{"c/help.doc"}, {"a", "link-to-a", "b", "c"}, "HELP.DOC", "c/help.doc"},
        {{"c/HELP.DOC"}, {"a", "missing", "b"}, "HELP.DOC", ""},
        {{"b/Help.Doc"}, {"a", "link-to-a", "b"}, "HELP.DOC", "b/Help.Doc"},
    };
    for (const Case& k : cases) {
        // Empties the three directories but keeps them, so link-to-a stays valid and no file of an
        // earlier case can be found.
        for (const std::string& d : {a, b, c}) {
            for (const auto& e : std::filesystem::directory_iterator(d)) std::filesystem::remove_all(e.path());
        }
        for (const std::string& f : k.files) write(f);
        std::vector<std::string> dirs;
        for (const std::string& d : k.search) dirs.push_back(dir + "/" + d);
        // The plain loop defines the right answer; findFileInDirectories may take shortcuts but
        // must agree with it.
        std::string oneByOne;
        for (const std::string& d : dirs) {
            oneByOne = findFileInDirectory(d, k.name);
            if (!oneByOne.empty()) break;
        }
        const std::string found = findFileInDirectories(dirs, k.name);
        EXPECT_EQ(found, oneByOne) << k.found;
        EXPECT_EQ(found, k.found.empty() ? "" : dir + "/" + k.found) << k.found;
    }
    // A directory of that name is no file; a name with a directory part is taken as it stands.
    std::filesystem::remove(b + "/Help.Doc");
    std::filesystem::create_directory(b + "/help.doc");
    write("c/HELP.DOC");
    EXPECT_EQ(findFileInDirectories({a, b, c}, "HELP.DOC"), c + "/HELP.DOC");
    write("c/sub");
    // The directory part is not matched without case here, unlike in findFileInDirectory: "C" does
    // not find c.
    EXPECT_EQ(findFileInDirectories({dir}, "C/HELP.DOC"), "");
    EXPECT_EQ(findFileInDirectories({dir}, "c/HELP.DOC"), c + "/HELP.DOC");
}

// The number of entries is the number of colons plus one, so "" gives one "." and ":" gives two.
TEST(SplitSearchPath, EntriesAndEmptyEntriesAsCurrentDirectory) {
    struct Case {
        std::string value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
        {"", {"."}},
        {":/bin", {".", "/bin"}},
        {"/bin:", {"/bin", "."}},
        {"/a::/b", {"/a", ".", "/b"}},
        {"/only", {"/only"}},
        {":", {".", "."}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitSearchPath(c.value), c.expected) << "PATH=" << c.value;
}

// An empty directory adds no slash, which would otherwise turn a relative name into an absolute
// one.
TEST(JoinPath, AddsOneSlash) {
    EXPECT_EQ(joinPath("/usr/bin", "ls"), "/usr/bin/ls");
    EXPECT_EQ(joinPath("/usr/bin/", "ls"), "/usr/bin/ls");
    EXPECT_EQ(joinPath("/", "etc"), "/etc");
    EXPECT_EQ(joinPath(".", "HELP.DOC"), "./HELP.DOC");
    EXPECT_EQ(joinPath("", "HELP.DOC"), "HELP.DOC");
}

TEST(FullPath, AbsolutePathsAreNormalised) {
    struct Case {
        std::string path, expected;
    };
    // A ".." at the root stays at the root. In the last case the two ".." remove c and b, leaving
    // /a/d.
    const Case cases[] = {
        {"/usr/bin", "/usr/bin"},
        {"/usr//bin/", "/usr/bin"},
        {"/usr/./bin", "/usr/bin"},
        {"/usr/lib/../bin", "/usr/bin"},
        {"/..", "/"},
        {"/../..//x", "/x"},
        {"/", "/"},
        {"/a/b/c/../../d/.", "/a/d"},
    };
    for (const Case& c : cases) EXPECT_EQ(fullPath(c.path), c.expected) << c.path;
}

TEST_F(FilesTest, FullPathOfRelativePathStartsAtCurrentDirectory) {
    const std::string before = currentDirectory();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // Asked for again instead of using dir, since the system may report the directory under
    // another path when links lead to it.
    const std::string cwd = currentDirectory();
    EXPECT_EQ(fullPath("HELP.DOC"), cwd + "/HELP.DOC");
    // No directory "sub" exists here, so the ".." has to be resolved from the text alone.
    EXPECT_EQ(fullPath("./sub/../HELP.DOC"), cwd + "/HELP.DOC");
    EXPECT_EQ(fullPath("."), cwd);
    EXPECT_EQ(fullPath(""), cwd);
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(Environment, SetAndUnset) {
    ::setenv("QUIRE_FILES_TEST_VAR", "value:with:colons", 1);
    EXPECT_EQ(getEnvironment("QUIRE_FILES_TEST_VAR"), "value:with:colons");
    ::unsetenv("QUIRE_FILES_TEST_VAR");
    EXPECT_EQ(getEnvironment("QUIRE_FILES_TEST_VAR"), "");
}

// Depends on the test binary having "platform_tests" in its path; renaming the binary means
// changing this check.
TEST(ExecutablePath, IsThisTestProgram) {
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
    EXPECT_EQ(executableDirectory(), path.substr(0, path.rfind('/')));
    EXPECT_EQ(fileSize(path).has_value(), true);
}

// An empty file has size 0, which must stay distinct from nullopt for a directory or a missing
// file.
TEST_F(FilesTest, FileSizeOfFilesOnly) {
    EXPECT_EQ(fileSize(write("ten", "0123456789")), std::optional<std::uint64_t>(10));
    EXPECT_EQ(fileSize(write("empty", "")), std::optional<std::uint64_t>(0));
    EXPECT_EQ(fileSize(mkdir("sub")), std::nullopt);
    EXPECT_EQ(fileSize(dir + "/missing"), std::nullopt);
}

TEST_F(FilesTest, ReadFileRangeWhole) {
    const std::string path = write("data", "0123456789");
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        std::optional<std::string> expected;
    };
    // Zero bytes can be read at any offset, even past the end. In the last case offset plus length
    // wraps round to 0, so a bounds check on that sum alone would wrongly accept it.
    const Case cases[] = {
        {0, 10, "0123456789"},
        {3, 4, "3456"},
        {9, 1, "9"},
        {10, 0, ""},
        {8, 3, std::nullopt},   // runs past the end
        {11, 0, ""},            // nothing asked, nothing missing
        {20, 1, std::nullopt},  // starts past the end
        {~std::uint64_t{0}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = readFileRange(path, c.offset, c.length);
        // Must be an ASSERT: once both sides agree, a value in got means c.expected can be
        // dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.offset << "+" << c.length;
        if (got) {
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.expected) << c.offset << "+" << c.length;
        }
    }
    // Even a read of zero bytes fails when the file is missing.
    EXPECT_EQ(readFileRange(dir + "/missing", 0, 0), std::nullopt);
}

}  // namespace
}  // namespace quire
