/* The volumes of a book: the table of the .quire_volumes section, the
 * images it holds, and binding them (see Volumes.h). The section is outside
 * input: every offset is checked against its size before it is used. */
#include "book/Volumes.h"

#include <algorithm>
#include <cstring>

#include "book/BookImage.h"

namespace quire {

namespace {

// Writes the low `width` bytes of value, lowest first, and drops anything above them: 0x0130 in 2
// bytes becomes 30 01. The bytes must already exist in out.
void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the highest byte, so each shift makes room for the next lower one. It checks no
// bounds; the caller must know that the section holds at + width bytes.
std::uint64_t getLe(std::span<const std::uint8_t> in, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | in[at + static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

// The offsets are worked out for images of kImageSize bytes before any image is appended, so
// another size would put the table out of step with them. bindVolumes checks the sizes first.
std::vector<std::uint8_t> makeVolumesSection(const std::vector<std::vector<std::uint8_t>>& images) {
    const std::size_t n = images.size();
    const std::size_t table = kVolumeTableHeader + kVolumeEntrySize * n;
    std::vector<std::uint8_t> out(table, 0);
    std::memcpy(out.data(), kVolumesMagic, 8);
    putLe(out, 8, n, 4);
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t entry = kVolumeTableHeader + kVolumeEntrySize * v;
        // With 3 volumes the table takes 16 + 16 * 3 = 64 bytes, so volume 2 starts at 64 and
        // volume 3 at 64 + 102368 = 102432.
        const std::uint64_t offset = v == 0 ? 0 : table + (v - 1) * kImageSize;
        putLe(out, entry, offset, 8);
        const std::uint16_t lines = images[v].size() == kImageSize ? BookImage(images[v]).lineCount() : 0;
        putLe(out, entry + 8, lines, 2);
    }
    for (std::size_t v = 1; v < n; ++v) out.insert(out.end(), images[v].begin(), images[v].end());
    return out;
}

// The checks go from the outside in (header, count, table length, entries), so each read touches
// bytes already known to be there.
VolumeTable parseVolumeTable(std::span<const std::uint8_t> section) {
    VolumeTable t;
    if (section.size() < kVolumeTableHeader || std::memcmp(section.data(), kVolumesMagic, 8) != 0) {
        t.error = std::string("its ") + kVolumesSectionName + " section has no volume table";
        return t;
    }
    const std::uint64_t n = getLe(section, 8, 4);
    if (n < 2 || n > static_cast<std::uint64_t>(kMaxVolumes)) {
        t.error = "its volume table names " + std::to_string(n) + " volumes, not 2 to " + std::to_string(kMaxVolumes);
        return t;
    }
    const std::size_t table = kVolumeTableHeader + kVolumeEntrySize * static_cast<std::size_t>(n);
    if (section.size() < table) {
        t.error = "its volume table is cut short";
        return t;
    }
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t entry = kVolumeTableHeader + kVolumeEntrySize * v;
        VolumeEntry e;
        e.offset = getLe(section, entry, 8);
        e.lineCount = static_cast<std::uint16_t>(getLe(section, entry + 8, 2));
        // The offset is read from the file and may be any 64-bit value. Comparing it with the size
        // first keeps the subtraction from wrapping, whereas offset + kImageSize could overflow
        // and seem to fit.
        const bool inside = e.offset >= table && e.offset <= section.size() && kImageSize <= section.size() - e.offset;
        // Volume 1 passes whatever its offset, because its image is not in this section.
        if (v > 0 && !inside) {
            t.error = "volume " + std::to_string(v + 1) + " lies outside the " + kVolumesSectionName + " section";
            // Entries before the bad one are already in the list; dropping them keeps the rule
            // that an error comes with no volumes.
            t.volumes.clear();
            return t;
        }
        t.volumes.push_back(e);
    }
    return t;
}

namespace {

// The table of a program file's volumes; no volumes (and no error) when it
// has no such section.
VolumeTable tableOf(std::span<const std::uint8_t> file, std::span<const std::uint8_t>& section) {
    VolumeTable t;
    const SectionPlace place = findSection(file, kVolumesSectionName);
    if (!place.error.empty()) {
        t.error = place.error;
        return t;
    }
    if (!place.found) return t;
    // This is a view into file, not a copy: the table's offsets count from its start, and it is
    // valid only as long as the file's bytes are.
    section = file.subspan(static_cast<std::size_t>(place.offset), static_cast<std::size_t>(place.size));
    return parseVolumeTable(section);
}

}  // namespace

VolumeTable readVolumeTable(std::span<const std::uint8_t> file) {
    std::span<const std::uint8_t> section;
    return tableOf(file, section);
}

int volumeCount(std::span<const std::uint8_t> file, std::string& error) {
    std::span<const std::uint8_t> section;
    const VolumeTable t = tableOf(file, section);
    if (!t.error.empty()) {
        error = t.error;
        return 0;
    }
    // A parsed table has at least 2 volumes or an error, so an empty list without an error can
    // only mean that there is no section.
    return t.volumes.empty() ? 1 : static_cast<int>(t.volumes.size());
}

std::vector<std::uint8_t> volumeImage(std::span<const std::uint8_t> file, int v, std::string& error) {
    std::span<const std::uint8_t> section;
    const VolumeTable t = tableOf(file, section);
    if (!t.error.empty()) {
        error = t.error;
        return {};
    }
    // Volume 1 is refused too, since its entry has no image here. A file without the section has
    // an empty list, so every v is refused.
    if (v < 2 || static_cast<std::size_t>(v) > t.volumes.size()) {
        error = "the book has no volume " + std::to_string(v);
        return {};
    }
    // No bounds check is needed here: parseVolumeTable passes a later volume only when kImageSize
    // bytes follow its offset inside the section.
    const auto begin = section.begin() + static_cast<std::ptrdiff_t>(t.volumes[static_cast<std::size_t>(v - 1)].offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(kImageSize));
}

std::vector<std::uint8_t> bindVolumes(const std::vector<std::uint8_t>& viewer,
                                      const std::vector<std::vector<std::uint8_t>>& images, std::string& error) {
    if (images.empty() || images.size() > static_cast<std::size_t>(kMaxVolumes)) {
        error = "a book has 1 to " + std::to_string(kMaxVolumes) + " volumes, not " + std::to_string(images.size());
        return {};
    }
    std::vector<std::uint8_t> bound = bindImage(viewer, images[0], error);
    // A single image leaves before a table is made, as a table naming one volume would be refused
    // when read back.
    if (!error.empty() || images.size() == 1) return bound;
    for (const std::vector<std::uint8_t>& image : images) {
        if (image.size() != kImageSize) {
            error = "a book image is " + std::to_string(kImageSize) + " bytes, not " + std::to_string(image.size());
            return {};
        }
    }
    // The bound copy has no unloaded sections left, so this only adds one.
    std::vector<std::uint8_t> out = stripUnloadedSections(bound, error, {{kVolumesSectionName, makeVolumesSection(images)}});
    return error.empty() ? out : std::vector<std::uint8_t>{};
}

}  // namespace quire
