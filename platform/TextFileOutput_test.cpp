// Tests of the send-to-file output file: creating, appending after the
// end-of-file mark, replacing only on completion, cancelling each kind of
// job, names that cannot be made, and a write error part-way (a file-size
// limit in a child process).
#include "platform/TextFileOutput.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace quire {
namespace {

class FileOutput : public ::testing::Test {
protected:
    testing::TempDirectory temp{"/tmp/quire-fileout-XXXXXX"};
    const std::string& dir = temp.dir;
    std::string path(const std::string& name) const { return temp.path(name); }
    static void put(const std::string& p, const std::string& bytes) { testing::writeFileBytes(p, bytes); }
    static std::string get(const std::string& p) { return testing::readFileBytes(p); }
    int entries() const {
        int n = 0;
        FILE* f = popen(("ls -A '" + dir + "' | wc -l").c_str(), "r");
        if (f != nullptr) {
            if (fscanf(f, "%d", &n) != 1) n = -1;
            pclose(f);
        }
        return n;
    }
};

TEST_F(FileOutput, CreateWritesAndCancelDeletes) {
    TextFileOutput out;
    EXPECT_FALSE(TextFileOutput::exists(path("new")));
    ASSERT_TRUE(out.open(path("new"), FileOutputMode::Create));
    EXPECT_TRUE(out.write("ab\r\n"));
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(get(path("new")), "ab\r\n");
    EXPECT_TRUE(TextFileOutput::exists(path("new")));

    TextFileOutput again;
    ASSERT_TRUE(again.open(path("other"), FileOutputMode::Create));
    again.write(std::string(5000, 'x'));
    again.cancel();
    EXPECT_FALSE(TextFileOutput::exists(path("other")));
}

TEST_F(FileOutput, CreateNeverOverAnExistingFile) {
    put(path("there"), "keep");
    TextFileOutput out;
    EXPECT_FALSE(out.open(path("there"), FileOutputMode::Create));
    EXPECT_EQ(get(path("there")), "keep");
}

TEST_F(FileOutput, NamesThatCannotBeMade) {
    TextFileOutput out;
    EXPECT_FALSE(out.open("", FileOutputMode::Create));
    EXPECT_FALSE(out.open(path("no/such/dir/file"), FileOutputMode::Create));
    EXPECT_FALSE(out.open(path("no/such/dir/file"), FileOutputMode::Overwrite));
    EXPECT_FALSE(out.open(path("no/such/dir/file"), FileOutputMode::Append));
    // A directory is not a file that exists, and it cannot be made.
    EXPECT_FALSE(TextFileOutput::exists(dir));
    EXPECT_FALSE(out.open(dir, FileOutputMode::Create));
}

struct AppendCase {
    const char* name;
    std::string before;
    std::string after;  // after appending "new"
};

class AppendEof : public FileOutput, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendEof, CutAtFirstMarkInLast128Bytes) {
    const AppendCase& c = GetParam();
    put(path("f"), c.before);
    TextFileOutput out;
    ASSERT_TRUE(out.open(path("f"), FileOutputMode::Append));
    out.write("new");
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(get(path("f")), c.after) << c.name;
}

TEST_P(AppendEof, CancelPutsFileBack) {
    const AppendCase& c = GetParam();
    put(path("f"), c.before);
    TextFileOutput out;
    ASSERT_TRUE(out.open(path("f"), FileOutputMode::Append));
    out.write(std::string(3000, 'n'));  // some of it reaches the file
    out.cancel();
    EXPECT_EQ(get(path("f")), c.before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendEof,
    ::testing::Values(AppendCase{"no_mark", "text\r\n", "text\r\nnew"},
                      AppendCase{"mark_at_end", "text\x1a", "textnew"},
                      AppendCase{"first_of_two_marks", "ab\x1a" "cd\x1a" "ef", "abnew"},
                      AppendCase{"mark_too_far_back", "a\x1a" + std::string(128, 'b'), "a\x1a" + std::string(128, 'b') + "new"},
                      AppendCase{"mark_just_in_reach", "a\x1a" + std::string(127, 'b'), "anew"},
                      AppendCase{"empty", "", "new"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileOutput, OverwriteReplacesOnlyOnCompletion) {
    put(path("f"), "old text");
    chmod(path("f").c_str(), 0640);
    TextFileOutput out;
    ASSERT_TRUE(out.open(path("f"), FileOutputMode::Overwrite));
    out.write(std::string(3000, 'n'));
    EXPECT_EQ(get(path("f")), "old text");  // still the old file while the job runs
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(get(path("f")), std::string(3000, 'n'));
    struct stat st {};
    ASSERT_EQ(stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1);  // no file left beside it
}

TEST_F(FileOutput, OverwriteCancelledOrAbandonedKeepsOldFile) {
    for (const bool cancel : {true, false}) {
        put(path("f"), "old text");
        TextFileOutput out;
        ASSERT_TRUE(out.open(path("f"), FileOutputMode::Overwrite));
        out.write(std::string(3000, 'n'));
        if (cancel) {
            out.cancel();
        } else {
            out.abandon();
        }
        EXPECT_EQ(get(path("f")), "old text") << cancel;
        EXPECT_EQ(entries(), 1) << cancel;
    }
}

TEST_F(FileOutput, OverwriteThroughSymlinkReplacesTarget) {
    put(path("target"), "old");
    ASSERT_EQ(symlink("target", path("link").c_str()), 0);
    TextFileOutput out;
    ASSERT_TRUE(out.open(path("link"), FileOutputMode::Overwrite));
    out.write("new");
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(get(path("target")), "new");
    struct stat st {};
    ASSERT_EQ(lstat(path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FileOutput, OverwriteOfReadOnlyFileRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    put(path("ro"), "keep");
    chmod(path("ro").c_str(), 0444);
    TextFileOutput out;
    EXPECT_FALSE(out.open(path("ro"), FileOutputMode::Overwrite));
    EXPECT_EQ(get(path("ro")), "keep");
}

TEST_F(FileOutput, DeviceFailsOnWrite) {
    TextFileOutput out;
    ASSERT_TRUE(out.open("/dev/full", FileOutputMode::Append));
    out.write("x");
    EXPECT_FALSE(out.finish());
}

// A file-size limit of 2,000 bytes: the write that crosses it fails, what
// went before stays, and the process is not ended by SIGXFSZ.
TEST_F(FileOutput, WriteErrorPartWay) {
    const std::string p = path("limited");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        TextFileOutput out;
        if (!out.open(p, FileOutputMode::Create)) _exit(10);
        int lines = 0;
        while (out.write(std::string(98, 'x') + "\r\n") && lines < 100) ++lines;
        if (!out.failed()) _exit(11);
        out.abandon();
        _exit(lines < 100 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string written = get(p);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LE(written.size(), 2000u);
}

}  // namespace
}  // namespace quire
