// The command loop: one key, upper-cased, dispatched through the table of
// ordinary keys or of extended keys (PC scan codes), then a fresh position
// indicator; and the quit question. Besides the design's keys, the ones a
// reader of the common pager reaches for first, where the design leaves
// them free: J and K (a line on, back), G (go to a line), "/" (find) and N
// (find again).
#include "launcher/ProgramTags.h"
#include "navigation/HelpViewer.h"
#include "navigation/InfoScreen.h"
#include "navigation/SectionMenu.h"
#include "output/Printing.h"
#include "output/SendToFile.h"
#include "search/Find.h"
#include "viewer/Viewer.h"

namespace quire {
namespace {

// Extended keys by scan code after upper-casing, so that 61h..7Ah arrive as
// 41h..5Ah (Ctrl+Left 73h reads 53h like Del, Alt+F1 68h reads 48h like Up).
void dispatchExtended(Viewer& v, std::uint8_t code) {
    switch (code) {
    case 0x48: lineUp(v); break;
    case 0x50: lineDown(v); break;
    case 0x49: pageUp(v); break;
    case 0x51: pageDown(v); break;
    case 0x47: case 0x84: goToStart(v); break;
    case 0x4F: case 0x56: goToEnd(v); break;
    case 0x4B: shiftLeft(v); break;
    case 0x4D: shiftRight(v); break;
    case 0x0F: case 0x53: shiftLeftTab(v); break;
    case 0x54: shiftRightTab(v); break;
    case 0x2E:
        if (isColourDisplay(v.con)) nextScheme(v);
        break;
    case 0x3B: showHelp(v); break;  // F1
    default: break;
    }
}

void dispatchOrdinary(Viewer& v, std::uint8_t key) {
    switch (key) {
    case ' ': case 'J': lineDown(v); break;
    case 'K': lineUp(v); break;
    case 'G': goToLineCommand(v); break;
    case 9: shiftRightTab(v); break;
    case '+': nextSection(v); break;
    case '-': previousSection(v); break;
    case 'B': toggleMark(v); break;
    case 'S': saveBookmark(v); break;
    case 19: returnToBookmark(v); break;
    case 27:
        if (v.book.sectionTitleCount() < 2) {
            askQuit(v);
        } else {
            openSectionMenu(v);
        }
        break;
    case 'H': showHelp(v); break;
    case 'I': showInfoScreen(v); break;
    case 'M':
        if (v.book.sectionTitleCount() >= 2) openSectionMenu(v);
        break;
    case 'F': case '/': findText(v, false); break;
    case 'R': case 'N': case 12:
        if (!v.search.searchText.empty()) findText(v, true);
        break;
    case 'P':
        if (v.book.outputPermission() == 1 || v.book.outputPermission() == 2) printText(v);
        break;
    case 'T':
        if (v.book.outputPermission() == 2) sendToFile(v);
        break;
    case 'X': selectProgram(v); break;
    default: break;
    }
}

}  // namespace

bool handleKey(Viewer& v, std::uint8_t key, bool extended) {
    ViewerState& s = v.st;
    s.lastKey = upperCaseChar(key);
    if (extended && s.lastKey == 0x44) {
        // F10 (and Ctrl+F7, 64h, through the upper-casing) is the menu key.
        extended = false;
        v.con.keyboard.extendedKey = false;
        s.lastKey = 'M';
    } else if (s.enterRepeats) {
        s.enterRepeats = !extended && s.lastKey == 13;
        if (s.enterRepeats) s.lastKey = 'R';
    }
    if (extended) {
        dispatchExtended(v, s.lastKey);
    } else {
        dispatchOrdinary(v, s.lastKey);
    }
    showPosition(v);
    return extended || s.lastKey != 'Q';
}

void handleResize(Viewer& v) {
    Console& con = v.con;
    refreshScreenSize(con);
    setUpScreen(v);
    fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, 7, 0, ' ');
    drawStatusBars(v);
    drawPage(v);
}

void commandLoop(Viewer& v) {
    Console& con = v.con;
    for (;;) {
        // A resize that came while a question or a window waited for its key
        // changed the screen's rows but not the window: take it now.
        if (screenBottomRow(con) != v.st.screenRows) handleResize(v);
        con.keyboard.acceptResize = true;
        const std::uint8_t key = readKey(con);
        con.keyboard.acceptResize = false;
        if (con.keyboard.resized) {
            con.keyboard.resized = false;
            handleResize(v);
            continue;
        }
        if (!handleKey(v, key, con.keyboard.extendedKey)) return;
    }
}

void askQuit(Viewer& v) {
    Console& con = v.con;
    setCursorPosition(con, 1, v.st.screenRows);
    setTextAttr(con, composeAttribute(7, 0));
    writeAtCursor(v, "  Quit? (Y/N) Y  ");
    setCursorPosition(con, con.screen.cursorX - 3, con.screen.cursorY);
    showCursor(con);
    for (;;) {
        const std::uint8_t key = upperCaseChar(readKey(con));
        if (key == 13 || key == 'Y') {
            restoreScreen(v);
            endProgram(0);
        }
        if (key == 27 || key == 'N') break;
    }
    hideCursor(con);
    drawStatusBars(v);
}

}  // namespace quire
