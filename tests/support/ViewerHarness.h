// A whole session on the headless backend, for tests: build a book, script
// keys, run the command loop until the script runs out, then read the cells
// the user would have seen and the state of the viewer and the subsystems.
#pragma once

#include <string>
#include <vector>

#include "app/Session.h"
#include "book/BookBuilder.h"
#include "platform/HeadlessBackend.h"
#include "viewer/Screen.h"
#include "viewer/Viewer.h"

namespace quire::testing {

constexpr int kScriptEnded = -1;  // exit code when the scripted keys ran out

class ViewerHarness {
public:
    explicit ViewerHarness(BookImage image, int rows = 25, ColourDepth depth = ColourDepth::Colour256,
                           std::vector<std::string> args = {}, bool noColor = false)
        : backend(rows, depth, noColor), book(std::move(image)), con(backend), session(con, book, makeSetup(std::move(args))) {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
    }
    // With a setup of its own (a book of several volumes, say).
    ViewerHarness(BookImage image, ViewerSetup setup, int rows = 25)
        : backend(rows, ColourDepth::Colour256, false), book(std::move(image)), con(backend), session(con, book, std::move(setup)) {
        initVideo(con);
        initWindows(con);
        initKeyboard(con);
    }

    // Start-up as the program does it; returns the exit code when start-up
    // itself ended the program, else kRunning.
    static constexpr int kRunning = -1000;
    int start() {
        try {
            startSession(session);
        } catch (const ProgramExit& e) {
            return e.code;
        }
        backend.present(con.screen);
        return kRunning;
    }

    // Runs the command loop over the scripted keys. Returns 0 after Q (with
    // the screen given back as the program does), the code of ProgramExit,
    // or kScriptEnded when the keys ran out while quire was still waiting.
    int run() {
        try {
            commandLoop(session);
            restoreScreen(v);
            return 0;
        } catch (const ProgramExit& e) {
            return e.code;
        }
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
    Session session;
    Viewer& v = session.viewer;

private:
    static ViewerSetup makeSetup(std::vector<std::string> args) {
        ViewerSetup s;
        s.args = std::move(args);
        s.pathValue = "";
        return s;
    }
};

// A book of `lines` numbered lines ("Line 1", "Line 2", ...).
inline BookBuilder numberedBook(int lines) {
    BookBuilder b;
    b.packed(false);
    for (int i = 1; i <= lines; ++i) b.line("Line " + std::to_string(i));
    return b;
}

}  // namespace quire::testing
