// How a book travels: appended to the viewer executable, followed by a
// 16-byte trailer ("QUIREBK1" and the image's file offset as a 64-bit
// little-endian number). Without a trailer the built-in sample book is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quire {

constexpr std::size_t kTrailerSize = 16;
constexpr char kTrailerMagic[] = "QUIREBK1";  // 8 bytes without the terminator

struct TrailerInfo {
    bool present = false;      // the file ends in a trailer
    std::uint64_t offset = 0;  // where the image starts
    std::string error;         // a trailer that does not fit the file
};

// Reads the trailer from the last 16 bytes of a file of `fileSize` bytes
// (`tail` may be shorter when the file is).
TrailerInfo parseTrailer(const std::vector<std::uint8_t>& tail, std::uint64_t fileSize);
// The trailer for an image that starts at `offset`.
std::vector<std::uint8_t> makeTrailer(std::uint64_t offset);

}  // namespace quire
