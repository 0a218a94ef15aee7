// quire: the viewer executable. Hands a text file named on its command line
// to quire-make to be shown; otherwise finds its book (in its own
// .quire_book section, or appended by an earlier quire-make), refuses a
// damaged one before the terminal is touched, reads the table of a book of
// several volumes, and either writes the book's text to standard output
// (when that is no terminal) or takes the terminal and runs the session
// (app/).
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ProgramVolumes.h"
#include "book/Binding.h"
#include "book/BookImage.h"
#include "book/SampleImage.h"
#include "book/Validator.h"
#include "output/SendToFile.h"
#include "pc/CodePage437.h"
#include "platform/Files.h"
#include "platform/PrinterChannel.h"
#include "platform/Process.h"
#include "platform/TextFileOutput.h"
#include "platform/TerminalBackend.h"
#include "app/Session.h"

namespace {

// Finds the book: the image in this program's .quire_book section, read
// from memory (the sample book, or the book quire-make wrote over it), unless
// the file ends in the trailer of a book appended by an earlier quire-make.
// Only the file's last 16 bytes are looked at for that; a viewer whose file
// cannot be read still has its own book. Nothing, with a message, when a
// trailer does not fit or its book cannot be read.
std::optional<quire::BookImage> loadBook(std::string& error) {
    const std::string self = quire::executablePath();
    const auto size = self.empty() ? std::nullopt : quire::fileSize(self);
    const auto tail = size && *size >= quire::kTrailerSize
                          ? quire::readFileRange(self, *size - quire::kTrailerSize, quire::kTrailerSize)
                          : std::nullopt;
    if (tail) {
        const quire::TrailerInfo trailer = quire::parseTrailer(*tail, *size);
        if (!trailer.error.empty()) {
            error = trailer.error;
            return std::nullopt;
        }
        if (trailer.present) {
            auto bytes = quire::readFileRange(self, trailer.offset, quire::kImageSize);
            if (!bytes) {
                error = "cannot read the book appended to " + self;
                return std::nullopt;
            }
            return quire::BookImage(std::move(*bytes));
        }
    }
    return quire::embeddedBook();
}

// `quire FILE [N]`: quire-make makes a book of the file and runs it with
// this program as its viewer, in place of this process. Returns only when
// that cannot be done, after one line on standard error.
int showThroughQuireMake(const quire::ViewRequest& request) {
    // quire-make beside this program (as built, or installed), else on PATH.
    const std::string here = quire::executableDirectory();
    std::string maker = here.empty() ? std::string() : quire::findCommandProgram(quire::joinPath(here, "quire-make"), "");
    if (maker.empty()) maker = quire::findCommandProgram("quire-make", quire::getEnvironment("PATH"));
    if (maker.empty()) {
        std::fprintf(stderr, "quire: cannot show %s: quire-make, which makes a book of it, is neither beside quire nor on PATH\n",
                     request.source.c_str());
        return quire::kExitBadCommandLine;
    }
    const int error = quire::execInPlace(maker, quire::viewArguments(request, quire::programPath()));
    std::fprintf(stderr, "quire: cannot show %s: cannot run %s: %s\n", request.source.c_str(), maker.c_str(),
                 std::strerror(error));
    return quire::kExitBadCommandLine;
}

// Standard output is no terminal (./book | grep, ./book > book.txt): the
// book's text goes there as "T" writes it, where the book lets its text be
// sent to a file; every volume of a book of several, in order. A reader that
// leaves early (| head) ends it quietly.
int writeTextToStandardOutput(const quire::BookImage& image, const quire::VolumeState& volumes) {
    if (image.outputPermission() != 2) {
        std::fputs("quire: this book does not allow sending its text to a file, and standard output is not a terminal\n",
                   stderr);
        return 1;
    }
    quire::TextFileOutput out;
    std::string volumeError;
    if (out.openStandardOutput(quire::textFormFromEnvironment()) && quire::writeWholeBook(image, out, &volumes, &volumeError)) {
        return 0;
    }
    if (out.readerWentAway()) return 0;
    if (!volumeError.empty()) {
        std::fprintf(stderr, "quire: %s\n", volumeError.c_str());
        return 1;
    }
    std::fprintf(stderr, "quire: cannot write the book's text: %s\n", out.writeErrorText().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    quire::recordStartSignals();
    // The command line first: --help and an unknown option need neither the
    // book nor a terminal.
    const quire::CommandLine commandLine = quire::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.action == quire::CommandLine::Action::Help) {
        std::fputs(quire::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (commandLine.action == quire::CommandLine::Action::Refuse) {
        std::fprintf(stderr, "%s\n", commandLine.message.c_str());
        return quire::kExitBadCommandLine;
    }
    const auto isRegularFile = [](const std::string& path) { return quire::fileSize(path).has_value(); };
    if (const auto request = quire::viewRequest(commandLine, isRegularFile)) return showThroughQuireMake(*request);
    std::string error;
    std::optional<quire::BookImage> loaded = loadBook(error);
    if (!loaded) {
        std::fprintf(stderr, "quire: %s\n", error.c_str());
        return 1;
    }
    quire::BookImage& image = *loaded;
    const std::string problem = quire::validateBook(image);
    if (!problem.empty()) {
        std::fprintf(stderr, "quire: the book is damaged: %s\n", problem.c_str());
        return 1;
    }
    if (commandLine.action == quire::CommandLine::Action::Version) {
        std::fputs(quire::versionText(quire::screenTextToUtf8(image.shortTitle())).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A book of several volumes: the table is read now (a few pages of this
    // program's file), the volumes themselves when they are shown.
    const quire::VolumeTable volumeTable = quire::ProgramVolumes::readTable();
    if (!volumeTable.error.empty() ||
        (!volumeTable.volumes.empty() && volumeTable.volumes.front().lineCount != image.lineCount())) {
        const std::string why = volumeTable.error.empty() ? "its volume table does not match its first volume" : volumeTable.error;
        std::fprintf(stderr, "quire: the book is damaged: %s\n", why.c_str());
        return 1;
    }
    quire::ProgramVolumes volumes;
    quire::VolumeState volumeState;
    if (volumeTable.volumes.size() >= 2) {
        volumeState.source = &volumes;
        for (const quire::VolumeEntry& e : volumeTable.volumes) volumeState.lineCounts.push_back(e.lineCount);
    }
    if (!quire::standardOutputIsTerminal()) return writeTextToStandardOutput(image, volumeState);
    quire::ViewerSetup setup;
    if (volumeState.source != nullptr) {
        setup.volumeSource = volumeState.source;
        setup.volumeLines = volumeState.lineCounts;
    }
    setup.args = commandLine.parameters;
    quire::TerminalOptions terminalOptions;
    terminalOptions.mouse = commandLine.mouse;
    setup.pathValue = quire::getEnvironment("PATH");
    setup.executableDir = quire::executableDirectory();

    auto terminal = quire::TerminalBackend::open(error, terminalOptions);
    if (!terminal) {
        // The terminal's refusals already begin with the program's name.
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int code = quire::runSession(*terminal, image, std::move(setup));
    terminal.reset();
    return code;
}
