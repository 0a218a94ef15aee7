// The session: the composition root of the program. It holds the viewer
// core and the state of every subsystem over it, starts them in their order,
// runs the command loop that hands each command the state it uses, and gives
// the screen back at every end. Only this folder knows all the subsystems.
#pragma once

#include <cstdint>

#include "launcher/LauncherState.h"
#include "navigation/NavigationState.h"
#include "output/OutputState.h"
#include "platform/Backend.h"
#include "search/SearchState.h"
#include "viewer/Viewer.h"

namespace quire {

struct Session {
    Session(Console& console, BookImage& image, ViewerSetup setup = {});

    Viewer viewer;
    SearchState search;
    OutputState output;
    NavigationState nav;
    LauncherState launch;
};

// The whole program: starts the modules in their order (console, printer
// channel, video, windows, keyboard, the session, and last the swap engine
// with its exit procedure), runs the session and returns the exit code (0,
// or the code of whatever ended the program).
int runSession(Backend& backend, BookImage& image, ViewerSetup setup);

// Start-up of a session on a started console: the core, find's answers and
// highlight, the help file, the section titles, and the first screen (the
// section menu when the book has two or more sections, else the bars and the
// text).
void startSession(Session& s);

// ---- Command loop -----------------------------------------------------------
// Reads and runs commands until Q; a quit from a question ends by
// ProgramExit instead.
void commandLoop(Session& s);
// One command for a key as read (before upper-casing); returns false for Q.
bool handleKey(Session& s, PcKey key);
void askQuit(Viewer& v);

}  // namespace quire
