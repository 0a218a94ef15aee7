// The colour schemes of the text window and the bars, and the message colour
// that goes with them.
#pragma once

#include "viewer/Viewer.h"

namespace quire {

void selectColourScheme(Viewer& v, int n);
void chooseMessageAttr(Viewer& v);
void nextScheme(Viewer& v);
void useNormalAttr(Viewer& v);

}  // namespace quire
