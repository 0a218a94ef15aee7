// The command loop: one key, upper-cased, dispatched through the table of
// ordinary keys or of extended keys (PC scan codes), then a fresh position
// indicator; and the quit question. Besides the design's keys, the ones a
// reader of the common pager reaches for first, where the design leaves
// them free: J and K (a line on, back), G (go to a line), "/" (find) and N
// (find again). The movements go on across the ends of a book's volumes,
// and Alt+PgDn and Alt+PgUp, which the design leaves free, turn to the next
// and the previous volume.
#include <cstdlib>

#include "app/Session.h"
#include "launcher/ProgramTags.h"
#include "navigation/HelpViewer.h"
#include "navigation/InfoScreen.h"
#include "navigation/SectionMenu.h"
#include "output/Printing.h"
#include "output/SendToFile.h"
#include "search/Find.h"
#include "viewer/Bookmark.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"

namespace quire {
namespace {

// The mouse wheel scrolls the text window this many lines a notch.
constexpr int kWheelLines = 3;

// Down (towards the end) for a positive count of notches, up for a negative
// one; a turn that reaches the end of a volume goes into the next one (or
// the previous one) as Down and Up do, and ends there.
void scrollByWheel(Viewer& v, int notches) {
    const int volume = v.volumes.shown;
    for (int i = 0; i < kWheelLines * std::abs(notches) && v.volumes.shown == volume; ++i) {
        if (notches > 0) {
            readLineDown(v);
        } else {
            readLineUp(v);
        }
    }
}

// Extended keys by scan code after upper-casing, so that 61h..7Ah arrive as
// 41h..5Ah (Ctrl+Left 73h reads 53h like Del, Alt+F1 68h reads 48h like Up).
void dispatchExtended(Session& session, std::uint8_t code) {
    Viewer& v = session.viewer;
    switch (code) {
    case kUp.code: readLineUp(v); break;
    case kDown.code: readLineDown(v); break;
    case kPgUp.code: readPageUp(v); break;
    case kPgDn.code: readPageDown(v); break;
    case kHome.code: case kPgUp.ctrl: readFromStart(v); break;
    case kEnd.code: case upperCaseChar(kPgDn.ctrl): readToEnd(v); break;
    case kPgDn.alt: nextVolume(v); break;
    case kPgUp.alt: previousVolume(v); break;
    case kLeft.code: shiftLeft(v); break;
    case kRight.code: shiftRight(v); break;
    case kShiftTab.code: case kDel.code: shiftLeftTab(v); break;
    case upperCaseChar(kRight.ctrl): shiftRightTab(v); break;
    case altKey('C')->code:
        if (isColourDisplay(v.con)) nextScheme(v);
        break;
    case kF1.code: showHelp(v, session.nav); break;
    default: break;
    }
}

void dispatchOrdinary(Session& session, std::uint8_t key) {
    Viewer& v = session.viewer;
    switch (key) {
    case ' ': case 'J': readLineDown(v); break;
    case 'K': readLineUp(v); break;
    case 'G': goToLineCommand(v); break;
    case kTabKey: shiftRightTab(v); break;
    case '+': readNextSection(v); break;
    case '-': readPreviousSection(v); break;
    case 'B': toggleMark(v); break;
    case 'S': saveBookmark(v); break;
    case kCtrlS: returnToBookmark(v); break;
    case kEsc:
        if (v.book.sectionTitleCount() < 2) {
            askQuit(v);
        } else {
            openSectionMenu(v, session.nav);
        }
        break;
    case 'H': showHelp(v, session.nav); break;
    case 'I': showInfoScreen(v); break;
    case 'M':
        if (v.book.sectionTitleCount() >= 2) openSectionMenu(v, session.nav);
        break;
    case 'F': case '/': findText(v, session.search, false); break;
    case 'R': case 'N': case kCtrlL:
        if (!session.search.searchText.empty()) findText(v, session.search, true);
        break;
    case 'P':
        if (v.book.outputPermission() == 1 || v.book.outputPermission() == 2) printText(v, session.output);
        break;
    case 'T':
        if (v.book.outputPermission() == 2) sendToFile(v, session.output);
        break;
    case 'X': selectProgram(v, session.launch); break;
    default: break;
    }
}

}  // namespace

bool handleKey(Session& session, PcKey key) {
    Viewer& v = session.viewer;
    ViewerState& s = v.st;
    s.lastKey = upperCaseChar(key.code);
    bool extended = key.extended;
    if (extended && s.lastKey == kF10.code) {
        // F10 (and Ctrl+F7, 64h, through the upper-casing) is the menu key.
        extended = false;
        s.lastKey = 'M';
    } else if (session.search.enterRepeats) {
        session.search.enterRepeats = !extended && s.lastKey == kEnter;
        if (session.search.enterRepeats) s.lastKey = 'R';
    }
    if (extended) {
        dispatchExtended(session, s.lastKey);
    } else {
        dispatchOrdinary(session, s.lastKey);
    }
    showPosition(v);
    return extended || s.lastKey != 'Q';
}

void commandLoop(Session& session) {
    Viewer& v = session.viewer;
    Console& con = v.con;
    unsigned sizeChanges = con.runtime.sizeChanges;
    for (;;) {
        // A resize that came while a question or a window waited for its key
        // changed the screen's rows but not the window: take it now, also
        // when the height is back to what it was (the rows a smaller screen
        // dropped are gone).
        if (screenBottomRow(con) != v.st.screenRows || con.runtime.sizeChanges != sizeChanges) handleResize(v);
        sizeChanges = con.runtime.sizeChanges;
        const KeyInput input = readKey(con, {.resize = true, .wheel = true});
        switch (input.kind) {
        case KeyInput::Kind::Resize:
            handleResize(v);
            sizeChanges = con.runtime.sizeChanges;
            break;
        case KeyInput::Kind::Wheel:
            // A wheel notch is no key: it scrolls the text window and
            // leaves the key state (a run of repeat-find Enters) alone.
            scrollByWheel(v, input.notches);
            showPosition(v);
            break;
        case KeyInput::Kind::Key:
            if (!handleKey(session, input.key)) return;
            break;
        }
    }
}

void askQuit(Viewer& v) {
    Console& con = v.con;
    setCursorPosition(con, 1, v.st.screenRows);
    setTextAttr(con, composeAttribute(7, 0));
    writeAtCursor(v, "  Quit? (Y/N) Y  ");
    setCursorPosition(con, con.screen.cursorX - 3, con.screen.cursorY);
    showCursor(con);
    // The answer is read by its code alone, extended or not (an extended 59h
    // answers "Y").
    for (;;) {
        const std::uint8_t key = upperCaseKey(readKey(con)).code;
        if (key == kEnter || key == 'Y') {
            restoreScreen(v);
            endProgram(0);
        }
        if (key == kEsc || key == 'N') break;
    }
    hideCursor(con);
    drawStatusBars(v);
}

}  // namespace quire
