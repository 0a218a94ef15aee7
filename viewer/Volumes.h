// Reading a book of several volumes: one volume is in the book image at a
// time; another is read from the volume source when it is to be shown,
// checked, and copied over the image's bytes where they are kept. The
// movements here are the text window's, going on into the next volume (line
// 1 at the top) where the window stops at a volume's end, and back into the
// previous one (its window as End leaves it) where it stops at line 1. For a
// book of one volume each is exactly the text window's movement.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "book/BookImage.h"
#include "viewer/Viewer.h"

namespace quire {

// The number of volumes of the book (1 for a book of one volume).
int volumeTotal(const Viewer& v);
inline bool hasManyVolumes(const Viewer& v) { return volumeTotal(v) >= 2; }
// The lines of all volumes before `volume`, from the volume table.
long linesBeforeVolume(const Viewer& v, int volume);
long linesInAllVolumes(const Viewer& v);

// The image of volume `volume` of `volumes`, read and checked by the
// validator and against the volume table; nothing, with `error` set, when it
// cannot be read or is damaged.
std::optional<BookImage> readVolumeImage(const VolumeState& volumes, int volume, std::string& error);
// Calls `each` with every volume's image in reading order (`shown`, the
// image in memory, for the volume shown; the others read into a scratch
// image one at a time) and its number, and stops when `each` gives false.
// False when it stopped or a volume could not be read (`error` says why).
// A book of one volume is `shown` alone. Draws nothing: the text of the
// whole book written outside the screen (to a pipe) reads it so.
bool forEachBookVolume(const BookImage& shown, const VolumeState& volumes,
                       const std::function<bool(const BookImage& book, int volume)>& each, std::string& error);
// readVolumeImage of the viewer's book; the image shown is not touched.
std::optional<BookImage> readVolume(const Viewer& v, int volume, std::string& error);
// Makes a checked image the one shown: its bytes go over the book image's
// (the colour scheme chosen stays), the window stands at its line 1 with the
// sideways shift kept, the marked block is dropped. Draws nothing.
void installVolume(Viewer& v, int volume, const BookImage& image);
// What readVolume said, on the status row until a key is pressed.
void showVolumeError(Viewer& v, std::string error);
// readVolume and installVolume; false when the volume cannot be shown, after
// a message on the status row, with everything as it was.
bool showVolume(Viewer& v, int volume);

// Where a volume that is moved into opens.
enum class VolumeOpening { AtStart, AtEnd };
// Shows `volume` opened there and draws the bars and the text; false (a
// message shown, nothing moved) when it cannot be shown or does not exist.
bool moveToVolume(Viewer& v, int volume, VolumeOpening opening);

// The reading commands across volume ends.
void readLineDown(Viewer& v);      // Down, Space, J
void readLineUp(Viewer& v);        // Up, K
void readPageDown(Viewer& v);      // PgDn
void readPageUp(Viewer& v);        // PgUp
void readNextSection(Viewer& v);   // "+"
void readPreviousSection(Viewer& v);  // "-"
void readFromStart(Viewer& v);     // Home: the start of the first volume
void readToEnd(Viewer& v);         // End: the end of the last volume
void nextVolume(Viewer& v);        // Alt+PgDn: the next volume's line 1
void previousVolume(Viewer& v);    // Alt+PgUp: the previous volume's line 1

// forEachBookVolume over the viewer's book, each image read with a fresh
// decoder; a volume that cannot be read gets its message on the status row.
bool forEachVolume(Viewer& v, const std::function<bool(const BookImage& book, int volume)>& each);

}  // namespace quire
