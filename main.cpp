// quire: the viewer executable. Finds its book (in its own .quire_book
// section, or appended by an earlier quire-make), refuses a damaged one
// before the terminal is touched, takes the terminal and runs the session
// (app/).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "book/Binding.h"
#include "book/BookImage.h"
#include "book/SampleImage.h"
#include "book/Validator.h"
#include "pc/CodePage437.h"
#include "platform/Files.h"
#include "platform/Process.h"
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
    quire::ViewerSetup setup;
    setup.args = commandLine.parameters;
    quire::TerminalOptions terminalOptions;
    terminalOptions.mouse = !commandLine.noMouse;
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
