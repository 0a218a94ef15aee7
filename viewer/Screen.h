// Taking and giving back the screen: the video mode and display adapter, the
// colour scheme of the book or of the command line, the core's part of
// start-up, a new terminal height, and the screen handed back before every
// end (and taken again after a program has run).
#pragma once

#include <string>

#include "viewer/Viewer.h"

namespace quire {

// The exit code of a command line that cannot be run: an unknown option, or
// a parameter that is not a colour scheme number (the design ends with 0
// there, reporting a failure as success).
inline constexpr int kExitBadCommandLine = 2;

// The core's start-up: screen, colours, the cleared screen and the window at
// line 1 (the find highlight, the help file and the menu choice are started
// by their subsystems). Draws nothing of the book; the caller shows the first
// screen (the section menu, or the bars and the text).
void initViewer(Viewer& v);
void setUpScreen(Viewer& v);
void setUpAdapter(Viewer& v);
void applyCommandLineScheme(Viewer& v);
void restoreScreen(Viewer& v);
// Takes a new terminal height and redraws, as after running a program.
void handleResize(Viewer& v);
// Reads a scheme parameter the way the command line does (first six
// characters, leading spaces, sign, decimal or $hex); false if not a number.
bool parseSchemeNumber(const std::string& text, long& value);
// The scheme a command-line parameter selects (read as above, 0..18), or -1
// when the start-up refuses it.
int colourParameter(const std::string& text);

}  // namespace quire
