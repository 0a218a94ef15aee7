// The colour schemes of the text window and the bars, and the message colour
// that goes with them.
#pragma once

#include "viewer/Viewer.h"

namespace quire {

// The schemes are numbered 0..kLastColourScheme.
inline constexpr int kLastColourScheme = 18;

void selectColourScheme(Viewer& v, int n);
void chooseMessageAttr(Viewer& v);
void nextScheme(Viewer& v);
void useNormalAttr(Viewer& v);

}  // namespace quire
