// Splitting a text too large for one book image into volumes: each volume
// a whole book with the book's settings, title lines, information lines and
// menu picture, its own sections and titles, filled as far as it fits.
// Volumes begin at a section where they can; a section too large for a
// volume of its own is split between paragraphs (in plain text, between
// lines), and its title goes on with " (cont.)". Each volume's short title
// carries its number: "Bash manual 2/5".
#pragma once

#include <string>
#include <vector>

#include "tools/quire-make/Assemble.h"
#include "tools/quire-make/BookSource.h"

namespace quire::make {

// Where a volume may begin inside a section.
enum class SplitPoints { Paragraphs, Lines };

struct MadeVolumes {
    bool ok = false;
    std::vector<BuiltBook> volumes;  // volume 1 first
};

// The volumes of `whole`; errors (a text past 64 volumes, with the size it
// needs, or what the assembler finds wrong with a volume) go to `diagnostics`.
// `maxVolumes` is the book's bound of 64 (lower only in tests).
MadeVolumes makeVolumes(const BookSource& whole, SplitPoints points, Diagnostics& diagnostics,
                        const AssembleOptions& options = {}, int maxVolumes = 64);

// The short title of volume `v` of `count`: the book's short title (or "Volume"
// when it has none) cut so that " v/count" fits the 30 characters.
std::string volumeShortTitle(const std::string& title, int v, int count);

// The title a section continued in a later volume shows: the title cut so
// that " (cont.)" fits the 40 characters.
std::string continuedTitle(const std::string& title);

}  // namespace quire::make
