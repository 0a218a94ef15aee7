// What the navigation windows keep between openings: the common length to
// which the section titles were trimmed and padded at start-up (cut to 22
// once the menu has been laid out in three columns), the title the section
// menu highlights, the help file the help viewer shows, and for which image
// of a book of several volumes the titles were padded.
#pragma once

#include <cstdint>
#include <string>

namespace quire {

struct NavigationState {
    std::uint8_t maxTitleLength = 0;
    unsigned paddedLoads = 0;  // the viewer's volume loads when the titles were padded
    // The highlighted title of the section menu (1-based): 1 at start-up,
    // then whatever the menu last highlighted, left with Enter or with C.
    std::uint8_t menuChoice = 1;
    std::string helpPath;       // full path of HELP.DOC (findHelpFile), or empty: the built-in help
    bool helpLookedUp = false;  // helpPath is known: looked up when help is first asked for
};

}  // namespace quire
