// The viewer core alone on the headless backend, for the tests of the core
// and of the subsystems that need no session: build a book, start the core
// as the program does (the bars and the text, without the section menu or
// any subsystem), call the core's operations, script the keys they read, and
// read the cells the user would have seen. It links nothing above viewer/.
//
// HeadlessRig is what every headless harness stands on (the session's
// ViewerHarness too): the backend, the book, the started console and the
// reads of the screen. Coordinates are 1-based.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "book/BookBuilder.h"
#include "platform/HeadlessBackend.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Viewer.h"

namespace quire::testing {

constexpr int kScriptEnded = -1;  // exit code when the scripted keys ran out

class HeadlessRig {
public:
    // start() returns this when start-up itself did not end the program.
    static constexpr int kRunning = -1000;

    HeadlessRig(BookImage image, int rows, ColourDepth depth, bool noColor)
        : backend(rows, depth, noColor), book(std::move(image)), con(backend) {
        startConsole(con);
    }

    std::string row(int y) const { return backend.rowText(y); }
    const ScreenCell& cell(int x, int y) const { return backend.cell(x, y); }
    // Cells of the live screen (without a present).
    std::string liveRow(int y) const {
        std::string s;
        for (int x = 1; x <= kScreenColumns; ++x) s.push_back(static_cast<char>(con.screen.at(x, y).ch));
        return s;
    }

    HeadlessBackend backend;
    BookImage book;
    Console con;

protected:
    // Runs `startUp`, then presents the screen; the exit code when start-up
    // ended the program, else kRunning.
    template <typename StartUp>
    int startWith(StartUp startUp) {
        try {
            startUp();
        } catch (const ProgramExit& e) {
            return e.code;
        }
        presentScreen(con);
        return kRunning;
    }
    // The command line's parameters and an empty PATH.
    static ViewerSetup makeSetup(std::vector<std::string> args) {
        ViewerSetup s;
        s.args = std::move(args);
        s.pathValue = "";
        return s;
    }
};

class CoreHarness : public HeadlessRig {
public:
    explicit CoreHarness(BookImage image, int rows = 25, ColourDepth depth = ColourDepth::Colour256,
                         std::vector<std::string> args = {}, bool noColor = false)
        : HeadlessRig(std::move(image), rows, depth, noColor), v(con, book, makeSetup(std::move(args))) {}
    // With a setup of its own (a book of several volumes, say).
    CoreHarness(BookImage image, ViewerSetup setup)
        : HeadlessRig(std::move(image), 25, ColourDepth::Colour256, false), v(con, book, std::move(setup)) {}

    // The core's start-up and its first screen, the bars and the text, then
    // a present; returns the exit code when start-up ended the program, else
    // kRunning.
    int start() {
        return startWith([this] {
            initViewer(v);
            drawStatusBars(v);
            drawPage(v);
        });
    }

    Viewer v;
};

// A book of `lines` numbered lines ("Line 1", "Line 2", ...).
inline BookBuilder numberedBook(int lines) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= lines; ++i) b.line("Line " + std::to_string(i));
    return b;
}

}  // namespace quire::testing
