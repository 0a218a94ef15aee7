// The help viewer: HELP.DOC, looked up at start-up, or the help built into
// quire when none was found, on a bordered full-screen panel, each line's key
// name up to its first colon in yellow. A help text longer than the panel pages with PgDn
// and PgUp, the arrows, Home and End; any other key closes it, after which
// the bars and the text window are drawn again.
//
// Line n of a page stands on screen row n + 2 from column 2 (absolute,
// 1-based); a page holds screenRows - 4 lines, and a line is cut at column
// 79 so that the right border stays whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "navigation/NavigationState.h"
#include "viewer/Viewer.h"

namespace quire {

// A DOS text file read line by line from a source of bytes: CR LF ends a
// line, and so does a lone LF; a CR ends the line's text (whatever follows up
// to the LF is dropped); a 1Ah byte ends the file. Of a line over 255
// characters the rest is skipped.
struct DosTextReader {
    // Reads `length` bytes at `offset`; nullopt when the read fails.
    using ReadBytes = std::function<std::optional<std::vector<std::uint8_t>>(std::uint64_t offset, std::size_t length)>;
    ReadBytes read;
    std::uint64_t size = 0;        // bytes in the file
    std::size_t chunkSize = 4096;  // bytes asked for at a time
    std::uint64_t bufferStart = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t position = 0;  // in buffer
    bool failed = false;
};

// A reader over a file, its bytes read as code page 437 or, when they are
// UTF-8 beyond ASCII, converted to it; nullopt when the file cannot be read.
std::optional<DosTextReader> openDosTextFile(const std::string& path);
// A reader over text in memory, decoded the same way.
DosTextReader textReaderOver(std::string_view bytes);
// True at the end of the bytes or at a 1Ah byte (or once a read has failed).
bool atEndOfText(DosTextReader& reader);
// The next line (at most 255 characters); false when a read failed.
bool readTextLine(DosTextReader& reader, std::string& line);

// Full path of HELP.DOC (current directory, then ".:" + PATH, then the
// executable's directory and its ../share/quire), or empty. The help viewer
// keeps it in NavigationState::helpPath.
std::string findHelpFile(const ViewerSetup& setup);
// H and F1: the help panel over HELP.DOC (nav.helpPath, looked up the first
// time) or, when there is none or it cannot be read, over the built-in help.
void showHelp(Viewer& v, NavigationState& nav);
// The panel over the lines of an opened reader, paging until a key that
// closes it, and the redraw of bars and text.
void showHelpText(Viewer& v, DosTextReader& reader);

// The most lines the help viewer keeps of one file.
inline constexpr std::size_t kHelpLineLimit = 16800;

}  // namespace quire
