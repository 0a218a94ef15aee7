// Sending a range of the book to a text file ("T"): the file-name and
// append-or-overwrite questions, and one line of the file per book line
// (margin, toggles as "<" and ">"), written in the text form QUIRE_TEXT
// chooses (UTF-8 and LF, or code page 437 and CR LF). Works in 1-based book
// lines.
#pragma once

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

}  // namespace quire
