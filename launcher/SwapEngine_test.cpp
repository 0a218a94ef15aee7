// The swap engine on a real arena and real stores, through faulty media:
// store choice, the image's round trip, and the exit codes of the failures
// after the image has left memory (in a child process).
#include "launcher/SwapEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Process.h"
#include "tests/support/FaultySwapMedia.h"

namespace quire {
namespace {

// Exercises the swap engine on a patterned arena of 150000 bytes, with failures switched on
// through a fault-injecting media object. The fixture fills the arena, prepares the engine and
// makes an empty directory; the tests reserve a store, often run a real program, and compare the
// arena with the same formula that filled it. Tables of cases build local engines on the shared
// arena, so one case's flags do not reach the next. Failures that end the process run in a child,
// whose exit code is checked.
constexpr std::int64_t kImage = 150000;

class SwapEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createArena(arena.arena, kImage));
        // i * 7 alone repeats every 256 bytes, and both block sizes are multiples of 256, so
        // blocks restored in the wrong order would look right. The i / 251 term shifts the pattern
        // and makes them differ.
        for (std::int64_t i = 0; i < kImage; ++i) arena.arena.base[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        initSwapEngine(engine, &arena.arena);
        engine.media = &media;
        // A directory of its own, new for every test: process ids come round again.
        std::string pattern = (std::filesystem::temp_directory_path() / "quire-swap-XXXXXX").string();
        // mkdtemp replaces the X characters in pattern itself, so dir can only be taken from it
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        swapName = (dir / "mvswap1.$$$").string();
    }
    void TearDown() override {
        // The store is closed before its directory goes. Tests that already released it, or never
        // had one, are fine, as shutdownSwap checks the flags.
        shutdownSwap(engine);
        std::filesystem::remove_all(dir);
    }
    // One past the last byte, so the whole arena is the image.
    const std::uint8_t* top() const { return arena.arena.base + kImage; }
    bool imageIntact() const {
        for (std::int64_t i = 0; i < kImage; ++i) {
            if (arena.arena.base[i] != static_cast<std::uint8_t>(i * 7 + i / 251)) return false;
        }
        return true;
    }
    std::uint64_t swapFileSize() const {
        struct stat st {};
        // Asks the open descriptor rather than the name; a failed call gives 0, which cannot match
        // the expected image size.
        return ::fstat(engine.swapFile.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

    ArenaOwner arena;
    SwapEngine engine;
    SwapFaults faults;
    // Works on faults by reference, so a test can switch a fault on after initSwap has succeeded.
    // faults is declared first and therefore outlives it.
    FaultySwapMedia media{faults};
    std::filesystem::path dir;
    std::string swapName;
};

TEST_F(SwapEngineTest, ExpandedMemoryFirstInSixteenKilobytePages) {
    ASSERT_TRUE(initSwap(engine, top(), swapName));
    EXPECT_TRUE(engine.emsAllocated);
    EXPECT_FALSE(engine.swapFileAllocated);
    EXPECT_EQ(engine.bytesToSwap, kImage);
    EXPECT_EQ(engine.ems.pages, 10);
    // Nine full pages hold 147456 bytes, which leaves 2544 for the tenth.
    EXPECT_EQ(kImage - 9 * static_cast<std::int64_t>(kExpandedPageSize), 2544);
    // A usable file name was passed, yet no file appears while expanded memory serves as the
    // store.
    EXPECT_FALSE(std::filesystem::exists(swapName));
    EXPECT_EQ(execWithSwap(engine, "/bin/true", ""), 0);
    EXPECT_TRUE(imageIntact());
    EXPECT_TRUE(arena.arena.accessible);
    // The last page holds the image's last 2,544 bytes and zeros after them.
    ASSERT_TRUE(mapExpandedPage(engine.ems, 9));
    EXPECT_EQ(engine.ems.frame[2543], arena.arena.base[kImage - 1]);
    EXPECT_EQ(engine.ems.frame[2544], 0);
}

// The cases sit on both sides of each limit: 10 pages are exactly enough and 9 are one short,
// while free space of 150000 fails and 150001 passes. A free space of -1 is refused because it is
// below the image size.
TEST_F(SwapEngineTest, StoreChoice) {
    struct Case {
        const char* what;
        bool useExpanded;
        int pageLimit;
        bool noFrame;
        std::optional<std::int64_t> free;
        bool ready, ems, file;
    };
    const Case cases[] = {
        {"enough pages", true, 10, false, {}, true, true, false},
        {"too few pages: the file", true, 9, false, {}, true, false, true},
        {"no page frame: the file", true, -1, true, {}, true, false, true},
        {"expanded memory not wanted: the file", false, -1, false, {}, true, false, true},
        {"free space equal to the image is refused", false, -1, false, kImage, false, false, false},
        {"one byte more is enough", false, -1, false, kImage + 1, true, false, true},
        {"free space unknown", false, -1, false, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SwapEngine e;
        initSwapEngine(e, &arena.arena);
        SwapFaults f;
        f.pageLimit = c.pageLimit;
        f.noPageFrame = c.noFrame;
        f.freeSpace = c.free;
        FaultySwapMedia m(f);
        e.media = &m;
        e.useExpandedMemory = c.useExpanded;
        EXPECT_EQ(initSwap(e, top(), swapName), c.ready) << c.what;
        EXPECT_EQ(e.emsAllocated, c.ems) << c.what;
        EXPECT_EQ(e.swapFileAllocated, c.file) << c.what;
        // The file must exist exactly when the flag says so; a refused reservation leaves nothing
        // behind.
        EXPECT_EQ(std::filesystem::exists(swapName), c.file) << c.what;
        shutdownSwap(e);
        // The next case uses the same name, and an existing name would make its file creation
        // fail.
        EXPECT_FALSE(std::filesystem::exists(swapName)) << c.what;
    }
    // No expanded memory at all: the file as well.
    SwapEngine e;
    initSwapEngine(e, &arena.arena);
    SwapFaults f;
    f.noExpandedMemory = true;
    FaultySwapMedia m(f);
    e.media = &m;
    EXPECT_TRUE(initSwap(e, top(), swapName));
    EXPECT_FALSE(e.emsAllocated);
    EXPECT_TRUE(e.swapFileAllocated);
    shutdownSwap(e);
}

TEST_F(SwapEngineTest, SwapFileIsNewAndPrivate) {
    engine.useExpandedMemory = false;
    ASSERT_TRUE(initSwap(engine, top(), swapName));
    struct stat st {};
    // lstat does not follow a link, so the mode belongs to the name itself.
    ASSERT_EQ(::lstat(swapName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Without this the next initSwap would be refused for the held store, not for the existing
    // name, and the link could not be created.
    shutdownSwap(engine);
    // An existing name (even a link) is never opened.
    std::filesystem::create_symlink("/dev/null", swapName);
    EXPECT_FALSE(initSwap(engine, top(), swapName));
}

TEST_F(SwapEngineTest, NoNameNoEmptyImageNoSecondStore) {
    engine.useExpandedMemory = false;
    EXPECT_FALSE(initSwap(engine, top(), ""));
    // The base as the end makes an image of zero bytes.
    EXPECT_FALSE(initSwap(engine, arena.arena.base, swapName));
    engine.useExpandedMemory = true;
    ASSERT_TRUE(initSwap(engine, top(), swapName));
    // The refusal comes before any state changes, so the first store keeps its ten pages.
    EXPECT_FALSE(initSwap(engine, top(), swapName));
    EXPECT_TRUE(engine.emsAllocated);
    EXPECT_EQ(engine.ems.pages, 10);
}

TEST_F(SwapEngineTest, ShutdownWithoutStoreDoesNothing) {
    shutdownSwap(engine);
    EXPECT_FALSE(engine.emsAllocated || engine.swapFileAllocated);
    swapExitHook(engine);
    // SetUp installed the hook and the first call cleared it, so this one returns at once.
    swapExitHook(engine);
}

// The guard's destructor runs at the closing brace of the inner block and calls the hook, so the
// file is gone before TearDown.
TEST_F(SwapEngineTest, ExitHookReleasesAHeldStore) {
    engine.useExpandedMemory = false;
    ASSERT_TRUE(initSwap(engine, top(), swapName));
    { SwapExitGuard guard(engine); }
    EXPECT_FALSE(engine.swapFileAllocated);
    EXPECT_FALSE(std::filesystem::exists(swapName));
}

TEST_F(SwapEngineTest, MissingProgramReturnsTwoAfterTheRoundTrip) {
    engine.useExpandedMemory = false;
    ASSERT_TRUE(initSwap(engine, top(), swapName));
    // The 2 is the start error handed back by spawnAndWait; a failure to store would have given 1.
    EXPECT_EQ(execWithSwap(engine, (dir / "no-such-program").string(), "a b"), 2);
    EXPECT_EQ(swapFileSize(), static_cast<std::uint64_t>(kImage));  // it went out ...
    EXPECT_TRUE(imageIntact());                                     // ... and came back
    // The same store serves a second run: the file is positioned again and its blocks are
    // overwritten.
    EXPECT_EQ(execWithSwap(engine, "/bin/true", ""), 0);
    EXPECT_TRUE(imageIntact());
}

TEST_F(SwapEngineTest, FailuresBeforeTheRunLeaveTheViewerIntact) {
    struct Case {
        const char* what;
        bool file;
        // A lambda without captures converts to this plain function pointer.
        void (*arm)(SwapFaults&);
    };
    const Case cases[] = {
        {"page map while storing", false, [](SwapFaults& f) { f.failMapAfter = 3; }},
        {"seek while storing", true, [](SwapFaults& f) { f.failSeekAfter = 0; }},
        {"write while storing", true, [](SwapFaults& f) { f.failWriteAfter = 2; }},
        {"shrink refused (expanded)", false, [](SwapFaults& f) { f.refuseShrink = true; }},
        {"shrink refused (file)", true, [](SwapFaults& f) { f.refuseShrink = true; }},
    };
    for (const Case& c : cases) {
        SwapEngine e;
        initSwapEngine(e, &arena.arena);
        SwapFaults f;
        FaultySwapMedia m(f);
        e.media = &m;
        e.useExpandedMemory = !c.file;
        ASSERT_TRUE(initSwap(e, top(), swapName)) << c.what;
        // Switched on only after the store is reserved, so the fault strikes inside execWithSwap.
        c.arm(f);
        // The marker file shows whether the program ran.
        const std::string marker = (dir / "ran").string();
        EXPECT_EQ(execWithSwap(e, "/usr/bin/touch", marker), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(marker)) << c.what;
        EXPECT_TRUE(arena.arena.accessible) << c.what;
        // The arena is shared by all cases, so damage here would spoil the following ones too.
        EXPECT_TRUE(imageIntact()) << c.what;
        shutdownSwap(e);
    }
    SwapEngine none;
    initSwapEngine(none, &arena.arena);
    EXPECT_EQ(execWithSwap(none, "/bin/true", ""), 1);  // no store at all
}

// Failures once the image is out end the process; run in a child.
using SwapEngineDeathTest = SwapEngineTest;

// The fault counters run on from storing to reading back. Storing uses one seek, so failSeekAfter
// = 1 lets it pass and stops the second. It also maps ten pages, so 10 + 4 fails on the fifth page
// read back.
TEST_F(SwapEngineDeathTest, ExitCodesAfterTheImageLeftMemory) {
    struct Case {
        const char* what;
        bool file;
        void (*arm)(SwapFaults&);
        int code;
    };
    const Case cases[] = {
        {"grow-back refused", true, [](SwapFaults& f) { f.refuseGrow = true; }, 255},
        {"grow-back refused (expanded)", false, [](SwapFaults& f) { f.refuseGrow = true; }, 255},
        {"seek while reading back", true, [](SwapFaults& f) { f.failSeekAfter = 1; }, 254},
        {"read error", true, [](SwapFaults& f) { f.failReadAfter = 2; }, 254},
        {"short read", true, [](SwapFaults& f) { f.shortReadAfter = 0; }, 254},
        {"image changed in the file", true, [](SwapFaults& f) { f.corruptReadBack = true; }, 254},
        {"page map while reading back", false, [](SwapFaults& f) { f.failMapAfter = 10 + 4; }, 253},
        {"image changed in expanded memory", false, [](SwapFaults& f) { f.corruptReadBack = true; }, 253},
    };
    // Forked where it stands, the child works in this test's directory, which
    // TearDown removes with whatever the child left there.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Case& c : cases) {
        const auto run = [&] {
            engine.useExpandedMemory = !c.file;
            // 90 and 91 lie outside the expected 253 to 255, so a failed reservation or a run that
            // survives cannot pass for the wanted exit.
            if (!initSwap(engine, top(), swapName)) ::_exit(90);
            // This changes the child's copy of faults only; the parent's engine and faults stay
            // untouched for the next case.
            c.arm(faults);
            execWithSwap(engine, "/bin/true", "");
            ::_exit(imageIntact() ? 0 : 91);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.code), "") << c.what;
        std::filesystem::remove(swapName);  // the child leaves its store behind
    }
}

TEST(SplitArgumentsInto, QuotesGroupWordsWithinTheBuffer) {
    char buffer[64];
    char* argv[8];
    // The count includes the program name. Runs of spaces separate words without making empty
    // ones, and quotes may open inside a word, so d"e f"g becomes the single word "de fg".
    EXPECT_EQ(splitArgumentsInto("prog", "  a \"b c\"  d\"e f\"g ", buffer, sizeof buffer, argv, 8), 4);
    EXPECT_STREQ(argv[0], "prog");
    EXPECT_STREQ(argv[1], "a");
    EXPECT_STREQ(argv[2], "b c");
    EXPECT_STREQ(argv[3], "de fg");
    EXPECT_EQ(argv[4], nullptr);
    // Four slots hold the name, two words and the closing null pointer; the remaining words are
    // dropped.
    EXPECT_EQ(splitArgumentsInto("prog", "a b c d e f g h i", buffer, sizeof buffer, argv, 4), 3);
    EXPECT_EQ(argv[3], nullptr);
}

}  // namespace
}  // namespace quire
