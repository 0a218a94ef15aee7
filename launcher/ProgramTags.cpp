// Program tags: recognising tag lines, choosing one on the screen with the
// arrow keys, and splitting a tag into its options, name and parameters.
// Positions in a tag are 0-based string indexes here ("[X" at 0 and 1).
#include "book/LineDecoder.h"
#include "launcher/ProgramTags.h"
#include "launcher/RunProgram.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"


namespace quire {
namespace {

// Exactly 80 characters with its outer blanks, so it covers the whole bottom row and leaves no
// part of the status bar beside it.
constexpr std::string_view kSelectPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";

// With topLine 10 on 25 rows this is 10 + 25 - 3 = 32. In a short book it can lie past lineCount;
// isProgramTagLine turns such lines down, so the callers need no check.
int lastTagCandidate(const Viewer& v) { return v.st.topLine + v.st.screenRows - 3; }

std::string tagLineText(const Viewer& v, int line) {
    DecoderState state;  // a line past lineCount decodes to nothing
    return lineText(v.book, state, line, true);
}

}  // namespace

bool isProgramTagLine(Viewer& v, int line) {
    if (line < 1 || line > v.st.lineCount) return false;
    DecoderState state;
    const std::string text = lineText(v.book, state, line, true);
    // The cell flag belongs to the line just decoded, so it is read only after lineText has had
    // the state.
    return !state.lastLineIsCell && startsWithProgramTag(text);
}

void stepTagCursor(const Viewer& v, int& cursor, bool forward) {
    const int first = v.st.topLine;
    const int last = lastTagCandidate(v);
    if (forward) {
        // Comparing with >= and <= instead of == brings a cursor from outside the window back to
        // an edge; one that starts at first - 1 steps forward to first.
        cursor = cursor >= last ? first : cursor + 1;
    } else {
        cursor = cursor <= first ? last : cursor - 1;
    }
}

void moveTagHighlight(Viewer& v, int& cursor, bool forward) {
    const int first = v.st.topLine;
    // On the first call the cursor is first - 1, which would be row 1, above the text window, and
    // nothing is highlighted yet.
    if (cursor >= first) drawTextRow(v, cursor, cursor - first + 2);
    // Only called with two or more tag lines in view, so this ends.
    do {
        // The step comes before the test, or the highlight would never leave the tag line it is
        // on.
        stepTagCursor(v, cursor, forward);
    } while (!isProgramTagLine(v, cursor));
    const TextAttribute attr = isColourDisplay(v.con) ? composeAttribute(0, 3) : composeAttribute(0, 7);
    setAttributes(v.con, 1, cursor - first + 2, attr, kScreenColumns);
}

void selectProgram(Viewer& v, LauncherState& launch) {
    Console& con = v.con;
    const int first = v.st.topLine;
    const int last = lastTagCandidate(v);
    int count = 0;
    for (int line = first; line <= last; ++line) {
        if (isProgramTagLine(v, line)) ++count;
    }
    // Book lines start at 1, so 0 can stand for no choice; Esc and a window without tags leave it
    // so.
    int chosen = 0;
    if (count == 1) {
        int cursor = first;
        while (!isProgramTagLine(v, cursor)) ++cursor;
        chosen = cursor;
    } else if (count >= 2) {
        const TextAttribute promptAttr = isColourDisplay(con) ? composeAttribute(14, 4) : composeAttribute(0, 7);
        writeAttrText(con, 1, v.st.screenRows, promptAttr, kSelectPrompt);
        int cursor = first - 1;
        moveTagHighlight(v, cursor, true);
        for (;;) {
            const PcKey key = upperCaseKey(readKey(con));
            if (key == kUp || key == kLeft) {
                moveTagHighlight(v, cursor, false);
            } else if (key == kDown || key == kRight) {
                moveTagHighlight(v, cursor, true);
            } else if (key == ordinary(kEnter) || key == ordinary('X')) {
                // moveTagHighlight stops only on tag lines, so the cursor needs no further test
                // here.
                chosen = cursor;
                break;
            } else if (key == ordinary(kEsc)) {
                break;
            }
        }
    }
    // The run comes before the redraw, which then replaces the prompt and whatever a failed start
    // left on the screen.
    if (chosen != 0) runTaggedProgram(v, launch, tagLineText(v, chosen));
    drawStatusBars(v);
    drawPage(v);
}

bool parseProgramTag(std::string& text, std::string& parameters, LauncherState& flags, std::string* asWritten) {
    flags.noPause = false;
    flags.noSwap = false;
    parameters.clear();
    // The tag is copied before text is cleared, so both early returns leave text and parameters
    // empty. The flags keep what was read: "[X -P PROG]" fails with noPause set.
    const std::string tag = text;
    text.clear();
    const std::size_t n = tag.size();
    std::size_t i = 2;
    // Two rounds accept the options in either order. In "[X-S-P:PROG]" the first takes indexes 2
    // and 3, the second 4 and 5. An unknown letter is consumed without effect.
    for (int option = 0; option < 2; ++option) {
        while (i < n && tag[i] == ' ') ++i;
        if (i < n && tag[i] == '-') {
            ++i;
            if (i < n) {
                const std::uint8_t c = upperCaseChar(static_cast<std::uint8_t>(tag[i]));
                if (c == 'P') flags.noPause = true;
                if (c == 'S') flags.noSwap = true;
                ++i;
            }
        }
    }
    const std::size_t colon = tag.find(':', i);
    if (colon == std::string::npos) return false;
    // The closing bracket is looked for from the second character after the
    // colon, so "[X:]" does not end at its own bracket.
    const std::size_t close = colon + 2 <= n ? tag.find(']', colon + 2) : std::string::npos;
    if (close == std::string::npos) return false;
    const std::string program = tag.substr(colon + 1, close - colon - 1);
    const std::size_t space = program.find(' ');
    std::string name = program;
    if (space != std::string::npos) {
        name = program.substr(0, space);
        std::size_t p = space + 1;
        while (p < program.size() && program[p] == ' ') ++p;
        // When only blanks follow the name, p equals the size and substr gives an empty string.
        // Trailing blanks of the parameters are kept.
        parameters = program.substr(p);
    }
    text = upperCase(name);
    if (asWritten != nullptr) *asWritten = name;
    return true;
}

}  // namespace quire
