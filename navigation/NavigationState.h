// What the navigation windows keep between openings: the common length to
// which the section titles were trimmed and padded at start-up (cut to 22
// once the menu has been laid out in three columns).
#pragma once

#include <cstdint>

namespace quire {

struct NavigationState {
    std::uint8_t maxTitleLength = 0;
};

}  // namespace quire
