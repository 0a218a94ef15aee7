// Start-up and shutdown of the viewer core: screen preparation, the colour
// scheme of the book or of the command line, a new terminal height, and
// giving the screen back before every end.
#include <cctype>
#include <utility>
#include <string>

#include "viewer/Colours.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

namespace quire {

// `s` has been moved into `setup`, so the body must read `setup`. Volumes are taken over only with
// a source and at least two line counts.
Viewer::Viewer(Console& console, BookImage& image, ViewerSetup s)
    : con(console), book(image), setup(std::move(s)) {
    if (setup.volumeSource != nullptr && setup.volumeLines.size() >= 2) {
        volumes.source = setup.volumeSource;
        volumes.lineCounts = setup.volumeLines;
    }
}

void setUpAdapter(Viewer& v) {
    if (!isColourDisplay(v.con)) {
        v.adapterKind = kAdapterMono;
    } else if (hasEgaOrVga(v.con)) {
        v.adapterKind = kAdapterEgaVga;
    } else {
        v.adapterKind = kAdapterCga;
        v.cgaRetouch = true;
    }
    // Needs the adapter kind settled above. With cgaRetouch set, scrollTextRows repeats this call
    // after a scroll.
    disableBlink(v.con, v.adapterKind);
}

// Serves start-up, a resize and the return from a program run; the last is recognised by
// screenGivenBack, which restoreScreen sets.
void setUpScreen(Viewer& v) {
    if (v.screenGivenBack) {
        // After a program run: take the terminal again, with its rows now.
        v.con.backend.enterFullScreen();
        refreshScreenSize(v.con);
        v.screenGivenBack = false;
    }
    if (getVideoMode(v.con) > 7) setVideoMode(v.con, 3);
    // Read after the refresh and the mode change, so that bars and page use the height now in
    // force.
    v.st.screenRows = screenBottomRow(v.con);
    setUpAdapter(v);
    hideCursor(v.con);
}

// On failure `value` is left untouched. " -5" gives -5 and "$12" gives 18, while "12 " fails
// because trailing blanks are not skipped.
bool parseSchemeNumber(const std::string& text, long& value) {
    // The cut comes before the blanks are skipped, so they count: five blanks and "18" are cut to
    // five blanks and "1", which reads as 1.
    std::string s = text.substr(0, 6);
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    s = s.substr(i);
    bool negative = false;
    std::size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
        negative = s[k] == '-';
        ++k;
    }
    const bool hex = k < s.size() && s[k] == '$';
    if (hex) ++k;
    // An empty text, a lone sign or a lone "$" is not a number.
    if (k >= s.size()) return false;
    // At most six characters remain, so the sum stays within 999999 and cannot overflow.
    long n = 0;
    for (; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (hex && std::isxdigit(c)) {
            n = n * 16 + (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
        } else if (!hex && std::isdigit(c)) {
            n = n * 10 + (c - '0');
        } else {
            return false;
        }
    }
    value = negative ? -n : n;
    return true;
}

int colourParameter(const std::string& text) {
    long n = -1;
    return parseSchemeNumber(text, n) && n >= 0 && n <= kLastColourScheme ? static_cast<int>(n) : -1;
}

// The book's scheme is selected first, and a single argument then replaces it. With no argument or
// several, the book's choice stands.
void applyCommandLineScheme(Viewer& v) {
    const bool colour = isColourDisplay(v.con);
    selectColourScheme(v, colour ? v.book.defaultScheme() : 0);
    if (v.setup.args.size() == 1) {
        const int n = colourParameter(v.setup.args[0]);
        if (n < 0) {
            // The message goes to the normal screen, where the user can read it.
            enableBlink(v.con, v.adapterKind);
            showCursor(v.con);
            v.con.backend.leaveFullScreen();
            v.con.backend.writeStdoutLine("");
            v.con.backend.writeStdoutLine("Valid colours 0..18");
            // The code below relies on this call not returning, since n is still -1 here.
            endProgram(kExitBadCommandLine);
        }
        selectColourScheme(v, n);
        // Stored in the book image too, so later reads of its default scheme give the chosen one.
        v.book.setDefaultScheme(static_cast<std::uint8_t>(n));
    }
    if (colour) {
        chooseMessageAttr(v);
    } else {
        v.messageAttr = composeAttribute(15, 0);
    }
}

void initViewer(Viewer& v) {
    Console& con = v.con;
    v.startAttr = textAttr(con);
    setUpScreen(v);
    v.st.savedTopLine = 0;
    applyCommandLineScheme(v);
    // Taken again now that the scheme is set; restoreScreen clears the screen with this value.
    v.startAttr = textAttr(con);
    v.st.lineCount = v.book.lineCount();
    v.st.horizontalOffset = 0;
    useNormalAttr(v);
    if (isColourDisplay(con)) {
        chooseMessageAttr(v);
    } else {
        v.messageAttr = composeAttribute(15, 0);
    }
    // The high four bits hold the background. If mark and normal text share it, as 1Eh and 1Fh do,
    // marked lines would not stand out, so the mark gets another attribute.
    if ((v.markAttr & 0xF0) == (v.colours.normalAttr & 0xF0)) v.markAttr = composeAttribute(7, 0);
    // Help is always at hand: HELP.DOC where the help viewer finds one, else
    // the built-in text.
    v.helpFound = true;
    fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, 7, 0, ' ');
    hideCursor(con);
    v.st.topLine = 1;
    v.margin.assign(v.book.leftMargin(), ' ');
}

// The cleared screen is presented before full screen is left, and screenGivenBack is set last, so
// that the next setUpScreen takes the terminal again.
void restoreScreen(Viewer& v) {
    Console& con = v.con;
    enableBlink(con, v.adapterKind);
    showCursor(con);
    setTextWindow(con, 1, 1, kScreenColumns, screenBottomRow(con));
    setTextAttr(con, v.startAttr);
    clearScreen(con);
    presentScreen(con);
    con.backend.leaveFullScreen();
    v.screenGivenBack = true;
}

void handleResize(Viewer& v) {
    Console& con = v.con;
    // Needed here because setUpScreen refreshes the size only after the screen was given back.
    refreshScreenSize(con);
    setUpScreen(v);
    fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, 7, 0, ' ');
    drawStatusBars(v);
    drawPage(v);
}

}  // namespace quire
