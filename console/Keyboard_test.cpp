// Tests of key reading, upper-casing, the line editor and the prompt. Editor
// positions are relative to the run-time text window (the whole screen unless
// a test narrows it).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "platform/HeadlessBackend.h"

namespace quire {
namespace {

// One scripted keystroke. The same number means different keys depending on the flag: ordinary 27
// is Esc, extended 27 is Alt+], so the pair always travels together.
struct Key {
    std::uint8_t code;
    bool extended;
};
Key ch(std::uint8_t c) { return Key{c, false}; }
Key ext(std::uint8_t scan) { return Key{scan, true}; }
const Key kEnterKey = ch(13), kEscKey = ch(27), kBack = ch(8);

// Queues the keys in the order given. The whole script is queued before the code under test runs,
// so it has to end with a key that makes the editor return.
void script(HeadlessBackend& backend, const std::vector<Key>& keys) {
    for (const Key& k : keys) k.extended ? backend.extended(k.code) : backend.key(k.code);
}

// Gives each test a fresh headless 25-row screen. The backend is declared before the console
// because members are built in declaration order and the console is constructed from it.
class KeyboardTest : public testing::Test {
protected:
    HeadlessBackend backend{25};
    Console con{backend};

    void SetUp() override {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
    }
    // Reads the console's own cells at absolute, 1-based screen positions, whatever text window is
    // set. What was last shown to the user is in backend.presented instead, and may be older.
    std::string chars(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(con.screen.at(x + i, y).ch));
        return s;
    }
};

TEST_F(KeyboardTest, ReadKeyPresentsAndSetsTheExtendedFlag) {
    writeAttrText(con, 1, 1, 0x07, "before");
    backend.key('a').extended(0x51);
    EXPECT_EQ(readKey(con), (PcKey{'a', false}));
    // Two keys are queued but one readKey presents once, before its wait. The text written above
    // therefore reaches the backend without an explicit present.
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.rowText(1).substr(0, 6), "before");
    EXPECT_EQ(readKey(con), (PcKey{0x51, true}));
}

TEST_F(KeyboardTest, CtrlBreakEndsTheProgramWith255AfterGivingTheTerminalBack) {
    backend.ctrlBreak();
    try {
        readKey(con);
        // FAIL records the failure and returns from the test instead of throwing, so it can't be
        // caught below as a ProgramExit.
        FAIL() << "readKey returned after Ctrl-Break";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 255);
    }
    // Full screen is left before the ^C line is written, so the line lands on the normal screen.
    EXPECT_EQ(backend.leaves, 1);
    EXPECT_FALSE(backend.fullScreen);
    EXPECT_EQ(backend.stdoutText, "^C\n");
}

TEST_F(KeyboardTest, ResizeIsReportedWhenTheCallerAcceptsIt) {
    backend.resize(30).key('x');
    EXPECT_EQ(readKey(con, {.resize = true}), (KeyInput{KeyInput::Kind::Resize, {}, 0}));
    // An accepted resize returns before readKey touches the screen, so the size is still 25 rows
    // here. The caller has to call refreshScreenSize itself, which then yields 30.
    EXPECT_EQ(con.screen.rows, 25);
    EXPECT_EQ(refreshScreenSize(con), 30);
    EXPECT_EQ(backend.keysLeft(), 1u);
}

TEST_F(KeyboardTest, ResizeIsAbsorbedOtherwise) {
    backend.resize(30).key('x');
    // With only the wheel accepted, the resize is handled inside the wait: the size is refreshed,
    // the screen is presented again at 30 rows, and the loop goes on to the x.
    EXPECT_EQ(readKey(con, {.wheel = true}), (KeyInput{KeyInput::Kind::Key, PcKey{'x', false}, 0}));
    EXPECT_EQ(con.screen.rows, 30);
    EXPECT_EQ(backend.presented.rows, 30);
}

TEST_F(KeyboardTest, TerminalGoneEndsTheProgramAsAHangup) {
    backend.key('x').hangup();
    // Events are taken in order, so a key typed before the hangup is still delivered and only the
    // next wait ends the program.
    EXPECT_EQ(readKey(con), (PcKey{'x', false}));
    try {
        readKey(con);
        FAIL() << "readKey returned after the terminal went away";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, kHangupExitCode);
    }
    EXPECT_FALSE(backend.fullScreen);
}

TEST_F(KeyboardTest, WheelIsReportedWhenTheCallerAcceptsIt) {
    backend.wheel(-1).wheel(1).key('x');
    const KeyAccept wheel{.wheel = true};
    // The notch count comes through with its sign unchanged, one event per call, while ordinary
    // keys still arrive as keys.
    EXPECT_EQ(readKey(con, wheel), (KeyInput{KeyInput::Kind::Wheel, {}, -1}));
    EXPECT_EQ(readKey(con, wheel), (KeyInput{KeyInput::Kind::Wheel, {}, 1}));
    EXPECT_EQ(readKey(con, wheel), (KeyInput{KeyInput::Kind::Key, PcKey{'x', false}, 0}));
}

TEST_F(KeyboardTest, WheelIsDroppedOtherwise) {
    backend.wheel(3).key('x');
    EXPECT_EQ(readKey(con, {.resize = true}), (KeyInput{KeyInput::Kind::Key, PcKey{'x', false}, 0}));
    // A job polling for Esc sees no key in a wheel notch.
    backend.wheel(1);
    EXPECT_FALSE(keyPressed(con));
}

// A backend that notes what the console's wait accepts while it waits.
class WatchingBackend : public HeadlessBackend {
public:
    // Set after construction, because the console needs the backend first. It must be set before
    // the first wait, which dereferences it.
    const Console* con = nullptr;
    std::vector<KeyAccept> seen;
    KeyEvent waitKey() override {
        // Stores a copy taken during the wait, since readKey resets the accept set as soon as it
        // returns or throws.
        seen.push_back(con->keyboard.waiting);
        return HeadlessBackend::waitKey();
    }
};

TEST(KeyboardWait, ShowsWhatItAcceptsOnlyWhileItWaits) {
    WatchingBackend backend;
    Console con{backend};
    backend.con = &con;
    backend.key('x').key('y').ctrlBreak();
    readKey(con, {.resize = true, .wheel = true});
    EXPECT_FALSE(con.keyboard.waiting.resize || con.keyboard.waiting.wheel);
    readKey(con);
    // A wait that ends the program leaves nothing behind either.
    EXPECT_THROW(readKey(con, {.wheel = true}), ProgramExit);
    EXPECT_FALSE(con.keyboard.waiting.resize || con.keyboard.waiting.wheel);
    ASSERT_EQ(backend.seen.size(), 3u);
    EXPECT_TRUE(backend.seen[0].resize && backend.seen[0].wheel);
    EXPECT_FALSE(backend.seen[1].resize || backend.seen[1].wheel);
    EXPECT_TRUE(!backend.seen[2].resize && backend.seen[2].wheel);
}

// Four keys are queued and three calls each take one, Esc or not, so y is left. A key that isn't
// Esc is consumed and lost to later reads.
TEST_F(KeyboardTest, EscPressedTakesOneWaitingKeyAndIsTrueOnlyForAPlainEsc) {
    EXPECT_FALSE(escPressed(con));  // nothing waiting: nothing read
    backend.key('x').extended(27).key(27).key('y');
    EXPECT_FALSE(escPressed(con));  // x is read and goes
    EXPECT_FALSE(escPressed(con));  // an extended 1Bh (Alt+]) is no Esc
    EXPECT_TRUE(escPressed(con));
    EXPECT_EQ(backend.keysLeft(), 1u);
}

TEST(UpperCase, OnlyLettersAToZChange) {
    EXPECT_EQ(upperCase("abc xyz"), "ABC XYZ");
    EXPECT_EQ(upperCase("09!@[`{~"), "09!@[`{~");
    EXPECT_EQ(upperCase("\x81\xE9\xFF\x7F"), "\x81\xE9\xFF\x7F");
    EXPECT_EQ(upperCase("MiXeD"), "MIXED");
    // The backquote and the opening brace are the neighbours just below a and just above z, so a
    // range that is off by one at either end shows up here.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'`', '`'}, {'{', '{'}, {'5', '5'}, {0xE1, 0xE1}, {0, 0}};
    for (const auto& [in, out] : cases) EXPECT_EQ(upperCaseChar(in), out) << int(in);
}

TEST_F(KeyboardTest, WriteAtGoesThroughTheConsoleOutput) {
    setTextWindow(con, 11, 3, 60, 8);
    setTextAttr(con, 0x2E);
    writeAt(con, 5, 2, "hi");
    // Window column 5 in a window starting at column 11 is screen column 11 + 5 - 1 = 15, and row
    // 2 is 3 + 2 - 1 = 4. whereX stays relative to the window: 5 plus two characters is 7.
    EXPECT_EQ(con.screen.at(15, 4), (ScreenCell{'h', 0x2E}));
    EXPECT_EQ(whereX(con), 7);
}

TEST_F(KeyboardTest, EditCursorIsTheVisibleUnderline) {
    hideCursor(con);
    setEditCursor(con);
    // The cursor was hidden first, so this shows that setting the edit shape also makes it visible
    // again.
    EXPECT_TRUE(con.screen.cursorVisible);
    EXPECT_EQ(con.screen.cursorStart, 6);
    EXPECT_EQ(con.screen.cursorEnd, 7);
    con.keyboard.monoScreen = true;
    setEditCursor(con);
    EXPECT_EQ(con.screen.cursorStart, 12);
    EXPECT_EQ(con.screen.cursorEnd, 13);
}

// One run of editLine: the starting text, the field width and the keys, then what must come out.
// The key and extended fields are the keystroke that ended the edit, and name also becomes the
// test's name.
struct EditCase {
    const char* name;
    std::string initial;
    int width;
    std::vector<Key> keys;
    std::string result;
    std::uint8_t key;
    bool extended;
    int cursorOffset;   // final cursor column minus the field's first column
    std::string shown;  // the field's cells afterwards, as many as given
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Exactly as long as the 37-column field used in the cases, so the field starts full. It is
// defined ahead of the case table because globals in one file are initialised in order of
// definition.
const std::string x37(37, 'x');

// Inherits the fixture, so every case starts with a new console and an Ins pressed in one case
// can't change the insert mode of another.
class EditLine : public KeyboardTest, public testing::WithParamInterface<EditCase> {};

constexpr int kFieldX = 10, kFieldY = 5;

TEST_P(EditLine, Edits) {
    const EditCase& c = GetParam();
    // Dots mark cells the editor never wrote. A trailing dot in a case's shown text proves that
    // output stopped there, and a space proves that the cell was blanked.
    fillBox(con, 1, 1, 80, 25, 7, 0, '.');
    script(backend, c.keys);
    PcKey key;
    const std::string result = editLine(con, kFieldX, kFieldY, c.width, c.initial, key);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(key, (PcKey{c.key, c.extended}));
    EXPECT_EQ(whereX(con) - kFieldX, c.cursorOffset);
    EXPECT_EQ(whereY(con), kFieldY);
    EXPECT_EQ(chars(kFieldX, kFieldY, static_cast<int>(c.shown.size())), c.shown);
    // An empty queue means the edit ended on the last scripted key and not on an earlier one.
    EXPECT_EQ(backend.keysLeft(), 0u);
}

// Fills up to n with spaces; resize would also cut a longer string.
const std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Only an ordinary editable first key clears the initial text. In InsertAtTheLastColumnStays, c
// fills the width of 3 and leaves pos at 3 with the cursor at offset 2, so d finds the buffer
// full. Esc writes hello and 32 blanks and leaves the cursor behind them, at offset 37. With
// abcdefgh in a field of 5, pos starts at 9; Left makes it 8, still beyond the width, so x is
// dropped. A letter pressed first there blanks max(5, 8) = 8 cells.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLine,
    testing::Values(
        EditCase{"EnterAtOnceKeepsTheText", "hello", 37, {kEnterKey}, "hello", 13, false, 5, "hello."},
        EditCase{"FirstLetterReplaces", "hello", 37, {ch('x'), kEnterKey}, "x", 13, false, 1, pad("x", 37) + "."},
        EditCase{"EndFirstKeeps", "hello", 37, {ext(kEnd.code), ch('!'), kEnterKey}, "hello!", 13, false, 6, "hello!"},
        EditCase{"LeftFirstKeeps", "hello", 37, {ext(kLeft.code), ch('!'), kEnterKey}, "hell!o", 13, false, 5, "hell!o"},
        EditCase{"BackspaceFirstKeeps", "hello", 37, {kBack, kEnterKey}, "hell", 13, false, 4, "hell ."},
        EditCase{"EscRestores", "hello", 37, {ext(kEnd.code), ch('a'), ch('b'), kEscKey}, "hello", 27, false, 37,
                 pad("hello", 37) + "."},
        EditCase{"UpEndsKeepingEdits", "abc", 37, {ext(kEnd.code), ch('d'), ext(kUp.code)}, "abcd", kUp.code, true, 4, "abcd"},
        EditCase{"DownEndsKeepingEdits", "abc", 37, {ch('q'), ext(kDown.code)}, "q", kDown.code, true, 1, "q"},
        EditCase{"CapitalHAndPAreText", "", 37, {ch('H'), ch('P'), kEnterKey}, "HP", 13, false, 2, "HP "},
        EditCase{"TildeAndAbove125Refused", "", 37, {ch('a'), ch('~'), ch(127), ch(200), ch('}'), ch(9), kEnterKey},
                 "a}", 13, false, 2, "a} "},
        EditCase{"FullFieldIgnoresInsert", x37, 37, {ext(kEnd.code), ch('y'), kEnterKey}, x37, 13, false, 36, x37 + "."},
        EditCase{"FullFieldOverwritesTheLast", x37, 37, {ext(kIns.code), ext(kEnd.code), ch('a'), ch('b'), kEnterKey},
                 std::string(36, 'x') + "b", 13, false, 36, std::string(36, 'x') + "b."},
        EditCase{"InsertAtTheLastColumnStays", "", 3, {ch('a'), ch('b'), ch('c'), ch('d'), kEnterKey}, "abc", 13,
                 false, 2, "abc."},
        EditCase{"BackspaceAtPosOneDoesNothing", "abc", 37, {ext(kHome.code), kBack, kEnterKey}, "abc", 13, false, 0,
                 "abc."},
        EditCase{"BackspaceInTheMiddle", "abc", 37, {ext(kLeft.code), kBack, kEnterKey}, "ac", 13, false, 1, "ac ."},
        EditCase{"DelPastTheEndChangesNothing", "abc", 37, {ext(kEnd.code), ext(kDel.code), kEnterKey}, "abc", 13, false, 3,
                 "abc ."},
        EditCase{"DelAtHome", "abc", 37, {ext(kHome.code), ext(kDel.code), kEnterKey}, "bc", 13, false, 0, "bc ."},
        EditCase{"RightStopsAfterTheText", "ab", 37,
                 {ext(kHome.code), ext(kRight.code), ext(kRight.code), ext(kRight.code), ch('X'), kEnterKey}, "abX", 13, false, 3,
                 "abX."},
        EditCase{"RightStopsAtTheWidth", "abc", 3, {ext(kHome.code), ext(kRight.code), ext(kRight.code), ext(kRight.code), kEnterKey},
                 "abc", 13, false, 2, "abc."},
        EditCase{"OverwriteAppendsPastTheEnd", "ab", 37, {ext(kIns.code), ch('c'), kEnterKey}, "abc", 13, false, 3, "abc."},
        EditCase{"InsertInTheMiddle", "ac", 37, {ext(kHome.code), ext(kRight.code), ch('b'), kEnterKey}, "abc", 13, false, 2,
                 "abc."},
        EditCase{"OtherKeysIgnored", "ab", 37, {ext(kEnd.code), ch(1), ext(0x3B), ext(0x49), kEnterKey}, "ab", 13, false,
                 2, "ab."},
        EditCase{"LongInitialShowsInFull", "abcdefgh", 5, {ext(kLeft.code), ch('x'), kEnterKey}, "abcdefgh", 13, false, 7,
                 "abcdefgh."},
        EditCase{"LongInitialOverwrittenAtHome", "abcdefgh", 5, {ext(kHome.code), ext(kIns.code), ch('X'), kEnterKey},
                 "Xbcdefgh", 13, false, 1, "Xbcdefgh."},
        EditCase{"LongInitialClearedByALetter", "abcdefgh", 5, {ch('x'), kEnterKey}, "x", 13, false, 1,
                 "x       ."}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, EditorWritesInTheCurrentAttributeRelativeToTheWindow) {
    setTextWindow(con, 11, 3, 60, 8);
    setTextAttr(con, 0x1F);
    backend.key('z').key(13);
    PcKey key;
    EXPECT_EQ(editLine(con, 5, 2, 10, "hi", key), "z");
    EXPECT_EQ(con.screen.at(15, 4), (ScreenCell{'z', 0x1F}));
    // The ten-column field covers screen columns 15 to 24. The first letter blanks all of it in
    // the current attribute, and column 25 stays untouched.
    EXPECT_EQ(con.screen.at(24, 4), (ScreenCell{' ', 0x1F}));
    EXPECT_EQ(con.screen.at(25, 4), ScreenCell{});
    EXPECT_EQ(backend.presented.at(15, 4).ch, 'z');  // shown before Enter was read
}

TEST_F(KeyboardTest, InsertModeIsKeptBetweenPrompts) {
    backend.extended(kIns.code).key(13);
    PcKey key;
    editLine(con, 1, 1, 10, "first", key);
    EXPECT_FALSE(con.keyboard.insertMode);
    // Home comes first so that Z doesn't clear the text. The mode lives in the console's keyboard
    // state, not in the editor, so the earlier Ins still holds: Z overwrites a, giving Zbc. The
    // next Ins switches back and Z is inserted, giving Zabc.
    backend.extended(kHome.code).key('Z').key(13);
    EXPECT_EQ(editLine(con, 1, 2, 10, "abc", key), "Zbc");
    backend.extended(kIns.code).extended(kHome.code).key('Z').key(13);
    EXPECT_EQ(editLine(con, 1, 3, 10, "abc", key), "Zabc");
    EXPECT_TRUE(con.keyboard.insertMode);
}

TEST_F(KeyboardTest, PromptShowsPromptAndFieldThenRedisplaysInTheCallersColours) {
    setTextAttr(con, 0x4E);
    script(backend, {ext(kEnd.code), ch('d'), kEnterKey});
    std::string text = "abc";
    PcKey key;
    const std::string prompt = " Text to find: ";
    promptLine(con, 1, 25, 37, prompt, text, key);
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(key, ordinary(13));
    EXPECT_EQ(textAttr(con), 0x4E);

    // While editing (the last present, before Enter was read).
    const TextScreen& seen = backend.presented;
    // The prompt keeps the caller's background and gets a bright white foreground: (0x4E & 0xF0) |
    // 0x0F = 0x4F. It is 15 characters long, so the 37-column field runs from 16 to 52.
    for (int x = 1; x <= 15; ++x) EXPECT_EQ(seen.at(x, 25).attr, 0x4F) << x;
    for (int x = 16; x <= 52; ++x) EXPECT_EQ(seen.at(x, 25).attr, 0x1F) << x;
    EXPECT_EQ(seen.at(53, 25), ScreenCell{});
    EXPECT_EQ(backend.rowText(25).substr(0, 20), " Text to find: abcd ");

    // Afterwards, in the caller's colours.
    EXPECT_EQ(chars(1, 25, 53), prompt + pad("abcd", 37) + " ");
    for (int x = 1; x <= 52; ++x) EXPECT_EQ(con.screen.at(x, 25).attr, 0x4E) << x;
    // The redisplay writes prompt, text and padding, 15 + 4 + 33 = 52 cells, so the cursor ends at
    // 53. Staying short of the right edge matters on the bottom row, where wrapping could scroll
    // the screen.
    EXPECT_EQ(whereX(con), 53);
    EXPECT_TRUE(con.screen.pendingScrolls.empty());
}

TEST_F(KeyboardTest, PromptEscGivesBackTheTextAndUsesTheMonoField) {
    con.keyboard.monoScreen = true;
    setTextAttr(con, 0x07);
    script(backend, {ch('n'), ch('e'), ch('w'), kEscKey});
    std::string text = "old";
    PcKey key;
    promptLine(con, 3, 10, 8, "File: ", text, key);
    EXPECT_EQ(text, "old");
    EXPECT_EQ(key, ordinary(27));
    // The six-character prompt starts at column 3, so the field begins at column 9. These
    // attributes come from the last present, made before Esc was read; the final redisplay goes
    // back to the caller's 0x07.
    EXPECT_EQ(backend.presented.at(9, 10).attr, 0x70);
    EXPECT_EQ(backend.presented.at(3, 10).attr, 0x0F);
    EXPECT_EQ(chars(3, 10, 14), "File: old     ");
}

TEST(InitKeyboard, MonoScreenFollowsTheVideoMode) {
    const std::pair<ColourDepth, bool> cases[] = {
        {ColourDepth::Monochrome, true}, {ColourDepth::Colour8, false}, {ColourDepth::Colour256, false}};
    // The depth is fixed when the backend is built, so each case needs its own backend and
    // console. Only monochrome gives video mode 7, the value initKeyboard compares with.
    for (const auto& [depth, mono] : cases) {
        HeadlessBackend backend(25, depth);
        Console con(backend);
        initKeyboard(con);
        EXPECT_EQ(con.keyboard.monoScreen, mono);
    }
}

}  // namespace
}  // namespace quire
