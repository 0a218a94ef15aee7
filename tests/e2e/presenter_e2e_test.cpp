// End-to-end tests of the presenter: the built quire in a pseudo-terminal
// under each terminal family, read back through libvterm, shows after every
// step exactly the cells and colours of the text screen the viewer drew. The
// text screen to expect comes from the same viewer on the headless backend,
// given the same keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "book/SampleImage.h"
#include "pc/Utf8.h"
#include "platform/TerminalOutput.h"
#include "tests/e2e/PtyTerminal.h"
#include "tests/support/TerminalModel.h"
#include "tests/support/ViewerHarness.h"

namespace quire::e2e {
namespace {

// One step: what the terminal is sent, and the same as the headless viewer's script.
struct Step {
    std::string name;
    std::string bytes;  // "" with resizeTo: a resize
    // Must describe the same input as `bytes`: the bytes go to the real terminal, the events to
    // the headless viewer, and a difference between them would show up as a false mismatch.
    std::vector<KeyEvent> keys;
    // Zero marks a step that is no resize. Any other value is the new number of rows; the width
    // stays at 80, and `bytes` and `keys` of such a step are not used.
    int resizeTo = 0;
};

// The two builders differ in the last field, by which expected() chooses how to queue the event:
// false for a character code (13 is Enter), true for a scan code (0x50 is the down arrow).
KeyEvent chr(std::uint8_t c) { return KeyEvent{KeyEvent::Kind::Key, c, false}; }
KeyEvent ext(std::uint8_t scan) { return KeyEvent{KeyEvent::Kind::Key, scan, true}; }

// Runs every test once for each terminal name in the list at the end. The real program and the
// headless viewer get the same steps, and `caps` tells the comparison what the terminal can show
// of the expected colours.
class PresenterOnTerminal : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(loadTerminalCaps(GetParam(), -1, caps, error)) << error;
        // Fixed, because runSteps() resizes the rows alone; `caps.rows` is set there again for
        // each step.
        caps.columns = 80;
    }
    // Takes the key's bytes from the terminal's own entry, so that each terminal type is sent what
    // it would really send; `otherwise` stands in when the entry does not name the key.
    std::string key(const char* capability, const char* otherwise) {
        const std::string s = capabilityString(capability);
        return s.empty() ? otherwise : s;
    }

    // The screen the headless viewer shows after `script`.
    TextScreen expected(const BookImage& book, const std::vector<KeyEvent>& script, int rows) {
        // A fresh viewer replays the whole script on each call, so nothing is carried over from
        // the previous step. It gets the colour depth of the terminal under test, since the viewer
        // may draw differently by depth.
        quire::testing::ViewerHarness h(book, rows, caps.depth);
        const std::string exe = QUIRE_EXE;
        // The part before the last slash, so "/a/b/quire" gives "/a/b": the headless viewer runs
        // inside the test program but has to look beside the real one.
        h.v.setup.executableDir = exe.substr(0, exe.rfind('/'));
        for (const KeyEvent& e : script) {
            // A resize event carries the new number of rows in `code`, not a key.
            if (e.kind == KeyEvent::Kind::Resize) {
                h.backend.resize(e.code);
            } else if (e.extended) {
                h.backend.extended(e.code);
            } else {
                h.backend.key(e.code);
            }
        }
        // The input must be queued before this point. The loop is entered only if start() left the
        // viewer running; either way the last presented screen is the result.
        if (h.start() == quire::testing::ViewerHarness::kRunning) h.run();
        return h.backend.presented;
    }

    // Plays the steps on one running program and compares the whole screen after each. `book` must
    // be the book inside `program`, or the two sides show different texts.
    void runSteps(const std::string& program, const BookImage& book, const std::vector<Step>& steps) {
        PtyTerminal t;
        t.setEnv("TERM", std::string(GetParam()));
        t.setEnv("PATH", std::string(""));
        t.captureStderr(true);
        std::string error;
        ASSERT_TRUE(t.start(program, {}, &error)) << error;
        t.pump(300);
        std::vector<KeyEvent> script;
        int rows = 25;
        for (const Step& step : steps) {
            if (step.resizeTo != 0) {
                rows = step.resizeTo;
                t.resize(rows, 80);
                // The event's code is one byte, so a step can ask for 255 rows at most.
                script.push_back(KeyEvent{KeyEvent::Kind::Resize, static_cast<std::uint8_t>(rows), false});
            } else {
                // An escape sequence has to arrive in one piece: with pauses between its bytes,
                // the first would be taken as the Esc key and the rest as typed characters. Empty
                // `bytes` fall to the loop below, which then sends nothing.
                if (step.bytes[0] == '\x1b') {
                    t.send(step.bytes);  // one key's sequence
                } else {
                    for (char c : step.bytes) t.sendAndPump(std::string(1, c), 100);  // typed one by one
                }
                // The script grows from step to step, because expected() begins at the program's
                // start each time.
                script.insert(script.end(), step.keys.begin(), step.keys.end());
            }
            // A fixed wait instead of a condition: the test cannot know beforehand which text
            // marks the end of a repaint, and a comparison in the middle of one would fail.
            t.pump(300);
            caps.rows = rows;
            const TextScreen want = expected(book, script, rows);
            const std::string mismatch = test::screenMismatch(want, caps, t.rows(), t.columns(), [&](int x, int y) {
                const TerminalCell c = t.cell(x, y);
                const Utf8Char first = decodeUtf8(c.text);
                // A cell whose text is not valid UTF-8 is compared as a blank.
                const char32_t glyph = first.status == Utf8Status::Valid ? first.value : U' ';
                return test::ShownCell{glyph, c.foreground, c.background, c.bold, c.underline, c.blink, c.reverse};
            });
            // EXPECT, not ASSERT, so that the later steps still run and the program is still ended
            // below.
            EXPECT_EQ(mismatch, "") << GetParam() << " after " << step.name << "\n" << t.screenText();
        }
        // The last step must leave the viewer where "q" quits, not in a question or a search
        // field.
        t.send("q");
        EXPECT_EQ(t.waitExit(), 0) << GetParam();
        EXPECT_TRUE(t.terminalGivenBack()) << GetParam();
    }

    TerminalCaps caps;
};

TEST_P(PresenterOnTerminal, EveryStepOfTheSampleBookShowsTheTextScreen) {
    // The order matters, as each step starts from the screen the one before it left: Esc closes
    // the information screen, and the line down is tried at the 30 rows of the resize. The find is
    // typed as eight bytes and has eight matching events.
    const std::vector<Step> steps = {
        {"the first screen", "", {}},
        {"Enter", "\r", {chr(13)}},
        {"a page down", key("knp", "\x1b[6~"), {ext(0x51)}},
        {"Alt+C", "\x1b" "c", {ext(0x2E)}},
        {"a find", "fquire\rg", {chr('f'), chr('q'), chr('u'), chr('i'), chr('r'), chr('e'), chr(13), chr('g')}},
        {"the information screen", "i", {chr('i')}},
        {"Esc", "\x1b", {chr(27)}},
        {"a resize", "", {}, 30},
        {"a line down", key("kcud1", "\x1b[B"), {ext(0x50)}},
    };
    runSteps(QUIRE_EXE, sampleBook(), steps);
}

// Eighty identical rows are the hard case for an update that moves rows or skips unchanged cells:
// a row left in the wrong place looks right in the figure itself and shows only where the figure
// meets other text.
TEST_P(PresenterOnTerminal, ALineDownOnRepeatedRowsShowsTheTextScreen) {
    // A name of its own for each run: the terminals' tests run side by side.
    const std::string base = ::testing::TempDir() + "/quire-boxes-" + GetParam() + "-" + std::to_string(::getpid());
    const std::string source = base + ".md", book = base, image = base + ".img";
    {
        // The stream lives in a block of its own, so the file is flushed and closed before the
        // command below reads it.
        std::ofstream out(source, std::ios::trunc);
        out << "---\nshort-title: Boxes\ntitle: Repeated rows\n---\nA figure.\n\n```\n";
        for (int i = 0; i < 80; ++i) out << "  \u2551" << std::string(60, ' ') << "\u2551\n";
        out << "```\n";
    }
    // One run makes both the runnable book for the terminal and the bare image for the headless
    // viewer, so both sides show the same content.
    const std::string command = std::string(QUIRE_MAKE_EXE) + " -q --viewer " + QUIRE_EXE + " -o " + book +
                                " --image " + image + " " + source;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(image, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kImageSize);
    const std::string down = key("kcud1", "\x1b[B");
    std::vector<Step> steps = {{"the first screen", "", {}}};
    for (int i = 1; i <= 3; ++i) steps.push_back({"line down " + std::to_string(i), down, {ext(0x50)}});
    steps.push_back({"a page down", key("knp", "\x1b[6~"), {ext(0x51)}});
    runSteps(book, BookImage(std::move(bytes)), steps);
    // Reached even if an ASSERT fails inside runSteps(), since that returns from runSteps() alone.
    for (const std::string& f : {source, book, image}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterOnTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "xterm-256color" becomes "xterm_256color".
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace quire::e2e
