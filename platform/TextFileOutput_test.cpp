// Tests of the send-to-file output file: creating, appending after the
// end-of-file mark, replacing only on completion, overwriting in place in a
// directory that takes no new file, cancelling each kind of job, names that
// cannot be made, FIFOs, the two text forms, and a write error part-way (a
// file-size limit in a child process).
#include "platform/TextFileOutput.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <pwd.h>

#include <csignal>
#include <functional>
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

// Runs `check` in a child process without the privilege to write into
// directories that are not its own (as "nobody" when the tests run as
// root); the child's exit code is the first failed step, 0 when all held.
int runUnprivileged(const std::function<int()>& check) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (setgid(gid) != 0 || setuid(uid) != 0) _exit(100);
        }
        _exit(check());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

// The file may be written, its directory may not: overwriting cuts and
// writes it in place (no new file appears beside it); a cancel puts the old
// bytes back.
TEST_F(FileOutput, OverwriteInPlaceWhereTheDirectoryTakesNoNewFile) {
    const std::string sub = path("ro");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    const std::string f = sub + "/out.txt";
    put(f, "old text that is longer than the new");
    ASSERT_EQ(chmod(f.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    const int failedStep = runUnprivileged([&] {
        TextFileOutput out;
        if (!out.open(f, FileOutputMode::Overwrite)) return 1;
        out.write("new");
        if (!out.finish()) return 2;
        if (get(f) != "new") return 3;
        TextFileOutput cancelled;
        if (!cancelled.open(f, FileOutputMode::Overwrite)) return 4;
        cancelled.write(std::string(5000, 'x'));
        cancelled.cancel();
        if (get(f) != "new") return 5;
        return 0;
    });
    chmod(sub.c_str(), 0755);
    EXPECT_EQ(failedStep, 0);
    EXPECT_EQ(get(f), "new");
    int inSub = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sub)) inSub += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inSub, 1);
}

// A FIFO without a reader: it exists, but neither mode can open it, and
// the open does not wait. With a reader that takes nothing, a write waits
// only while the wait poll lets it.
TEST_F(FileOutput, FifoNeverBlocks) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(TextFileOutput::exists(fifo));
    for (const FileOutputMode mode : {FileOutputMode::Overwrite, FileOutputMode::Append}) {
        TextFileOutput out;
        EXPECT_FALSE(out.open(fifo, mode));
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TextFileOutput out;
    ASSERT_TRUE(out.open(fifo, FileOutputMode::Append));
    int polls = 0;
    out.setWaitPoll([&] { return ++polls < 3; });
    bool written = true;
    for (int i = 0; i < 1000 && written; ++i) written = out.write(std::string(4096, 'x'));
    EXPECT_FALSE(written);
    EXPECT_TRUE(out.cancelled());
    EXPECT_EQ(polls, 3);
    out.abandon();
    ::close(reader);
}

// One line with a box-drawn part, emphasis marks and a tab's spaces, in
// both forms; appending to a Linux text file keeps its form.
TEST_F(FileOutput, TextForms) {
    const std::string line = "\xDA\xC4\xBF <bold>        tab";
    struct FormCase {
        TextForm form;
        std::string bytes;
    };
    for (const FormCase& c : {FormCase{TextForm::Linux, "\n\u250C\u2500\u2510 <bold>        tab\n"},
                              FormCase{TextForm::Dos, "\r\n\xDA\xC4\xBF <bold>        tab\r\n"}}) {
        const std::string p = path(c.form == TextForm::Linux ? "linux.txt" : "dos.txt");
        TextFileOutput out;
        ASSERT_TRUE(out.open(p, FileOutputMode::Create, c.form));
        out.endLine();
        out.writeText(line);
        out.endLine();
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(get(p), c.bytes);
    }
    put(path("notes"), "first line\n");
    TextFileOutput out;
    ASSERT_TRUE(out.open(path("notes"), FileOutputMode::Append, TextForm::Linux));
    out.writeText("\xC4 more");
    out.endLine();
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(get(path("notes")), "first line\n\u2500 more\n");
}

TEST(TextFormSetting, DosOnlyWhenAskedFor) {
    EXPECT_EQ(textFormFromSetting(nullptr), TextForm::Linux);
    EXPECT_EQ(textFormFromSetting(""), TextForm::Linux);
    EXPECT_EQ(textFormFromSetting("unix"), TextForm::Linux);
    EXPECT_EQ(textFormFromSetting("dosx"), TextForm::Linux);
    EXPECT_EQ(textFormFromSetting("dos"), TextForm::Dos);
    EXPECT_EQ(textFormFromSetting("DOS"), TextForm::Dos);
}

}  // namespace
}  // namespace quire
