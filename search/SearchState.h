// What find keeps between commands: the text and scope of the last find,
// where a repeat starts, whether a plain Enter repeats it, and the attribute
// of the highlighted match. Book lines are 1-based, in the volume shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/TextScreen.h"

namespace quire {

struct SearchState {
    std::string searchText;  // at most 80 characters
    bool searchGlobal = true;
    std::string searchKey;         // searchText with a..z made capital
    std::uint16_t scopeFirst = 0;  // scope of the last find
    std::uint16_t scopeLast = 0;
    std::uint16_t resumeLine = 0;  // where a repeated find starts
    // In a book of several volumes: the volume of resumeLine (a global find
    // goes on from there to the last volume, a local one stays in it).
    int resumeVolume = 1;
    // Set when a find prompt is confirmed; while it is set the command loop
    // takes a plain Enter as the repeat key, and any other key clears it.
    bool enterRepeats = false;
    // The matching characters of a hit: black on cyan on a colour display,
    // black on light grey on a monochrome one (startSearch).
    TextAttribute findHighlightAttr = 0x30;
};

}  // namespace quire
