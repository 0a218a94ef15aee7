// The range question shared by printing and sending to a file: whole book,
// current section, the lines on the screen, or the marked block. Works in
// 1-based book lines.
#pragma once

#include <optional>

#include "output/OutputState.h"
#include "viewer/Viewer.h"

namespace quire {

// Freezes a block that is still following the window, asks the question and
// returns the range; nothing when the reader cancelled (or chose a marked
// block that does not exist).
std::optional<OutputRange> chooseOutputRange(Viewer& v);

}  // namespace quire
