// The viewer core's state: one Viewer value owns the reader's window on the
// book, bookmark, marked block, colours and the volume shown, and points at
// the console and
// the book image. The subsystems over the core keep their own state (search:
// the find highlight and the Enter repeat; navigation: the help file and the
// menu choice; output, launcher); the Session in app/ holds them all. The
// core's services are declared in the headers named for them: Screen.h,
// TextWindow.h, StatusBar.h, Colours.h, Bookmark.h and Questions.h.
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
#include "viewer/VolumeState.h"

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
    std::uint16_t currentSection = 0;
};

// What the viewer was started with, and where its help file and programs
// are looked for.
struct ViewerSetup {
    std::vector<std::string> args;  // command-line parameters, without the program name
    std::string pathValue;          // the PATH variable
    std::string executableDir;      // tried after PATH for HELP.DOC, then its ../share/quire; may be empty
    // A book of several volumes: where they are read and the lines of each
    // (none for a book of one volume).
    VolumeSource* volumeSource = nullptr;
    std::vector<std::uint16_t> volumeLines;
};

struct Viewer {
    Viewer(Console& console, BookImage& image, ViewerSetup setup = {});

    Console& con;
    BookImage& book;
    ViewerSetup setup;
    DecoderState decoder;
    ViewerState st;
    ScreenColours colours;
    VolumeState volumes;
    TextAttribute messageAttr = 0x1F;
    TextAttribute markAttr = 0x70;
    TextAttribute startAttr = 0x07;
    std::uint8_t adapterKind = kAdapterEgaVga;
    bool cgaRetouch = false;
    std::string margin;  // leftMargin spaces
    // The top bar names F1: help is at hand (HELP.DOC where the help viewer
    // finds one, else the built-in text).
    bool helpFound = false;
    bool screenGivenBack = false;  // restoreScreen gave the terminal back; setUpScreen takes it again
};

}  // namespace quire
