// Reading the program's own volumes (see ProgramVolumes.h). Volume 1 is the
// image of the .quire_book section as the file holds it (the one in memory
// has been changed by start-up), the others come from .quire_volumes.
#include "app/ProgramVolumes.h"

#include "book/BookImage.h"
#include "platform/MappedFile.h"

namespace quire {

VolumeTable ProgramVolumes::readTable() {
    MappedFile file;
    std::string error;
    if (!file.openOwnProgram(error)) return {};
    return readVolumeTable(file.bytes());
}

std::vector<std::uint8_t> ProgramVolumes::image(int volume, std::string& error) {
    MappedFile file;
    if (!file.openOwnProgram(error)) return {};
    const std::span<const std::uint8_t> bytes = file.bytes();
    if (volume != 1) return volumeImage(bytes, volume, error);
    const BookSection first = findBookSection(bytes);
    if (!first.error.empty()) {
        error = first.error;
        return {};
    }
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(first.offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(kImageSize));
}

}  // namespace quire
