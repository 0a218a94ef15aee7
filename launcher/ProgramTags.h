// Program tags in the book text and the X command that picks one.
//
// A tag line is an ordinary line whose decoded text (toggles kept) begins
// with "[X". Lines are 1-based book lines; the tag cursor moves only among
// the lines of the text window, topLine .. topLine + screenRows - 3, where
// line L stands in screen row L - topLine + 2.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/LauncherState.h"

namespace quire {

struct Viewer;

bool isProgramTagLine(Viewer& v, int line);
// The X command: runs the one tag line on the screen, or lets the reader
// pick one of several; always redraws the bars and the text window.
void selectProgram(Viewer& v, LauncherState& launch);
// One visible line forward or backward, wrapping.
void stepTagCursor(const Viewer& v, int& cursor, bool forward);
// Unhighlights the cursor's line, steps to the next tag line, highlights it.
void moveTagHighlight(Viewer& v, int& cursor, bool forward);
// Splits a tag line: `text` becomes the upper-cased program name,
// `parameters` the rest; sets noPause and noSwap. Returns false when the
// line has no ":" after its options or no closing "]" after that; such a
// line is not run (text and parameters are then left empty). `asWritten`,
// when given, receives the name spelt as the tag spells it, which the
// program's lookup tries first.
bool parseProgramTag(std::string& text, std::string& parameters, LauncherState& flags,
                     std::string* asWritten = nullptr);

}  // namespace quire
