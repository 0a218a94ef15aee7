// quire-make --view: the bound book runs at once in place of quire-make,
// from an anonymous memory file, so nothing is written to disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quire::make {

// Replaces this process with the bound book `program`, run with `argv0` as
// its name and `args` after it; the book's exit code becomes quire-make's.
// Returns only when that cannot be done, with what went wrong.
std::string runInMemory(const std::vector<std::uint8_t>& program, const std::string& argv0,
                        const std::vector<std::string>& args);

}  // namespace quire::make
