// Reading the command line and the texts of --help and --version.
#include "app/CommandLine.h"

#include <cctype>

#include "book/Copyright.h"
#include "viewer/Screen.h"

#ifndef QUIRE_VERSION
// Used when the build passes no version of its own. A definition from the build has to be a
// string, quotes included, because versionText() joins it to a std::string.
#define QUIRE_VERSION "unknown"
#endif

namespace quire {
namespace {

// "--" and a name, or "-" and a letter: an option. "-1" and "-$1" stay
// parameters (signed colour numbers), and so does "-" alone.
bool isOptionWord(const std::string& a) {
    // The length test keeps a bare "--" out: a second "--" after the first is a plain parameter,
    // and so reaches the viewer.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) return true;
    // The cast matters because std::isalpha is undefined for negative values, which a byte of a
    // UTF-8 name can be where char is signed.
    return a.size() >= 2 && a[0] == '-' && std::isalpha(static_cast<unsigned char>(a[1]));
}

}  // namespace

// Works through the words once, from left to right, and the first word that settles the action
// ends the reading. So "--help --foo" gives Help, but "--foo --help" gives Refuse. On such an
// early return the parameters and the mouse choice read so far stay in the result.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool options = true;
    for (const std::string& a : args) {
        // Each option test asks for `options` first, so after this word even "--help" falls
        // through to the parameters. The "--" itself is not stored.
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            c.action = CommandLine::Action::Help;
            return c;
        } else if (options && (a == "--version" || a == "-V")) {
            c.action = CommandLine::Action::Version;
            return c;
        } else if (options && (a == "--mouse" || a == "--no-mouse")) {
            // Assigned rather than only set, so a later word overrides an earlier one: "--mouse 5
            // --no-mouse" ends with false.
            c.mouse = a == "--mouse";
        } else if (options && isOptionWord(a)) {
            // Has to come after the known options, since isOptionWord() is true for "--help" and
            // "--mouse" too. Names are compared whole, so "--no-mous" ends here.
            c.action = CommandLine::Action::Refuse;
            c.message = "quire: unknown option " + a + " (try --help)";
            return c;
        } else {
            c.parameters.push_back(a);
        }
    }
    return c;
}

std::optional<ViewRequest> viewRequest(const CommandLine& c, const std::function<bool(const std::string&)>& isRegularFile) {
    // Past this line there is at least one parameter, which front() and begin() + 1 below rely on.
    if (c.action != CommandLine::Action::Run || c.parameters.empty()) return std::nullopt;
    const std::string& first = c.parameters.front();
    // The colour test precedes the file test, so "5" stays a colour even when a file has that
    // name, while "19" is out of range and can name a file.
    if (colourParameter(first) >= 0) return std::nullopt;
    if (first.empty() || !isRegularFile(first)) return std::nullopt;
    ViewRequest r;
    r.source = first;
    // Must stand before the "--" that may be added below, or the viewer would take it for a
    // parameter. Without the option nothing is added, as no mouse is the default.
    if (c.mouse) r.viewerArgs.push_back("--mouse");
    const std::vector<std::string> rest(c.parameters.begin() + 1, c.parameters.end());
    // A parameter that looks like an option stays a parameter for the viewer.
    for (const std::string& p : rest) {
        if (!p.empty() && p[0] == '-') {
            // One "--" covers all the words after it, so the search stops at the first match.
            // "notes.md -- -1" gives "--", "-1" here: the "--" typed by the user was dropped in
            // parsing and is put back.
            r.viewerArgs.push_back("--");
            break;
        }
    }
    r.viewerArgs.insert(r.viewerArgs.end(), rest.begin(), rest.end());
    return r;
}

std::vector<std::string> viewArguments(const ViewRequest& request, const std::string& viewer) {
    // The "--" in front of the source lets a file named "-n" pass as a file. The viewer's
    // arguments follow the source, so "--mouse notes.md 7" ends in "-- notes.md --mouse 7".
    std::vector<std::string> args{"--view", "--viewer", viewer, "--", request.source};
    args.insert(args.end(), request.viewerArgs.begin(), request.viewerArgs.end());
    return args;
}

std::string usageText() {
    // Adjacent literals form one string. Keep each line within 80 bytes and ended by a newline;
    // the test measures the text that way.
    return "Usage: quire [--mouse | --no-mouse] [COLOUR]\n"
           "       quire [--mouse] FILE [COLOUR]\n"
           "       quire -h | --help | -V | --version\n"
           "\n"
           "Shows the book bound to this program. COLOUR is the colour scheme to start\n"
           "with, 0..18. A FILE (Markdown or plain text) is made into a book by\n"
           "quire-make and shown at once. When standard output is not a terminal, the\n"
           "book's text is written there as T writes it (if the book allows that) and\n"
           "keys come from the terminal when standard input is a pipe.\n"
           "\n"
           "The mouse stays the terminal's, so a drag selects text, and the wheel\n"
           "scrolls where the terminal turns it into arrow keys. --mouse takes the\n"
           "wheel instead (three lines a notch); --no-mouse is the default.\n"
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
           "Exit codes: 0 done; 1 no usable terminal, a damaged book, or text the book\n"
           "does not let out; 2 a bad command line, or no quire-make for a FILE; 129 the\n"
           "terminal went away; 255 Ctrl+C; 253, 254 the viewer could not come back\n"
           "after a program.\n";
}

std::string versionText(const std::string& shortTitleUtf8) {
    // A copy to trim from the end: blanks and NULs go, inner spaces stay, and a title of nothing
    // else becomes empty.
    std::string title = shortTitleUtf8;
    while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
    return std::string("quire ") + QUIRE_VERSION + "\nBook: " + title + "\n" + kCopyright + "\n" + kLicenceNote + "\n";
}

}  // namespace quire
