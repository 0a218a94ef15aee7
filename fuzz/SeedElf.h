// A small ELF executable of either class and byte order, laid out like a
// quire viewer for the binding target: an ELF header, two PT_LOAD program
// headers (code, and the book), section headers for a null section, .text,
// .quire_book (one image, loaded), .comment and .symtab (not loaded) and
// .shstrtab. Every header lies in the first kElfHeadArea bytes, so that a
// fuzz input of that size rewrites all of them; the book's bytes follow at
// kElfBookOffset. Offsets are bytes from the start of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book/BookImage.h"

namespace quire::fuzzing {

constexpr std::size_t kElfHeadArea = 0x2000;
constexpr std::size_t kElfBookOffset = 0x2000;

inline std::vector<std::uint8_t> seedElf(bool wide, bool big) {
    std::vector<std::uint8_t> f(kElfBookOffset + kImageSize, 0);
    auto put = [&](std::size_t at, std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            f[at + static_cast<std::size_t>(big ? width - 1 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    const int w = wide ? 8 : 4;
    const std::size_t phoff = wide ? 64 : 52, phentsize = wide ? 56 : 32;
    const std::size_t shoff = 0x200, shentsize = wide ? 64 : 40, shnum = 6, strtab = 0x400;
    const std::string names = std::string("\0.text\0.quire_book\0.comment\0.symtab\0.shstrtab\0", 47);
    f[0] = 0x7F, f[1] = 'E', f[2] = 'L', f[3] = 'F', f[4] = wide ? 2 : 1, f[5] = big ? 2 : 1, f[6] = 1;
    put(16, 2, 2);                      // ET_EXEC
    put(18, wide ? 62 : 3, 2);          // x86-64 or i386
    put(20, 1, 4);                      // version
    put(24, 0x401000, w);               // entry
    put(24 + static_cast<std::size_t>(w), phoff, w);
    put(24 + 2 * static_cast<std::size_t>(w), shoff, w);
    const std::size_t rest = 24 + 3 * static_cast<std::size_t>(w) + 4;
    put(rest, wide ? 64 : 52, 2);
    put(rest + 2, phentsize, 2);
    put(rest + 4, 2, 2);
    put(rest + 6, shentsize, 2);
    put(rest + 8, shnum, 2);
    put(rest + 10, shnum - 1, 2);
    // PT_LOAD: offset, address, sizes.
    const struct {
        std::uint64_t offset, address, size;
    } loads[] = {{0x1000, 0x401000, 0x100}, {kElfBookOffset, 0x402000, kImageSize}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t h = phoff + i * phentsize;
        put(h, 1, 4);
        const std::size_t fields = h + (wide ? 8 : 4);
        put(fields, loads[i].offset, w);
        put(fields + static_cast<std::size_t>(w), loads[i].address, w);
        put(fields + 2 * static_cast<std::size_t>(w), loads[i].address, w);
        put(fields + 3 * static_cast<std::size_t>(w), loads[i].size, w);
        put(fields + 4 * static_cast<std::size_t>(w), loads[i].size, w);
        put(wide ? h + 4 : h + 24, i == 0 ? 5 : 4, 4);  // flags
    }
    // Sections: name, type, flags, address, offset, size, link.
    const struct {
        std::uint32_t name, type;
        std::uint64_t flags, address, offset, size;
        std::uint32_t link;
    } sections[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {1, 1, 6, 0x401000, 0x1000, 0x100, 0},
        {7, 1, 2, 0x402000, kElfBookOffset, kImageSize, 0},
        {19, 1, 0, 0, 0x1100, 0x20, 0},
        {28, 2, 0, 0, 0x1200, 0x30, 5},
        {36, 3, 0, 0, strtab, names.size(), 0},
    };
    for (std::size_t i = 0; i < shnum; ++i) {
        const std::size_t h = shoff + i * shentsize;
        put(h, sections[i].name, 4);
        put(h + 4, sections[i].type, 4);
        put(h + 8, sections[i].flags, w);
        put(h + 8 + static_cast<std::size_t>(w), sections[i].address, w);
        put(h + 8 + 2 * static_cast<std::size_t>(w), sections[i].offset, w);
        put(h + 8 + 3 * static_cast<std::size_t>(w), sections[i].size, w);
        put(h + 8 + 4 * static_cast<std::size_t>(w), sections[i].link, 4);
    }
    std::copy(names.begin(), names.end(), f.begin() + static_cast<std::ptrdiff_t>(strtab));
    return f;
}

}  // namespace quire::fuzzing
