// The volumes of the running program's book, read from its own file: the
// volume table at start-up (a few pages of the file) and one volume's image
// when it is to be shown, each through a mapping that is gone again when the
// read is done.
#pragma once

#include "book/Volumes.h"
#include "viewer/VolumeState.h"

namespace quire {

class ProgramVolumes : public VolumeSource {
public:
    // The table of this program's volumes: none (and no error) for a book
    // of one volume or when the file cannot be read (the book in memory is
    // then the whole book, as before volumes); the error of a damaged table.
    static VolumeTable readTable();
    std::vector<std::uint8_t> image(int volume, std::string& error) override;
};

}  // namespace quire
