// The quire-make command: options, reading the source, writing the bound
// book, the image or its C++ form, and the dump. Files are written beside
// their targets under temporary names and renamed into place only when all
// are written, so a failed run leaves every target as it was.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "book/BookImage.h"
#include "tools/quire-make/Assemble.h"

namespace quire::make {

// The largest source quire-make reads, after decompression, and the largest
// viewer or book to dump.
inline constexpr std::size_t kMaxSourceBytes = 16u * 1024 * 1024;
// The largest Markdown source (its parse tree is many times its size).
inline constexpr std::size_t kMaxMarkdownBytes = 8u * 1024 * 1024;
inline constexpr std::size_t kMaxViewerBytes = 64u * 1024 * 1024;

// What runTool needs to know of the process it runs in.
struct ToolEnvironment {
    bool standardOutputIsTerminal = false;  // "-o -" refuses to write there
};

// Runs quire-make with the arguments after the program name; the exit code.
// The book written with "-o -" goes to `out`; reports, warnings and errors
// go to `err`. Nothing is thrown: running out of memory or any other
// exception ends in one message on `err` and exit code 1. `assemble` says
// how the book is built (the fuzz targets choose the quick dictionary).
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const ToolEnvironment& env = {}, const AssembleOptions& assemble = {});

std::string helpText();

// An output written under a temporary name in its target's directory.
struct StagedFile {
    std::string target, temp;
};

// Writes `bytes` to a temporary file beside `path` (its name shortened where
// the file system's name limit asks for it), mode 0755 (less the
// umask) when executable, else 0644, and adds it to `staged`. Empty on
// success, otherwise what went wrong (and nothing is left behind).
std::string stageFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool executable,
                      std::vector<StagedFile>& staged);

// Renames every staged file onto its target, all or none: when one cannot
// take its place, the targets already replaced get their old contents back
// (or are removed if they did not exist) and every temporary file is
// removed. Empty on success, otherwise what went wrong; `staged` ends empty.
std::string commitStaged(std::vector<StagedFile>& staged);

// While files are staged, SIGTERM, SIGINT and SIGHUP (those not ignored)
// remove them before they end quire-make.

// Removes the staged temporary files, leaving every target as it was.
void discardStaged(std::vector<StagedFile>& staged);

// The viewer bytes with the image and its trailer appended. A viewer that
// already carries a book is first cut back to the bare viewer; `error` is
// set when its trailer is damaged.
std::vector<std::uint8_t> bindBook(const std::vector<std::uint8_t>& viewer, const BookImage& image, std::string& error);

// The image of a bound book or of a bare image file; `error` when neither.
BookImage imageOfFile(const std::vector<std::uint8_t>& file, std::string& error);

// The image as C++ source defining quire::kSampleImage (book/SampleImage.h).
std::string imageAsCpp(const BookImage& image, const std::string& sourceName);

}  // namespace quire::make
