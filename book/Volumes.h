// A book of several volumes. Each volume is a whole book image; the first
// is the one in the .quire_book section, so a book of one volume is exactly
// a book as it always was. The others travel in the section .quire_volumes,
// which is not loaded into memory (strip keeps it) and is read from the
// program's own file when a volume is first shown. The section opens with
// a table, little-endian:
//
//   0   8  "QUIREVL1"
//   8   4  the number of volumes N, 2..64 (the first included)
//   12  4  0
//   16  16 per volume: the offset of its image from the start of the
//          section (8 bytes; 0 for the first, which is not stored here),
//          its lineCount (2 bytes) and 6 bytes of 0
//
// and the images of volumes 2..N follow, each 102,368 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "book/Binding.h"

namespace quire {

constexpr char kVolumesSectionName[] = ".quire_volumes";
constexpr char kVolumesMagic[] = "QUIREVL1";  // 8 bytes without the terminator
constexpr int kMaxVolumes = 64;
constexpr std::size_t kVolumeTableHeader = 16, kVolumeEntrySize = 16;

struct VolumeEntry {
    std::uint64_t offset = 0;  // from the start of the section; 0 for volume 1
    std::uint16_t lineCount = 0;
};

struct VolumeTable {
    std::vector<VolumeEntry> volumes;  // volume 1 first; empty when there is an error
    std::string error;
};

// The .quire_volumes section for a book whose volumes are `images` (each
// kImageSize bytes, volume 1 first; at least two).
std::vector<std::uint8_t> makeVolumesSection(const std::vector<std::vector<std::uint8_t>>& images);

// Reads the table at the start of a .quire_volumes section of `section`
// bytes; every entry is checked to lie inside the section.
VolumeTable parseVolumeTable(std::span<const std::uint8_t> section);

// The volume table of a program file: no volumes and no error when it has
// no .quire_volumes section (a book of one volume).
VolumeTable readVolumeTable(std::span<const std::uint8_t> file);

// The number of volumes of a program file: 1 when it has no
// .quire_volumes section; 0 with `error` set when that section is damaged.
int volumeCount(std::span<const std::uint8_t> file, std::string& error);

// The image of volume `v` (1-based, 2 or more) of a program file, read
// through its .quire_volumes section; empty with `error` set when there is
// no such volume or the section is damaged. (The image itself is checked
// by the validator, as the first one is.)
std::vector<std::uint8_t> volumeImage(std::span<const std::uint8_t> file, int v, std::string& error);

// The bound book of several volumes: bindImage with the first image, and
// the others in a .quire_volumes section. With one image it is bindImage.
std::vector<std::uint8_t> bindVolumes(const std::vector<std::uint8_t>& viewer,
                                      const std::vector<std::vector<std::uint8_t>>& images, std::string& error);

}  // namespace quire
