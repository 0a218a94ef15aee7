// Reading across the volumes of a book (see Volumes.h). Only one image is
// kept: a later volume is copied over the bytes of the one shown, in the
// storage they already use (the memory arena in the program), so memory
// does not grow with the number of volumes; a scratch image lives only
// while a find or an output job reads a volume that is not shown.
#include "viewer/Volumes.h"

#include <algorithm>
#include <numeric>

#include "book/Validator.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

namespace quire {

int volumeTotal(const Viewer& v) {
    return v.volumes.source == nullptr ? 1 : std::max<int>(1, static_cast<int>(v.volumes.lineCounts.size()));
}

long linesBeforeVolume(const Viewer& v, int volume) {
    if (!hasManyVolumes(v)) return 0;
    const auto& counts = v.volumes.lineCounts;
    const auto end = counts.begin() + std::clamp(volume - 1, 0, static_cast<int>(counts.size()));
    return std::accumulate(counts.begin(), end, 0L);
}

long linesInAllVolumes(const Viewer& v) {
    return hasManyVolumes(v) ? linesBeforeVolume(v, volumeTotal(v) + 1) : v.st.lineCount;
}

std::optional<BookImage> readVolumeImage(const VolumeState& volumes, int volume, std::string& error) {
    const std::string name = "volume " + std::to_string(volume);
    const int total = static_cast<int>(volumes.lineCounts.size());
    if (volume < 1 || volume > total || volumes.source == nullptr) {
        error = "the book has no " + name;
        return std::nullopt;
    }
    std::string why;
    std::vector<std::uint8_t> bytes = volumes.source->image(volume, why);
    if (bytes.size() != kImageSize) {
        error = name + " cannot be read" + (why.empty() ? std::string() : ": " + why);
        return std::nullopt;
    }
    BookImage image(std::move(bytes));
    const std::string problem = validateBook(image);
    if (!problem.empty()) {
        error = name + " is damaged: " + problem;
        return std::nullopt;
    }
    if (image.lineCount() != volumes.lineCounts[static_cast<std::size_t>(volume - 1)]) {
        error = name + " is damaged: its lines differ from the volume table";
        return std::nullopt;
    }
    return image;
}

std::optional<BookImage> readVolume(const Viewer& v, int volume, std::string& error) {
    return readVolumeImage(v.volumes, volume, error);
}

bool forEachBookVolume(const BookImage& shown, const VolumeState& volumes,
                       const std::function<bool(const BookImage& book, int volume)>& each, std::string& error) {
    const int total = std::max<int>(1, static_cast<int>(volumes.lineCounts.size()));
    if (volumes.source == nullptr || total == 1) return each(shown, 1);
    for (int volume = 1; volume <= total; ++volume) {
        if (volume == volumes.shown) {
            if (!each(shown, volume)) return false;
            continue;
        }
        const std::optional<BookImage> image = readVolumeImage(volumes, volume, error);
        if (!image || !each(*image, volume)) return false;
    }
    return true;
}

void installVolume(Viewer& v, int volume, const BookImage& image) {
    // The scheme of the command line is kept in the record (see
    // applyCommandLineScheme) and stays the reader's choice.
    const std::uint8_t scheme = v.book.defaultScheme();
    v.book.copyBytesFrom(image);
    v.book.setDefaultScheme(scheme);
    ViewerState& s = v.st;
    v.volumes.shown = volume;
    ++v.volumes.loads;
    s.lineCount = v.book.lineCount();
    s.topLine = 1;
    s.markOn = false;
    s.markFollows = false;
    s.currentSection = 0;
    v.margin.assign(v.book.leftMargin(), ' ');
    clearLineKind(v.decoder);
}

void showVolumeError(Viewer& v, std::string error) {
    // The first letter of the message is a capital, as in the others.
    if (!error.empty() && error[0] >= 'a' && error[0] <= 'z') error[0] = static_cast<char>(error[0] - 'a' + 'A');
    showMessage(v, error);
}

bool showVolume(Viewer& v, int volume) {
    std::string error;
    const std::optional<BookImage> image = readVolume(v, volume, error);
    if (!image) {
        showVolumeError(v, error);
        return false;
    }
    installVolume(v, volume, *image);
    return true;
}

bool moveToVolume(Viewer& v, int volume, VolumeOpening opening) {
    if (volume < 1 || volume > volumeTotal(v)) return false;
    if (!showVolume(v, volume)) return false;
    if (opening == VolumeOpening::AtEnd) goToEnd(v);
    drawStatusBars(v);
    drawPage(v);
    return true;
}

namespace {

void onToNext(Viewer& v) {
    if (v.volumes.shown < volumeTotal(v)) moveToVolume(v, v.volumes.shown + 1, VolumeOpening::AtStart);
}

void backToPrevious(Viewer& v) {
    if (v.volumes.shown > 1) moveToVolume(v, v.volumes.shown - 1, VolumeOpening::AtEnd);
}

}  // namespace

void readLineDown(Viewer& v) {
    if (!lineDown(v)) onToNext(v);
}

void readLineUp(Viewer& v) {
    if (!lineUp(v)) backToPrevious(v);
}

void readPageDown(Viewer& v) {
    if (!pageDown(v)) onToNext(v);
}

void readPageUp(Viewer& v) {
    if (!pageUp(v)) backToPrevious(v);
}

void readNextSection(Viewer& v) {
    if (!nextSection(v)) onToNext(v);
}

void readPreviousSection(Viewer& v) {
    if (v.st.topLine <= 1 && v.volumes.shown > 1) {
        backToPrevious(v);
    } else {
        previousSection(v);
    }
}

void readFromStart(Viewer& v) {
    if (v.volumes.shown != 1 && moveToVolume(v, 1, VolumeOpening::AtStart)) return;
    goToStart(v);
}

void readToEnd(Viewer& v) {
    const int last = volumeTotal(v);
    if (v.volumes.shown != last && moveToVolume(v, last, VolumeOpening::AtEnd)) return;
    goToEnd(v);
}

void nextVolume(Viewer& v) {
    if (v.volumes.shown < volumeTotal(v)) moveToVolume(v, v.volumes.shown + 1, VolumeOpening::AtStart);
}

void previousVolume(Viewer& v) {
    if (v.volumes.shown > 1) moveToVolume(v, v.volumes.shown - 1, VolumeOpening::AtStart);
}

bool forEachVolume(Viewer& v, const std::function<bool(const BookImage& book, int volume)>& each) {
    std::string error;
    bool stopped = false;
    const bool whole = forEachBookVolume(v.book, v.volumes, [&](const BookImage& book, int volume) {
        // A line's kind is the decoder's only memory; a new image starts afresh.
        clearLineKind(v.decoder);
        stopped = !each(book, volume);
        return !stopped;
    }, error);
    if (!whole && !stopped) showVolumeError(v, error);
    return whole;
}

}  // namespace quire
