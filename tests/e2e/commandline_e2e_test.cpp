// End-to-end tests of the command line: --help, -h, --version and -V
// answered in a pipe and in a terminal without taking the screen, a bad
// colour number and an unknown option refused with exit code 2, the mouse
// options beside a colour number, and a file named on the command line
// handed to quire-make (a stand-in that records its arguments) beside the
// viewer or on PATH, or refused in one line without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"
#include "tests/support/TempDirectory.h"

namespace quire::e2e {
namespace {

struct PipedRun {
    int code = -1;
    std::string out, err;
};

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return s;
}

// Runs the program with its input from /dev/null and its output and error
// into pipes: no terminal anywhere.
PipedRun runPiped(const std::string& exe, const std::vector<std::string>& args) {
    int out[2], err[2];
    PipedRun r;
    if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::setsid();  // no controlling terminal either
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    r.out = drain(out[0]);  // the output is small: one pipe is read, then the other
    r.err = drain(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string titledBook() {
    BookBuilder b;
    b.shortTitle("Command line book").packed(false);
    for (int i = 1; i <= 40; ++i) b.line("Line " + std::to_string(i));
    return bindCopy("quire-cmdline", b.build().bytes());
}

TEST(CommandLine, HelpAndVersionInAPipe) {
    const std::string exe = titledBook();
    for (const char* option : {"--help", "-h"}) {
        const PipedRun r = runPiped(exe, {option});
        EXPECT_EQ(r.code, 0) << option;
        EXPECT_EQ(r.out.rfind("Usage: quire", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("QUIRE_PRINTER"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        const PipedRun v = runPiped(exe, {option});
        EXPECT_EQ(v.code, 0);
        EXPECT_EQ(v.out.rfind("quire ", 0), 0u) << v.out;
        EXPECT_NE(v.out.find("\nBook: Command line book\n"), std::string::npos) << v.out;
    }
    // Without an option, the output is the book's text, which this book
    // (permission 0) does not let out.
    const PipedRun plain = runPiped(exe, {});
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(plain.err, "quire: this book does not allow sending its text to a file, and standard output is not a terminal\n");
    EXPECT_EQ(plain.out, "");
}

TEST(CommandLine, UnknownOptionInAPipeAndInATerminal) {
    for (const char* option : {"--foo", "-v"}) {
        const PipedRun r = runPiped(QUIRE_EXE, {option});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, std::string("quire: unknown option ") + option + " (try --help)\n");
        EXPECT_EQ(r.out, "");
    }
    PtyTerminal t;
    t.captureStderr(true);
    ASSERT_TRUE(t.start(QUIRE_EXE, {"--foo"}));
    EXPECT_EQ(t.waitExit(), 2);
    EXPECT_EQ(t.stderrText(), "quire: unknown option --foo (try --help)\n");
    EXPECT_FALSE(t.altScreen());
}

TEST(CommandLine, HelpAndVersionInATerminalLeaveTheScreenAlone) {
    for (const char* option : {"--help", "-h", "--version"}) {
        PtyTerminal t;
        ASSERT_TRUE(t.start(QUIRE_EXE, {option}));
        EXPECT_EQ(t.waitExit(), 0) << option;
        EXPECT_TRUE(t.terminalGivenBack()) << option;
        EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos) << option;  // no full screen
        const std::string shown = std::string(option) == "--version" ? "Book: quire" : "Exit codes: 0";
        EXPECT_NE(t.screenText().find(shown), std::string::npos) << t.screenText();
    }
}

// A parameter that is no colour number: the design's empty line and
// message on the normal screen, and exit code 2.
TEST(CommandLine, BadColourNumbersEndWithCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    for (const Case& c : {Case{{"19"}, 2}, Case{{"x"}, 2}, Case{{"--no-mouse", "19"}, 2}}) {
        PtyTerminal t;
        ASSERT_TRUE(t.start(QUIRE_EXE, c.args));
        EXPECT_EQ(t.waitExit(), c.code) << c.args.back();
        EXPECT_NE(t.screenText().find("Valid colours 0..18"), std::string::npos) << t.screenText();
        EXPECT_TRUE(t.terminalGivenBack());
    }
}

// --mouse and --no-mouse are options, not the parameter: with a colour
// number beside them the scheme is taken, and alone the book opens in its
// own colours; mouse reporting is on only with --mouse.
TEST(CommandLine, MouseOptionsWithAndWithoutAColourNumber) {
    const std::string exe = titledBook();
    const auto open = [](PtyTerminal& t, const std::string& program, const std::vector<std::string>& args) {
        ASSERT_TRUE(t.start(program, args));
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
    };
    PtyTerminal plain;
    open(plain, exe, {"--mouse"});
    EXPECT_TRUE(plain.mouseReporting());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--no-mouse"}, std::vector<std::string>{"--no-mouse", "4"},
          std::vector<std::string>{"4", "--no-mouse"}}) {
        PtyTerminal t;
        open(t, exe, args);
        EXPECT_FALSE(t.mouseReporting()) << args.front();
        // Scheme 4 colours the top bar unlike the book's own scheme.
        EXPECT_EQ(t.cell(1, 1).background != plain.cell(1, 1).background, args.size() == 2) << args.front();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
    plain.send("q");
    EXPECT_EQ(plain.waitExit(), 0);
}

// A file named on the command line: the viewer's copy, in a directory of
// its own, hands it to quire-make, found beside the viewer or else on PATH,
// in place of itself (quire-make's exit code is the program's).
class ViewAFile : public ::testing::Test {
protected:
    quire::testing::TempDirectory temp{"/tmp/quire-viewfile-XXXXXX"};

    void SetUp() override {
        std::filesystem::create_directories(temp.path("bin"));
        std::filesystem::create_directories(temp.path("path"));
        viewer = temp.path("bin/mybook");
        std::filesystem::copy_file(titledBook(), viewer);
        ::chmod(viewer.c_str(), 0755);
        quire::testing::writeFileBytes(temp.path("notes.md"), "# Notes\n\nSome text.\n");
    }
    // A stand-in quire-make that writes its arguments, one a line, to `record`
    // and ends with code 7.
    void standIn(const std::string& path, const std::string& record) {
        quire::testing::writeFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record +
                                                 "\nexit 7\n");
        ::chmod(path.c_str(), 0755);
    }
    // Runs the viewer copy in a terminal with PATH set; its exit code.
    std::optional<int> run(const std::vector<std::string>& args, const std::string& path, PtyTerminal& t) {
        t.captureStderr(true);
        t.setEnv("PATH", path);
        std::string error;
        if (!t.start(viewer, args, &error)) ADD_FAILURE() << error;
        return t.waitExit();
    }

    std::string viewer;
};

TEST_F(ViewAFile, HandedToQuireMakeBesideTheViewer) {
    standIn(temp.path("bin/quire-make"), temp.path("beside.txt"));
    standIn(temp.path("path/quire-make"), temp.path("onpath.txt"));
    PtyTerminal t;
    EXPECT_EQ(run({temp.path("notes.md"), "5"}, temp.path("path"), t), 7);
    EXPECT_EQ(quire::testing::readFileBytes(temp.path("beside.txt")),
              "--view\n--viewer\n" + viewer + "\n--\n" + temp.path("notes.md") + "\n5\n");
    EXPECT_FALSE(std::filesystem::exists(temp.path("onpath.txt")));
    EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos);  // the screen was never taken
    EXPECT_EQ(t.stderrText(), "");
}

TEST_F(ViewAFile, HandedToQuireMakeOnPathWithTheMouseOption) {
    standIn(temp.path("path/quire-make"), temp.path("onpath.txt"));
    PtyTerminal t;
    EXPECT_EQ(run({"--mouse", temp.path("notes.md")}, "/nonexistent:" + temp.path("path"), t), 7);
    EXPECT_EQ(quire::testing::readFileBytes(temp.path("onpath.txt")),
              "--view\n--viewer\n" + viewer + "\n--\n" + temp.path("notes.md") + "\n--mouse\n");
}

// A colour number stays a colour, even where a file has that name; a name
// that is neither keeps the colour message.
TEST_F(ViewAFile, ColourNumbersAndOtherWordsAreNotFiles) {
    standIn(temp.path("bin/quire-make"), temp.path("beside.txt"));
    quire::testing::writeFileBytes(temp.path("5"), "five\n");
    {
        PtyTerminal t;
        t.setEnv("PATH", temp.path("path"));
        ASSERT_TRUE(t.start("/bin/sh", {"-c", "cd " + temp.dir + " && exec " + viewer + " 5"}));
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0);
    }
    PtyTerminal t;
    EXPECT_EQ(run({temp.path("missing.md")}, temp.path("path"), t), 2);
    EXPECT_NE(t.screenText().find("Valid colours 0..18"), std::string::npos) << t.screenText();
    EXPECT_FALSE(std::filesystem::exists(temp.path("beside.txt")));
}

TEST_F(ViewAFile, WithoutQuireMakeOneLineAndCodeTwo) {
    PtyTerminal t;
    EXPECT_EQ(run({temp.path("notes.md")}, temp.path("path"), t), 2);
    const std::string err = t.stderrText();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("quire: cannot show " + temp.path("notes.md") + ": quire-make", 0), 0u) << err;
    EXPECT_TRUE(t.terminalGivenBack());
    EXPECT_EQ(t.rawOutput().find("\x1b[?1049h"), std::string::npos);
}

}  // namespace
}  // namespace quire::e2e
