// Reading the command line and the texts of --help and --version.
#include "app/CommandLine.h"

#include "book/Copyright.h"

#ifndef QUIRE_VERSION
#define QUIRE_VERSION "unknown"
#endif

namespace quire {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            c.action = CommandLine::Action::Help;
            return c;
        } else if (options && a == "--version") {
            c.action = CommandLine::Action::Version;
            return c;
        } else if (options && a == "--no-mouse") {
            c.noMouse = true;
        } else if (options && a.size() > 2 && a.compare(0, 2, "--") == 0) {
            c.action = CommandLine::Action::Refuse;
            c.message = "quire: unknown option " + a + " (try --help)";
            return c;
        } else {
            c.parameters.push_back(a);
        }
    }
    return c;
}

std::string usageText() {
    return "Usage: quire [--no-mouse] [COLOUR]\n"
           "       quire --help | --version\n"
           "\n"
           "Shows the book bound to this program. COLOUR is the colour scheme to start\n"
           "with, 0..18; --no-mouse leaves the mouse to the terminal.\n"
           "\n"
           "Keys:\n"
           "  Down, Space, J  one line on        Up, K           one line back\n"
           "  PgDn, PgUp      one page on, back  Home, End       start, end of the book\n"
           "  G               go to a line or %  +, -            next, previous section\n"
           "  Left, Right     shift one column   Tab, Shift+Tab  shift eight columns\n"
           "  M, F10, Esc     section menu       I               information screen\n"
           "  H, F1           key help           Alt+C           next colour scheme\n"
           "  S, Ctrl+S       bookmark: set, go  B               start, drop a block\n"
           "  F, /            find               R, N, Ctrl+L    find again\n"
           "  P               print              T               send text to a file\n"
           "  X               run a program      Q               leave\n"
           "\n"
           "Environment:\n"
           "  QUIRE_PRINTER  the printer: a device or file, or |command to take each job\n"
           "                 on its input; unset: /dev/lp0, else |lp -o raw, else none\n"
           "  QUIRE_TEXT     dos: text files in code page 437 with CR LF (else UTF-8, LF)\n"
           "  NO_COLOR       show the book without colours\n"
           "\n"
           "Exit codes: 0 done; 1 no usable terminal or a damaged book; 2 a bad command\n"
           "line; 129 the terminal went away; 255 Ctrl+C; 253, 254 the viewer could not\n"
           "come back after a program.\n";
}

std::string versionText(const std::string& shortTitleUtf8) {
    std::string title = shortTitleUtf8;
    while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
    return std::string("quire ") + QUIRE_VERSION + "\nBook: " + title + "\n" + kCopyright + "\n" + kLicenceNote + "\n";
}

}  // namespace quire
