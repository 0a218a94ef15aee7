// What the navigation windows keep between openings: the common length to
// which the section titles were trimmed and padded at start-up (cut to 22
// once the menu has been laid out in three columns), and for which image
// of a book of several volumes that was done.
#pragma once

#include <cstdint>

namespace quire {

struct NavigationState {
    std::uint8_t maxTitleLength = 0;
    unsigned paddedLoads = 0;  // the viewer's volume loads when the titles were padded
};

}  // namespace quire
