// End-to-end tests of the command line: --help, -h and --version answered
// in a pipe and in a terminal without taking the screen, a bad colour
// number and an unknown option refused with exit code 2, and --no-mouse
// beside a colour number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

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
    const PipedRun v = runPiped(exe, {"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("quire ", 0), 0u) << v.out;
    EXPECT_NE(v.out.find("\nBook: Command line book\n"), std::string::npos) << v.out;
    // Without an option, a pipe is still no terminal.
    const PipedRun plain = runPiped(exe, {});
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find("needs a terminal"), std::string::npos) << plain.err;
}

TEST(CommandLine, UnknownOptionInAPipeAndInATerminal) {
    const PipedRun r = runPiped(QUIRE_EXE, {"--foo"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "quire: unknown option --foo (try --help)\n");
    EXPECT_EQ(r.out, "");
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

// --no-mouse is an option, not the parameter: mouse reporting stays off,
// with a colour number beside it the scheme is taken, and alone the book
// opens in its own colours.
TEST(CommandLine, NoMouseWithAndWithoutAColourNumber) {
    const std::string exe = titledBook();
    const auto open = [](PtyTerminal& t, const std::string& program, const std::vector<std::string>& args) {
        ASSERT_TRUE(t.start(program, args));
        ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).rfind(" L: ", 0) == 0; })) << t.screenText();
        t.pump(100);
    };
    PtyTerminal plain;
    open(plain, exe, {});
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

}  // namespace
}  // namespace quire::e2e
