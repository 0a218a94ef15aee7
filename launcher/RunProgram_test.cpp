// Running a tag's program on the headless viewer: the name's resolution,
// the messages after a failure, the pause after a success, the swap file
// names with stale and fresh leftovers, and the runs with and without a store.
#include "launcher/RunProgram.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launcher/SwapEngine.h"
#include "tests/support/ViewerHarness.h"

namespace quire {
namespace {

namespace fs = std::filesystem;
using testing::ViewerHarness;

// The tests start real shell scripts. Each test gets its own tree: bin is the whole search path,
// cwd the current directory and swap the place for swap files, while the scripts report into a log
// at the root. Neither the programs nor the swap files of the host can change a result.
class RunProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's trees.
        root = fs::temp_directory_path() / ("quire-run-" + std::to_string(::getpid()));
        fs::create_directories(root / "bin");
        fs::create_directories(root / "cwd");
        fs::create_directories(root / "swap");
        // The current directory belongs to the whole process and the program lookup depends on it,
        // so it is remembered here and put back in TearDown.
        oldCwd = fs::current_path();
        fs::current_path(root / "cwd");
    }
    void TearDown() override {
        // Leaving the tree comes first, so that the process does not stand in a directory that is
        // being removed.
        fs::current_path(oldCwd);
        fs::remove_all(root);
    }
    // A script that records its arguments in `log`.
    void script(const fs::path& path, bool executable = true) {
        // The log line is the path the script was started by, a bar, and its arguments joined by
        // blanks. It is appended, so a second start would show as a second line.
        std::ofstream(path) << "#!/bin/sh\necho \"$0|$*\" >> " << (root / "log").string() << "\n";
        // Without the execute bit the file can still be found but not started, which the failure
        // test needs.
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    // Gives an empty string when no script has run, since the log does not exist then.
    std::string log() {
        std::ifstream in(root / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::unique_ptr<ViewerHarness> viewer(const std::string& tag) {
        BookBuilder b;
        b.packed(false);
        b.line(tag + " the tag");
        b.line("after");
        auto h = std::make_unique<ViewerHarness>(b.build());
        h->v.setup.pathValue = (root / "bin").string();
        h->session.launch.swapDirectory = (root / "swap").string();
        EXPECT_EQ(h->start(), ViewerHarness::kRunning);
        return h;
    }
    fs::path root, oldCwd;
};

TEST_F(RunProgramTest, NameOnPathWithComAdded) {
    script(root / "bin" / "edit.com");
    auto h = viewer("[X:edit a \"b c\"]");
    // X runs the tag and the blank answers the pause after the successful run.
    h->backend.key('X').key(' ');
    EXPECT_EQ(h->run(), testing::kScriptEnded);
    // "edit" is not found as it stands, so the search goes on to "edit.com". The quotes group "b
    // c" and are gone from the log. The expected path is canonical because a file found on the
    // search path goes through fullPath.
    EXPECT_EQ(log(), fs::canonical(root / "bin" / "edit.com").string() + "|a b c\n");
    EXPECT_EQ(h->session.launch.execResult, 0);
}

TEST_F(RunProgramTest, NameWithDotInCurrentDirectoryNotSearched) {
    script(root / "cwd" / "read.me");
    script(root / "bin" / "read.me");
    auto h = viewer("[X:READ.ME]");
    h->backend.key('X').key(' ');
    EXPECT_EQ(h->run(), testing::kScriptEnded);
    // The file in the current directory is found first, so the copy in bin is not reached. Its
    // path is used with the spelling on disk and not made absolute, hence "./read.me".
    EXPECT_EQ(log(), "./read.me|\n");
}

// Two files whose names differ only in letter case: the spelling the tag
// writes runs; a spelling that matches neither exactly runs the upper-cased
// one, then any other; the reader is shown the upper-cased name.
TEST_F(RunProgramTest, ExactSpellingOfTheTagFirst) {
    // The first two scripts are separate files only where the file system tells upper from lower
    // case, and the test relies on that.
    script(root / "bin" / "prog.sh");
    script(root / "bin" / "PROG.SH");
    script(root / "bin" / "Other.sh");
    struct Case {
        std::string tag;
        fs::path runs;
    };
    for (const Case& c : {Case{"[X-P:prog.sh]", root / "bin" / "prog.sh"}, Case{"[X-P:PROG.SH]", root / "bin" / "PROG.SH"},
                          Case{"[X-P:Prog.Sh]", root / "bin" / "PROG.SH"}, Case{"[X-P:other.SH]", root / "bin" / "Other.sh"}}) {
        // The scripts append, so the log of the case before has to go first.
        fs::remove(root / "log");
        auto h = viewer(c.tag);
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_EQ(log(), fs::canonical(c.runs).string() + "|\n") << c.tag;
        // The tag begins with the 5 characters "[X-P:" and ends with a bracket, so size - 6
        // characters from index 5 are the name: 13 - 6 = 7 for "prog.sh".
        EXPECT_NE(h->backend.stdoutText.find("Executing " + upperCase(c.tag.substr(5, c.tag.size() - 6)) + "\n"),
                  std::string::npos)
            << c.tag;
    }
}

// A name with a directory part: each part matched without regard to case,
// relative to the current directory or from the root.
TEST_F(RunProgramTest, DirectoryPartsInAnyCase) {
    fs::create_directories(root / "cwd" / "Sub");
    script(root / "cwd" / "Sub" / "run.sh");
    fs::create_directories(root / "Tools");
    script(root / "Tools" / "Mark");
    std::string absoluteUpper = (root / "TOOLS" / "MARK").string();
    // The whole path is upper-cased, the temporary directory included, so every part from the root
    // down has to be matched without regard to case. The cast is needed because toupper is
    // undefined for negative char values.
    for (char& ch : absoluteUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        std::string tag;
        std::string logged;
    };
    // A name with a directory part is found as named and not expanded: the two relative tags log
    // "Sub/run.sh" with the spelling on disk, though the tags write it differently.
    for (const Case& c : {Case{"[X -P:sub/run.sh one]", "Sub/run.sh|one\n"},
                          Case{"[X-P:SUB/RUN.SH]", "Sub/run.sh|\n"},
                          Case{"[X-P:" + absoluteUpper + " x]", (root / "Tools" / "Mark").string() + "|x\n"}}) {
        fs::remove(root / "log");
        auto h = viewer(c.tag);
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_EQ(h->session.launch.execResult, 0) << c.tag;
        EXPECT_EQ(log(), c.logged) << c.tag;
    }
}

TEST_F(RunProgramTest, FailureMessages) {
    // Present in bin but not executable, so the lookup succeeds and the start fails. Code 5 is
    // neither 2 nor 8 and gets the general message.
    script(root / "bin" / "plain", false);
    struct Case {
        const char* tag;
        int code;
        const char* row10;
    };
    const Case cases[] = {
        {"[X:nosuch]", 2, "NOSUCH not found.  Press any key."},
        {"[X:plain]", 5, "Cannot execute PLAIN   Press any key."},
    };
    for (const Case& c : cases) {
        auto h = viewer(c.tag);
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);  // waits for a key
        EXPECT_EQ(h->session.launch.execResult, c.code) << c.tag;
        const std::string row = h->row(10);
        const std::string text = c.row10;
        // "NOSUCH not found.  Press any key." has 33 characters, so x is (80 - 33) / 2 = 23. The
        // row string counts from 0 and cell() from 1, hence x + 1 for the attribute.
        const std::size_t x = (80 - text.size()) / 2;
        EXPECT_EQ(row.substr(x, text.size()), text) << c.tag;
        EXPECT_EQ(h->cell(static_cast<int>(x) + 1, 10).attr, composeAttribute(14, 0));
        EXPECT_TRUE(h->backend.fullScreen);
        EXPECT_NE(h->backend.stdoutText.find("Executing "), std::string::npos);
    }
}

// The codes the swap engine reports: 8 gives the four-row advice, 1 (the
// image could not be stored) the "Cannot execute " line.
TEST_F(RunProgramTest, EngineResultMessages) {
    script(root / "bin" / "prog");
    struct Case {
        int code;
        std::vector<std::string> rows;  // rows 10 ..
    };
    const Case cases[] = {
        {8,
         {"Not enough memory to run program.", "Consider increasing the availability of",
          "either EMS memory or disk space on current drive.", "Press any key."}},
        {1, {"Cannot execute PROG   Press any key."}},
    };
    for (const Case& c : cases) {
        auto h = viewer("[X:prog]");
        // The hook is a plain function pointer, so its lambda cannot capture the case. A static
        // variable carries the code instead and is set anew for each case.
        static int result = 0;
        result = c.code;
        SwapHooks hooks;
        // Answering true sends the run to execHook, which returns the code without starting the
        // script. shutdownHook stays null, which runProgram allows.
        hooks.initHook = [](void*, const std::uint8_t*, const std::string&) { return true; };
        hooks.execHook = [](void*, const std::string&, const std::string&) { return result; };
        h->session.launch.hooks = hooks;
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_EQ(h->session.launch.execResult, c.code);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int y = 10 + static_cast<int>(i);
            const std::string& text = c.rows[i];
            const std::size_t x = (80 - text.size()) / 2;
            EXPECT_EQ(h->row(y).substr(x, text.size()), text) << c.code << " row " << y;
            EXPECT_EQ(h->cell(static_cast<int>(x) + 1, y).attr, composeAttribute(14, 0)) << c.code << " row " << y;
        }
        // The row under the last message line must be blank. For code 1 this is row 11, which
        // shows that none of the longer advice appears there.
        EXPECT_EQ(h->row(10 + static_cast<int>(c.rows.size())).find_first_not_of(' '), std::string::npos) << c.code;
    }
}

// Ctrl-Break at the pause after a program ends quire with 255 and ^C, as at
// every other wait, instead of counting as the key that returns.
TEST_F(RunProgramTest, CtrlBreakAtThePauseEndsWith255) {
    script(root / "bin" / "prog");
    auto h = viewer("[X:prog]");
    // The break is queued behind X, so it arrives while the pause waits on the normal screen.
    h->backend.key('X').ctrlBreak();
    EXPECT_EQ(h->run(), 255);
    EXPECT_NE(h->backend.stdoutText.find("Press any key to return to text viewer\n^C\n"), std::string::npos)
        << h->backend.stdoutText;
    // quire ends from the normal screen; the viewer's screen is not set up again on the way out.
    EXPECT_FALSE(h->backend.fullScreen);
}

TEST_F(RunProgramTest, PauseUnlessNoPauseAndScreenTakenBack) {
    script(root / "bin" / "prog");
    {
        auto h = viewer("[X:prog]");
        h->backend.key('X');  // the pause takes the next key: none left
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_NE(h->backend.stdoutText.find("Press any key to return to text viewer"), std::string::npos);
        // The script ends inside the pause, before setUpScreen is reached, so the normal screen is
        // still showing.
        EXPECT_FALSE(h->backend.fullScreen);
    }
    {
        auto h = viewer("[X-P:prog]");
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_EQ(h->backend.stdoutText.find("Press any key"), std::string::npos);
        EXPECT_TRUE(h->backend.fullScreen);
        EXPECT_EQ(h->row(3).substr(0, 5), "after");
    }
    {
        auto h = viewer("[X-P:nosuch]");  // a failure still waits
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        // The option only drops the pause after a success. The failure message does not look at
        // noPause and waits, so it is still on the screen when the script ends.
        EXPECT_NE(h->row(10).find("NOSUCH not found."), std::string::npos);
    }
}

TEST(IsStaleSwapFile, TwoOrMoreDaysBeforeToday) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;  // 10 March 2024, noon
    tm.tm_mday = 10;
    // Noon keeps a clock change of an hour between two of the dates from moving either of them to
    // another day.
    tm.tm_hour = 12;
    // A negative value lets mktime find out whether summer time applies on that date; the copies
    // below need the same, as their date may fall on the other side of a change.
    tm.tm_isdst = -1;
    const std::time_t now = std::mktime(&tm);
    const auto daysAgo = [&](int d) {
        std::tm t = tm;
        // The day may drop to zero or below, and mktime carries it into earlier months: 10 - 366 =
        // -356 becomes 10 March 2023.
        t.tm_mday -= d;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    EXPECT_FALSE(isStaleSwapFile(now, now));
    // Yesterday's file differs by one day and is still fresh; two days is the first stale
    // difference. A date five days ahead gives -5, which is below the limit, so such a file is
    // kept.
    EXPECT_FALSE(isStaleSwapFile(daysAgo(1), now));
    EXPECT_TRUE(isStaleSwapFile(daysAgo(2), now));
    EXPECT_TRUE(isStaleSwapFile(daysAgo(3), now));
    EXPECT_TRUE(isStaleSwapFile(daysAgo(25), now));   // late last month
    EXPECT_TRUE(isStaleSwapFile(daysAgo(366), now));  // the same date a year ago
    EXPECT_FALSE(isStaleSwapFile(daysAgo(-5), now));  // a date to come
}

TEST_F(RunProgramTest, SwapFileNames) {
    const fs::path dir = root / "swap";
    // Makes a file under one of the nine names and sets its times back by whole days. The stale
    // case uses 3 days, so an hour's clock change cannot bring it under the limit of two.
    const auto leftover = [&](char digit, int daysOld) {
        const fs::path p = dir / (std::string("mvswap") + digit + ".$$$");
        std::ofstream(p) << "x";
        const std::time_t t = std::time(nullptr) - daysOld * 86400;
        utimbuf times{t, t};
        ::utime(p.c_str(), &times);
    };
    const std::time_t now = std::time(nullptr);
    {
        LauncherState s;
        // Choosing a name does not create the file, so the directory is still empty afterwards and
        // the next step has to put the leftover there itself.
        EXPECT_EQ(chooseSwapFileName(s, dir.string(), now), (dir / "mvswap1.$$$").string());
        leftover('1', 0);
        EXPECT_EQ(chooseSwapFileName(s, dir.string(), now), (dir / "mvswap2.$$$").string());  // fresh: next digit
        // The advanced digit stays in the state, so a later choice with the same state starts at
        // 2.
        EXPECT_EQ(s.swapBaseName, "mvswap2.$$$");
    }
    {
        // A new state starts at digit 1 again, whatever the block before did to its own.
        LauncherState s;
        leftover('1', 3);  // stale: deleted and its name used
        EXPECT_EQ(chooseSwapFileName(s, dir.string(), now), (dir / "mvswap1.$$$").string());
        // The stale file is deleted and the same name tried again; now it is free and is returned
        // without a new file being made.
        EXPECT_FALSE(fs::exists(dir / "mvswap1.$$$"));
    }
    {
        LauncherState s;
        for (char d = '1'; d <= '9'; ++d) leftover(d, 0);
        EXPECT_EQ(chooseSwapFileName(s, dir.string(), now), "");  // nothing is overwritten
        // The digit climbs from 1 to 9 and stops there, since none of the nine files is old enough
        // to delete. The empty name tells the caller that no swap file can be made.
        EXPECT_EQ(s.swapBaseName, "mvswap9.$$$");
        for (char d = '1'; d <= '9'; ++d) EXPECT_TRUE(fs::exists(dir / (std::string("mvswap") + d + ".$$$")));
    }
}

// With the engine in the hooks: a run stores the image in a swap file, and
// -S never makes one; nine fresh names mean a run without swapping.
TEST_F(RunProgramTest, RunsThroughTheSwapHooks) {
    // The program lists the swap directory while it runs, so the log shows whether a swap file
    // existed at that moment. The log lies outside that directory and does not list itself.
    std::ofstream(root / "bin" / "look") << "#!/bin/sh\nls " << (root / "swap").string() << " >> "
                                         << (root / "log").string() << "\n";
    fs::permissions(root / "bin" / "look", fs::perms::owner_all);
    struct Case {
        const char* tag;
        bool nineTaken;
        // The expected listing; in the last case it is only a label, as there the lines are
        // counted instead.
        const char* seen;
    };
    const Case cases[] = {
        {"[X-P:look]", false, "mvswap1.$$$\n"},
        {"[X-P-S:look]", false, ""},
        {"[X-P:look]", true, "9 files"},
    };
    for (const Case& c : cases) {
        fs::remove(root / "log");
        // Files left by the case before would show in this case's listing or take a name from it.
        for (const auto& e : fs::directory_iterator(root / "swap")) fs::remove(e.path());
        if (c.nineTaken) {
            for (char d = '1'; d <= '9'; ++d) std::ofstream(root / "swap" / (std::string("mvswap") + d + ".$$$")) << "x";
        }
        ArenaOwner arena;
        ASSERT_TRUE(createArena(arena.arena, 65536));
        // A byte pattern that repeats only after 256 bytes, as 13 is odd: index 20 holds 260 - 256
        // = 4. Image bytes that came back shifted or cleared would fail the comparison at the end.
        for (std::size_t i = 0; i < 65536; ++i) arena.arena.base[i] = static_cast<std::uint8_t>(i * 13);
        SwapEngine engine;
        initSwapEngine(engine, &arena.arena);
        // With expanded memory off, the store has to be a swap file, which the listing can see.
        engine.useExpandedMemory = false;
        auto h = viewer(c.tag);
        // The hooks and the end of the image are set on the new session before X is queued, since
        // runProgram reads both at the moment of the run.
        h->session.launch.hooks = swapHooksFor(engine);
        // One past the last byte of the arena, so the whole 65536 bytes are in the image.
        h->session.launch.lastToSave = arena.arena.base + 65536;
        h->backend.key('X');
        EXPECT_EQ(h->run(), testing::kScriptEnded);
        EXPECT_EQ(h->session.launch.execResult, 0);
        const std::string seen = log();
        if (c.nineTaken) {
            // Nine lines are the nine files made beforehand: none was deleted and none added. The
            // program still ran, because runProgram starts it directly when initHook declines.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 9) << c.tag;
        } else {
            EXPECT_EQ(seen, c.seen) << c.tag;
        }
        // Holds in all three cases, whether the swap file was released after the run or never
        // made.
        EXPECT_FALSE(engine.swapFileAllocated);
        for (std::size_t i = 0; i < 65536; ++i) ASSERT_EQ(arena.arena.base[i], static_cast<std::uint8_t>(i * 13));
    }
}

}  // namespace
}  // namespace quire
