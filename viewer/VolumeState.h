// What the viewer keeps about a book of several volumes: where the images
// of its volumes come from, how many lines each has, which one is shown and
// which one holds the bookmark. Volumes are numbered 1..count; a book of one
// volume has no source and no line counts, and nothing of it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quire {

// Where the viewer reads a volume's image when it is to be shown: from the
// program's own file in the program, from memory in tests.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The bytes of volume `volume` (1..count) as stored; empty with `error`
    // set when they cannot be read. They are checked by the caller.
    virtual std::vector<std::uint8_t> image(int volume, std::string& error) = 0;
};

struct VolumeState {
    VolumeSource* source = nullptr;
    std::vector<std::uint16_t> lineCounts;  // per volume, from the volume table; two or more, or none
    int shown = 1;                          // the volume in the book image now
    unsigned loads = 0;                     // images copied in since start-up
    int savedVolume = 1;                    // the bookmark's volume
};

}  // namespace quire
