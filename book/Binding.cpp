/* Binding a book image to the viewer executable. The image lives in the
 * viewer's ELF section `.quire_book`; this file finds that section through
 * the section headers, writes an image over it, and cuts from the copy the
 * sections that are never loaded (debug information, symbol tables), so a
 * book is the size of the stripped viewer. Books bound by earlier builds end
 * in the 16-byte trailer "QUIREBK1" + the image's file offset (64-bit little
 * endian); they are still read. The file is outside input: every offset and
 * size read from it is checked against its length before it is used, and
 * the section must be loaded, its bytes inside the segment that maps it, so
 * that the running viewer finds the book the file carries.
 * Offsets and sizes are in bytes from the file start. */
#include "book/Binding.h"

#include <algorithm>
#include <cstring>
#include <span>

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

namespace {

constexpr std::uint32_t kSectionProgbits = 1, kSectionRela = 4, kSectionNobits = 8, kSectionRel = 9;
constexpr std::uint32_t kSectionStrtab = 3;
constexpr std::uint64_t kFlagAlloc = 0x2, kFlagInfoLink = 0x40;

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

struct Section {
    std::uint32_t name = 0, type = 0, link = 0, info = 0;
    std::uint64_t flags = 0, address = 0, offset = 0, size = 0;
};

constexpr std::uint32_t kSegmentLoad = 1;

struct Segment {
    std::uint32_t type = 0;
    std::uint64_t offset = 0, address = 0, fileSize = 0, memorySize = 0;
};

// The headers of an ELF file of either class and byte order, read with
// every table checked to lie inside the file.
struct Elf {
    std::span<const std::uint8_t> file;
    bool wide = false;  // ELFCLASS64
    bool big = false;   // big-endian
    std::uint64_t phoff = 0, shoff = 0;
    std::uint32_t ehsize = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    std::vector<Section> sections;
    std::vector<Segment> segments;  // the program headers
    Section names;  // the section name table

    std::uint64_t get(std::uint64_t at, int width) const {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint64_t b = file[static_cast<std::size_t>(at) + static_cast<std::size_t>(big ? i : width - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }
    std::uint64_t word(std::uint64_t at) const { return get(at, wide ? 8 : 4); }

    // The name of a section, or empty when it does not lie in the name table.
    std::string nameOf(const Section& s) const {
        if (s.name >= names.size) return {};
        const auto* begin = file.data() + names.offset + s.name;
        const auto* end = file.data() + names.offset + names.size;
        const auto* nul = std::find(begin, end, 0);
        return nul == end ? std::string() : std::string(begin, nul);
    }
};

void put(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint64_t value, int width, bool big) {
    for (int i = 0; i < width; ++i) {
        out[static_cast<std::size_t>(at) + static_cast<std::size_t>(big ? width - 1 - i : i)] =
            static_cast<std::uint8_t>(value >> (8 * i));
    }
}

bool readElf(std::span<const std::uint8_t> file, Elf& e, std::string& error) {
    e.file = file;
    if (file.size() < 52 || std::memcmp(file.data(), "\x7F" "ELF", 4) != 0) {
        error = "not an ELF executable";
        return false;
    }
    if ((file[4] != 1 && file[4] != 2) || (file[5] != 1 && file[5] != 2)) {
        error = "an ELF file of an unknown class or byte order";
        return false;
    }
    e.wide = file[4] == 2;
    e.big = file[5] == 2;
    if (e.wide && file.size() < 64) {
        error = "the ELF header is cut short";
        return false;
    }
    const int w = e.wide ? 8 : 4;
    const std::uint64_t base = 24;  // e_entry, the first field whose width depends on the class
    e.phoff = e.word(base + static_cast<std::uint64_t>(w));
    e.shoff = e.word(base + 2 * static_cast<std::uint64_t>(w));
    const std::uint64_t rest = base + 3 * static_cast<std::uint64_t>(w) + 4;  // after e_flags
    e.ehsize = static_cast<std::uint32_t>(e.get(rest, 2));
    e.phentsize = static_cast<std::uint32_t>(e.get(rest + 2, 2));
    e.phnum = static_cast<std::uint32_t>(e.get(rest + 4, 2));
    e.shentsize = static_cast<std::uint32_t>(e.get(rest + 6, 2));
    e.shnum = static_cast<std::uint32_t>(e.get(rest + 8, 2));
    e.shstrndx = static_cast<std::uint32_t>(e.get(rest + 10, 2));
    if (e.shoff == 0 || e.shnum == 0 || e.shstrndx == 0 || e.shstrndx >= e.shnum) {
        error = "the ELF file has no usable section headers";
        return false;
    }
    if (e.ehsize != (e.wide ? 64u : 52u) || e.shentsize != (e.wide ? 64u : 40u) ||
        (e.phnum != 0 && e.phentsize != (e.wide ? 56u : 32u))) {
        error = "the ELF headers have sizes this tool does not know";
        return false;
    }
    if (!fits(e.shoff, std::uint64_t{e.shnum} * e.shentsize, file.size()) ||
        !fits(e.phoff, std::uint64_t{e.phnum} * e.phentsize, file.size())) {
        error = "the ELF header tables lie outside the file";
        return false;
    }
    for (std::uint32_t i = 0; i < e.shnum; ++i) {
        const std::uint64_t h = e.shoff + std::uint64_t{i} * e.shentsize;
        Section s;
        s.name = static_cast<std::uint32_t>(e.get(h, 4));
        s.type = static_cast<std::uint32_t>(e.get(h + 4, 4));
        s.flags = e.word(h + 8);
        s.address = e.word(h + 8 + static_cast<std::uint64_t>(w));
        s.offset = e.word(h + 8 + 2 * static_cast<std::uint64_t>(w));
        s.size = e.word(h + 8 + 3 * static_cast<std::uint64_t>(w));
        s.link = static_cast<std::uint32_t>(e.get(h + 8 + 4 * static_cast<std::uint64_t>(w), 4));
        s.info = static_cast<std::uint32_t>(e.get(h + 12 + 4 * static_cast<std::uint64_t>(w), 4));
        if (s.type != kSectionNobits && i != 0 && !fits(s.offset, s.size, file.size())) {
            error = "ELF section " + std::to_string(i) + " lies outside the file";
            return false;
        }
        e.sections.push_back(s);
    }
    for (std::uint32_t i = 0; i < e.phnum; ++i) {
        // type, then (64-bit) flags, offset, address, physical address,
        // file size, memory size; (32-bit) offset, address, physical
        // address, file size, memory size, flags.
        const std::uint64_t h = e.phoff + std::uint64_t{i} * e.phentsize;
        const std::uint64_t fields = h + (e.wide ? 8 : 4);
        Segment g;
        g.type = static_cast<std::uint32_t>(e.get(h, 4));
        g.offset = e.word(fields);
        g.address = e.word(fields + static_cast<std::uint64_t>(w));
        g.fileSize = e.word(fields + 3 * static_cast<std::uint64_t>(w));
        g.memorySize = e.word(fields + 4 * static_cast<std::uint64_t>(w));
        e.segments.push_back(g);
    }
    e.names = e.sections[e.shstrndx];
    if (e.names.type != kSectionStrtab) {
        error = "the ELF section name table is not a string table";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Empty when the loaded program finds the section's bytes where the file
// has them: the section is loaded, and the segment that maps its address
// holds its whole size at the same distance into the segment's file bytes
// as its address is into the segment's memory. Otherwise what is wrong.
std::string loadProblem(const Elf& e, const Section& s) {
    const std::string name = std::string("its ") + kBookSectionName + " section";
    if (!(s.flags & kFlagAlloc)) return name + " is not loaded into memory with the program";
    for (const Segment& g : e.segments) {
        if (g.type != kSegmentLoad || s.address < g.address || s.address - g.address >= g.memorySize) continue;
        const std::uint64_t into = s.address - g.address;
        if (s.offset < g.offset || s.offset - g.offset != into || !fits(into, s.size, g.fileSize)) {
            return name + " (file offset " + std::to_string(s.offset) + ", " + std::to_string(s.size) +
                   " bytes) does not lie inside the segment that loads it (file offset " + std::to_string(g.offset) +
                   ", " + std::to_string(g.fileSize) + " bytes)";
        }
        return {};
    }
    return name + " lies in no segment that is loaded";
}

}  // namespace

SectionPlace findSection(std::span<const std::uint8_t> file, const char* name) {
    SectionPlace place;
    Elf e;
    if (!readElf(file, e, place.error)) return place;
    for (const Section& s : e.sections) {
        if (e.nameOf(s) != name) continue;
        if (place.found) {
            place.error = std::string("it has more than one ") + name + " section";
            return place;
        }
        if (s.type != kSectionProgbits) {
            place.error = std::string("its ") + name + " section holds no file data";
            return place;
        }
        place.found = true;
        place.offset = s.offset;
        place.size = s.size;
    }
    return place;
}

BookSection findBookSection(std::span<const std::uint8_t> file) {
    BookSection found;
    Elf e;
    if (!readElf(file, e, found.error)) return found;
    int count = 0;
    for (const Section& s : e.sections) {
        if (e.nameOf(s) != kBookSectionName) continue;
        ++count;
        if (s.type != kSectionProgbits || s.size != kImageSize) {
            found.error = std::string("its ") + kBookSectionName + " section is " + std::to_string(s.size) +
                          " bytes of " + (s.type == kSectionNobits ? "no file data" : "data") + ", not a " +
                          std::to_string(kImageSize) + "-byte book image";
            return found;
        }
        if (std::string problem = loadProblem(e, s); !problem.empty()) {
            found.error = problem;
            return found;
        }
        found.offset = s.offset;
    }
    if (count == 0) found.error = std::string("it has no ") + kBookSectionName + " section";
    if (count > 1) found.error = std::string("it has ") + std::to_string(count) + " " + kBookSectionName + " sections";
    return found;
}

std::vector<std::uint8_t> stripUnloadedSections(const std::vector<std::uint8_t>& file, std::string& error,
                                                const std::vector<ExtraSection>& extras) {
    Elf e;
    if (!readElf(file, e, error)) return {};
    // The loaded sections must be the first ones, so that they keep their
    // indices (the dynamic symbols and the section links refer to them).
    std::uint32_t kept = 1;
    while (kept < e.shnum && (e.sections[kept].flags & kFlagAlloc)) ++kept;
    for (std::uint32_t i = kept; i < e.shnum; ++i) {
        if (e.sections[i].flags & kFlagAlloc) {
            if (!extras.empty()) error = "the viewer's loaded ELF sections do not come first, so no section can be added";
            return extras.empty() ? file : std::vector<std::uint8_t>{};
        }
    }
    if (kept == e.shnum && extras.empty()) return file;

    // Everything up to the last byte that is loaded stays as it is.
    std::uint64_t cut = std::max<std::uint64_t>(e.ehsize, e.phoff + std::uint64_t{e.phnum} * e.phentsize);
    for (std::size_t i = 0; i < e.segments.size(); ++i) {
        const Segment& g = e.segments[i];
        if (!fits(g.offset, g.fileSize, file.size())) {
            error = "ELF program header " + std::to_string(i) + " lies outside the file";
            return {};
        }
        cut = std::max(cut, g.offset + g.fileSize);
    }
    for (std::uint32_t i = 1; i < kept; ++i) {
        const Section& s = e.sections[i];
        if (s.type != kSectionNobits) cut = std::max(cut, s.offset + s.size);
    }

    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    std::string names(1, '\0');
    std::vector<std::uint32_t> nameAt(kept, 0);
    for (std::uint32_t i = 1; i < kept; ++i) {
        nameAt[i] = static_cast<std::uint32_t>(names.size());
        names += e.nameOf(e.sections[i]);
        names += '\0';
    }
    std::vector<std::uint32_t> extraNameAt;
    for (const ExtraSection& x : extras) {
        extraNameAt.push_back(static_cast<std::uint32_t>(names.size()));
        names += x.name;
        names += '\0';
    }
    const auto ownName = static_cast<std::uint32_t>(names.size());
    names += ".shstrtab";
    names += '\0';
    const int w = e.wide ? 8 : 4;
    // The added sections' bytes, each aligned to 8, come before the names.
    std::vector<std::uint64_t> extraAt;
    for (const ExtraSection& x : extras) {
        while (out.size() % 8 != 0) out.push_back(0);
        extraAt.push_back(out.size());
        out.insert(out.end(), x.bytes.begin(), x.bytes.end());
    }
    const std::uint64_t namesOffset = out.size();
    out.insert(out.end(), names.begin(), names.end());
    while (out.size() % static_cast<std::size_t>(w) != 0) out.push_back(0);
    const std::uint64_t shoff = out.size();
    for (std::uint32_t i = 0; i < kept; ++i) {
        const auto h = static_cast<std::ptrdiff_t>(e.shoff + std::uint64_t{i} * e.shentsize);
        const std::uint64_t at = out.size();
        out.insert(out.end(), file.begin() + h, file.begin() + h + e.shentsize);
        const Section& s = e.sections[i];
        put(out, at, nameAt[i], 4, e.big);
        if (s.link >= kept) put(out, at + 8 + 4 * static_cast<std::uint64_t>(w), 0, 4, e.big);
        const bool infoIsIndex = (s.flags & kFlagInfoLink) || s.type == kSectionRel || s.type == kSectionRela;
        if (infoIsIndex && s.info >= kept) put(out, at + 12 + 4 * static_cast<std::uint64_t>(w), 0, 4, e.big);
    }
    // The added sections (data that is not loaded) and the new section name
    // table: name, type, flags, address, offset, size, link, info,
    // alignment, entry size.
    const auto header = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                            std::uint64_t align) {
        const std::uint64_t at = out.size();
        out.resize(out.size() + e.shentsize, 0);
        put(out, at, name, 4, e.big);
        put(out, at + 4, type, 4, e.big);
        put(out, at + 8 + 2 * static_cast<std::uint64_t>(w), offset, w, e.big);
        put(out, at + 8 + 3 * static_cast<std::uint64_t>(w), size, w, e.big);
        put(out, at + 16 + 4 * static_cast<std::uint64_t>(w), align, w, e.big);
    };
    for (std::size_t x = 0; x < extras.size(); ++x) {
        header(extraNameAt[x], kSectionProgbits, extraAt[x], extras[x].bytes.size(), 8);
    }
    header(ownName, kSectionStrtab, namesOffset, names.size(), 1);

    const auto count = static_cast<std::uint32_t>(kept + extras.size());
    const std::uint64_t rest = 24 + 3 * static_cast<std::uint64_t>(w) + 4;
    put(out, 24 + 2 * static_cast<std::uint64_t>(w), shoff, w, e.big);
    put(out, rest + 8, count + 1, 2, e.big);
    put(out, rest + 10, count, 2, e.big);
    return out;
}

std::vector<std::uint8_t> bindImage(const std::vector<std::uint8_t>& viewer, const std::vector<std::uint8_t>& image,
                                    std::string& error) {
    if (image.size() != kImageSize) {
        error = "a book image is " + std::to_string(kImageSize) + " bytes, not " + std::to_string(image.size());
        return {};
    }
    std::vector<std::uint8_t> bare = viewer;
    const TrailerInfo trailer = parseTrailer(viewer, viewer.size());
    if (trailer.present) {
        if (!trailer.error.empty()) {
            error = "the viewer already carries a damaged book: " + trailer.error;
            return {};
        }
        bare.resize(static_cast<std::size_t>(trailer.offset));
    }
    if (const BookSection s = findBookSection(bare); !s.error.empty()) {
        error = "not a quire viewer: " + s.error;
        return {};
    }
    std::vector<std::uint8_t> out = stripUnloadedSections(bare, error);
    if (!error.empty()) return {};
    const BookSection s = findBookSection(out);
    if (!s.error.empty()) {
        error = "not a quire viewer once stripped: " + s.error;
        return {};
    }
    std::copy(image.begin(), image.end(), out.begin() + static_cast<std::ptrdiff_t>(s.offset));
    return out;
}

std::vector<std::uint8_t> imageInExecutable(const std::vector<std::uint8_t>& file, std::string& error) {
    const TrailerInfo trailer = parseTrailer(file, file.size());
    std::uint64_t offset = 0;
    if (trailer.present) {
        if (!trailer.error.empty()) {
            error = trailer.error;
            return {};
        }
        offset = trailer.offset;
    } else {
        const BookSection s = findBookSection(file);
        if (!s.error.empty()) {
            error = "no book in it: " + s.error;
            return {};
        }
        offset = s.offset;
    }
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(kImageSize));
}

}  // namespace quire
