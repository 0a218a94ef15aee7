// Sending a range of the book to a text file ("T"): the file-name and
// append-or-overwrite questions, and one line of the file per book line
// (margin, toggles as "<" and ">"), written in the text form QUIRE_TEXT
// chooses (UTF-8 and LF, or code page 437 and CR LF). Works in 1-based book
// lines.
#pragma once

#include <functional>
#include <string>

#include "output/OutputState.h"
#include "platform/TextFileOutput.h"
#include "viewer/Viewer.h"

namespace quire {

void sendToFile(Viewer& v, OutputState& out);

enum class SendOutcome { Completed, Cancelled, WriteError };

// Writes the range into an open file and ends the job (finish, abandon or
// cancel); "File write error" has been shown for WriteError.
SendOutcome writeRangeToFile(Viewer& v, const OutputRange& range, TextFileJob& file);

// One book line as it goes into the file, without its line end.
std::string fileLineText(const std::string& marginAndText, std::uint8_t hiddenChar);

enum class LinesOutcome { Written, Stopped, Failed, VolumeUnreadable };
// The text of a job: two empty lines, then every line of the range that is
// not screen-only, with `margin` in front, through fileLineText, each with
// its line end. `stop` is asked after each written line (Esc); the job
// stops there, or at the first failed write, or when the file's wait poll
// cancelled a write (Stopped too). Leaves the file open. The whole book of
// several volumes (range.allVolumes, with `volumes`) is every volume's lines
// in order, `book` for the one shown; a volume that cannot be read stops the
// job with VolumeUnreadable and `volumeError` set.
LinesOutcome writeTextLines(const BookImage& book, DecoderState& decoder, const std::string& margin,
                            const OutputRange& range, TextFileJob& file, const std::function<bool()>& stop,
                            const VolumeState* volumes = nullptr, std::string* volumeError = nullptr);

// The whole book as "T" writes it, into a file that is not the reader's
// choice (standard output when that is no terminal): the left margin of the
// book, nothing asked, nothing shown; every volume of a book of several.
// Completes the job; false when a write failed or a volume could not be read
// (`volumeError` says which).
bool writeWholeBook(const BookImage& book, TextFileJob& file, const VolumeState* volumes = nullptr,
                    std::string* volumeError = nullptr);

}  // namespace quire
