// How a book travels: the viewer executable has an ELF section named
// `.quire_book`, exactly one image long, that holds its book. Binding a book
// copies the viewer and writes the image over that section's bytes in the
// copy (found through the ELF section headers), so strip and packaging tools
// keep it. Books bound by earlier builds carry the image appended to the
// file instead, followed by a 16-byte trailer ("QUIREBK1" and the image's
// file offset as a 64-bit little-endian number); they are still read.
// Offsets and sizes are bytes from the start of a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quire {

constexpr std::size_t kTrailerSize = 16;
constexpr char kTrailerMagic[] = "QUIREBK1";  // 8 bytes without the terminator
constexpr char kBookSectionName[] = ".quire_book";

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

struct BookSection {
    std::uint64_t offset = 0;  // where the section's bytes start
    std::string error;         // empty when found: else not an ELF file this can read, no such
                               // section, or one that does not hold exactly one image
};

// Finds the .quire_book section of an ELF file through its section headers.
// Every offset and size in the headers is checked against the file, so no
// header can send a reader outside it; the section must be loaded with the
// program (not NOBITS, not noload) and lie, file offset and size, inside
// the PT_LOAD segment that maps its address, where the running viewer
// reads it.
BookSection findBookSection(std::span<const std::uint8_t> file);

struct SectionPlace {
    bool found = false;
    std::uint64_t offset = 0, size = 0;  // inside the file (checked)
    std::string error;                   // not an ELF file this can read, or a section without data
};

// Finds the one section called `name` with data in the file, as above;
// found is false (and error empty) when there is none.
SectionPlace findSection(std::span<const std::uint8_t> file, const char* name);

// A section to add to a file, with bytes that are not loaded into memory.
struct ExtraSection {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The ELF executable without the sections that are not loaded into memory
// (debug information, symbol tables, comments): the file is cut after the
// last byte that is loaded and given a new section header table that lists
// the loaded sections and a new section name table. A file whose loaded
// sections do not come first in its section table comes back unchanged.
// Sections in `extras` are added to the new table, their bytes after the
// loaded ones (strip keeps such sections).
std::vector<std::uint8_t> stripUnloadedSections(const std::vector<std::uint8_t>& file, std::string& error,
                                                const std::vector<ExtraSection>& extras = {});

// The bound book: the viewer (cut back to the bare viewer when it carries a
// book behind a trailer), without its unloaded sections, with `image` written
// over its .quire_book section. Empty with `error` set when the viewer has no
// such section or a damaged trailer.
std::vector<std::uint8_t> bindImage(const std::vector<std::uint8_t>& viewer, const std::vector<std::uint8_t>& image,
                                    std::string& error);

// The image a bound book carries: behind a trailer when the file ends in
// one, else in its .quire_book section. Empty with `error` set when neither.
std::vector<std::uint8_t> imageInExecutable(const std::vector<std::uint8_t>& file, std::string& error);

}  // namespace quire
