// The viewer core: one Viewer value owns the reader's state (the window on
// the book, bookmark, marked block, colours, remembered answers) and points at
// the console and the book image. Every command is a plain function over it.
//
// Screen coordinates are 1-based (columns 1..80, rows 1..screenRows); book
// lines are 1-based. Row 1 is the top bar, row screenRows the bottom bar and
// rows 2..screenRows-1 the text window, where book line n stands in row
// n - topLine + 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "console/Console.h"
#include "output/OutputState.h"
#include "navigation/NavigationState.h"
#include "launcher/LauncherState.h"

namespace quire {

struct ScreenColours {
    TextAttribute normalAttr = 0x07;
    TextAttribute boldAttr = 0x0E;
    TextAttribute italicAttr = 0x0A;
    TextAttribute underlineAttr = 0x0F;
    TextAttribute barAttr = 0x70;
};

struct ViewerState {
    std::uint16_t topLine = 1;
    std::uint8_t horizontalOffset = 0;
    int screenRows = 25;
    std::uint16_t lineCount = 0;
    std::uint8_t lastKey = 0;
    std::uint16_t savedTopLine = 0;
    std::uint8_t savedOffset = 0;
    bool markOn = false;
    bool markFollows = false;
    std::uint16_t markAnchor = 0;
    std::uint16_t markFirst = 0;
    std::uint16_t markLast = 0;
    bool enterRepeats = false;
    std::uint16_t currentSection = 0;
    std::uint8_t menuChoice = 1;
};

struct SearchState {
    std::string searchText;  // at most 80 characters
    bool searchGlobal = true;
    std::string searchKey;        // searchText with a..z made capital
    std::uint16_t scopeFirst = 0;  // scope of the last find
    std::uint16_t scopeLast = 0;
    std::uint16_t resumeLine = 0;  // where a repeated find starts
};

// Where the viewer looks for its help file and what it was started with.
struct ViewerSetup {
    std::vector<std::string> args;  // command-line parameters, without the program name
    std::string pathValue;          // the PATH variable
    std::string executableDir;      // tried after PATH for HELP.DOC, then its ../share/quire; may be empty
    PrinterChannel* printer = nullptr;  // a test's printer channel; none: the real one
};

struct Viewer {
    Viewer(Console& console, BookImage& image, ViewerSetup setup = {});

    Console& con;
    BookImage& book;
    ViewerSetup setup;
    DecoderState decoder;
    ViewerState st;
    ScreenColours colours;
    TextAttribute messageAttr = 0x1F;
    TextAttribute markAttr = 0x70;
    TextAttribute findHighlightAttr = 0x30;
    TextAttribute startAttr = 0x07;
    std::uint8_t adapterKind = kAdapterEgaVga;
    bool cgaRetouch = false;
    std::string margin;    // leftMargin spaces
    std::string helpPath;  // full path of HELP.DOC, or empty
    bool helpFound = false;
    std::uint8_t promptKey = 0;
    bool drawPastEnd = false;
    SearchState search;
    OutputState output;
    NavigationState nav;
    LauncherState launch;
    bool screenGivenBack = false;  // restoreScreen gave the terminal back; setUpScreen takes it again
};

// ---- Start-up and shutdown --------------------------------------------------
// The program: starts the modules in their order, runs the viewer and
// returns the exit code (0, or the code of whatever ended the program).
int runProgram(Backend& backend, BookImage& image, ViewerSetup setup);
// initViewer, commandLoop, restoreScreen. Ends by returning (Q) or by
// ProgramExit from inside a command.
void runViewer(Viewer& v);
void initViewer(Viewer& v);
void setUpScreen(Viewer& v);
void setUpAdapter(Viewer& v);
void applyCommandLineScheme(Viewer& v);
void restoreScreen(Viewer& v);
// Reads a scheme parameter the way the command line does (first six
// characters, leading spaces, sign, decimal or $hex); false if not a number.
bool parseSchemeNumber(const std::string& text, long& value);
// Full path of HELP.DOC (current directory, then ".:" + PATH, then the
// executable's directory and its ../share/quire), or empty.
std::string findHelpFile(const ViewerSetup& setup);

// ---- Command loop -----------------------------------------------------------
void commandLoop(Viewer& v);
// One command for a key as read (before upper-casing); returns false for Q.
bool handleKey(Viewer& v, std::uint8_t key, bool extended);
void askQuit(Viewer& v);
// Takes a new terminal height and redraws, as after running a program.
void handleResize(Viewer& v);

// ---- Text window --------------------------------------------------------------
void drawTextRow(Viewer& v, int line, int row);
// For each character of line n's text without toggles (as lineText gives
// it), the screen column where drawTextRow shows it now, or 0 where it is not
// shown (hidden prefix, hidden character, shifted out, cut at the right edge,
// under a shift mark). Nothing is drawn.
std::vector<int> textRowColumns(const Viewer& v, int n);
void drawPage(Viewer& v);
std::uint16_t lastVisibleLine(const Viewer& v);
void scrollTextRows(Viewer& v, bool towardsEnd);
void lineDown(Viewer& v);
void lineUp(Viewer& v);
void pageDown(Viewer& v);
void pageUp(Viewer& v);
void goToStart(Viewer& v);
void goToEnd(Viewer& v);
void shiftLeft(Viewer& v);
void shiftRight(Viewer& v);
void shiftLeftTab(Viewer& v);
void shiftRightTab(Viewer& v);
void nextSection(Viewer& v);
void previousSection(Viewer& v);

// ---- Status bars ---------------------------------------------------------------
void drawStatusBars(Viewer& v);
void showPosition(Viewer& v);
void showSectionTitle(Viewer& v, int i);
void showMessage(Viewer& v, std::string_view text);
void centreTextAt(Viewer& v, int x1, int x2, int row, TextAttribute attr, std::string_view text);
std::string numberField(long n, int width);
void trimRight(std::string& s);

// ---- Colour schemes ------------------------------------------------------------
void selectColourScheme(Viewer& v, int n);
void chooseMessageAttr(Viewer& v);
void nextScheme(Viewer& v);
void useNormalAttr(Viewer& v);

// ---- Bookmark and marked block -------------------------------------------------
void saveBookmark(Viewer& v);
void returnToBookmark(Viewer& v);
void toggleMark(Viewer& v);
void extendMark(Viewer& v);

// ---- Status-row questions and current section ----------------------------------
std::string askText(Viewer& v, std::string_view prompt, std::string_view current);
void writeAtCursor(Viewer& v, std::string_view text);
// The single-key question: writes question + default letter + space on the
// status row, waits for one of `accepted` (upper case; Enter gives the
// default) and returns it; Esc, when accepted, returns 27.
std::uint8_t askSingleKey(Viewer& v, std::string_view question, std::string_view accepted, std::uint8_t defaultLetter);
std::uint16_t currentSectionFirst(Viewer& v);
std::uint16_t currentSectionLast(Viewer& v);

}  // namespace quire
