// The bookmark and the marked block.
#pragma once

#include "viewer/Viewer.h"

namespace quire {

void saveBookmark(Viewer& v);
void returnToBookmark(Viewer& v);
void toggleMark(Viewer& v);
// Moves the block's following end to the last visible line.
void extendMark(Viewer& v);

}  // namespace quire
