// Books of several volumes for tests: the volumes' images held in memory
// and handed to the viewer as its volume source, with the setup that a
// program reading its own file would give the viewer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "book/BookBuilder.h"
#include "viewer/Viewer.h"
#include "viewer/VolumeState.h"

namespace quire::testing {

class MemoryVolumes : public VolumeSource {
public:
    explicit MemoryVolumes(std::vector<BookImage> volumes) : images(std::move(volumes)) {}
    std::vector<std::uint8_t> image(int volume, std::string& error) override {
        ++reads;
        if (volume < 1 || volume > static_cast<int>(images.size())) {
            error = "no such volume";
            return {};
        }
        return images[static_cast<std::size_t>(volume - 1)].bytes();
    }
    // The setup of a viewer reading these volumes; the table's line counts
    // are the images' own.
    ViewerSetup setup() {
        ViewerSetup s;
        s.volumeSource = this;
        for (const BookImage& b : images) s.volumeLines.push_back(b.lineCount());
        return s;
    }
    // Volume 1's image, as the program holds it in memory.
    BookImage first() const { return images.front(); }

    std::vector<BookImage> images;
    int reads = 0;
};

// `count` volumes of `lines` lines "V<k> line <n>", short title "Vols <k>/<count>",
// each in `sections` untitled sections of equal length (or with titles
// "V<k> part <i>" where `titled`).
inline std::vector<BookImage> numberedVolumes(int count, int lines, int sections = 2, bool titled = false) {
    std::vector<BookImage> out;
    for (int k = 1; k <= count; ++k) {
        BookBuilder b;
        b.packed(false).shortTitle("Vols " + std::to_string(k) + "/" + std::to_string(count)).outputPermission(2);
        const int per = lines / sections;
        for (int n = 1; n <= lines; ++n) {
            if (sections > 0 && (n - 1) % per == 0 && (n - 1) / per < sections) {
                const int part = (n - 1) / per + 1;
                if (titled) {
                    b.section("V" + std::to_string(k) + " part " + std::to_string(part), false);
                } else {
                    b.section(std::nullopt, false);
                }
            }
            b.line(std::string("V").append(std::to_string(k)).append(" line ").append(std::to_string(n)));
        }
        out.push_back(b.build());
    }
    return out;
}

}  // namespace quire::testing
