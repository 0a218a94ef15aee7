// A whole session on the headless backend, for tests: build a book, script
// keys, run the command loop until the script runs out, then read the cells
// the user would have seen and the state of the viewer and the subsystems.
// It links app/; the tests of the core alone use CoreHarness.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/Session.h"
#include "tests/support/CoreHarness.h"

namespace quire::testing {

class ViewerHarness : public HeadlessRig {
public:
    explicit ViewerHarness(BookImage image, int rows = 25, ColourDepth depth = ColourDepth::Colour256,
                           std::vector<std::string> args = {}, bool noColor = false)
        : HeadlessRig(std::move(image), rows, depth, noColor), session(con, book, makeSetup(std::move(args))) {}
    // With a setup of its own (a book of several volumes, say).
    ViewerHarness(BookImage image, ViewerSetup setup, int rows = 25)
        : HeadlessRig(std::move(image), rows, ColourDepth::Colour256, false), session(con, book, std::move(setup)) {}

    // Start-up as the program does it; returns the exit code when start-up
    // itself ended the program, else kRunning.
    int start() {
        return startWith([this] { startSession(session); });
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

    Session session;
    Viewer& v = session.viewer;
};

}  // namespace quire::testing
