/* The trailer that binds a book image to the viewer executable: the last 16
 * bytes of the file are "QUIREBK1" and the image's file offset as a 64-bit
 * little-endian number. Offsets and sizes are in bytes from the file start. */
#include "book/Binding.h"

#include <cstring>

#include "book/BookImage.h"

namespace quire {

TrailerInfo parseTrailer(const std::vector<std::uint8_t>& tail, std::uint64_t fileSize) {
    TrailerInfo info;
    if (tail.size() < kTrailerSize || fileSize < kTrailerSize) return info;
    const std::uint8_t* t = tail.data() + (tail.size() - kTrailerSize);
    if (std::memcmp(t, kTrailerMagic, 8) != 0) return info;
    info.present = true;
    for (int i = 7; i >= 0; --i) info.offset = (info.offset << 8) | t[8 + i];
    // offset + image + trailer must be exactly the file size; compared so that
    // a huge offset cannot wrap around.
    const std::uint64_t room = fileSize - kTrailerSize;
    if (room < kImageSize || info.offset != room - kImageSize) {
        info.error = "the book trailer says the image starts at offset " + std::to_string(info.offset) +
                     ", but a " + std::to_string(kImageSize) + "-byte image there does not end at the trailer" +
                     " (file size " + std::to_string(fileSize) + ")";
    }
    return info;
}

std::vector<std::uint8_t> makeTrailer(std::uint64_t offset) {
    std::vector<std::uint8_t> t(kTrailerMagic, kTrailerMagic + 8);
    for (int i = 0; i < 8; ++i) t.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    return t;
}

}  // namespace quire
