// Tests of the command line: which words are options, which are the
// viewer's parameters, and the texts of --help and --version.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

using Action = CommandLine::Action;

// Each row gives the words after the program's name and the whole result expected, so the order of
// words can be tested as well as their meaning.
TEST(CommandLine, OptionsAndParameters) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::vector<std::string> parameters;
        bool mouse;
        std::string message;
    };
    // The pairs with the order reversed matter most: "--mouse" before and after "5" gives the same
    // result, whereas for "--mouse" and "--no-mouse" the last one decides. "-1", "-$5" and "-"
    // guard the words that start with a dash and are still parameters.
    const Case cases[] = {
        {{}, Action::Run, {}, false, ""},
        {{"7"}, Action::Run, {"7"}, false, ""},
        {{"x"}, Action::Run, {"x"}, false, ""},  // the start-up refuses it
        {{"-1"}, Action::Run, {"-1"}, false, ""},
        {{"--help"}, Action::Help, {}, false, ""},
        {{"-h"}, Action::Help, {}, false, ""},
        {{"7", "--help"}, Action::Help, {}, false, ""},
        {{"--version"}, Action::Version, {}, false, ""},
        {{"--version", "--foo"}, Action::Version, {}, false, ""},
        {{"-V"}, Action::Version, {}, false, ""},
        {{"--no-mouse"}, Action::Run, {}, false, ""},
        {{"--mouse"}, Action::Run, {}, true, ""},
        {{"--mouse", "5"}, Action::Run, {"5"}, true, ""},
        {{"5", "--mouse"}, Action::Run, {"5"}, true, ""},
        {{"--no-mouse", "5", "--mouse"}, Action::Run, {"5"}, true, ""},
        {{"--mouse", "5", "--no-mouse"}, Action::Run, {"5"}, false, ""},
        {{"5", "6"}, Action::Run, {"5", "6"}, false, ""},
        {{"--no-mous"}, Action::Refuse, {}, false, "quire: unknown option --no-mous (try --help)"},
        {{"--foo"}, Action::Refuse, {}, false, "quire: unknown option --foo (try --help)"},
        {{"3", "--colour=3"}, Action::Refuse, {"3"}, false, "quire: unknown option --colour=3 (try --help)"},
        {{"--", "--help"}, Action::Run, {"--help"}, false, ""},
        {{"-x"}, Action::Refuse, {}, false, "quire: unknown option -x (try --help)"},
        {{"-v"}, Action::Refuse, {}, false, "quire: unknown option -v (try --help)"},
        {{"--", "-v"}, Action::Run, {"-v"}, false, ""},
        {{"-$5"}, Action::Run, {"-$5"}, false, ""},
        {{"-"}, Action::Run, {"-"}, false, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        std::string shown;
        // Brackets show where each word begins and ends in a failure message, so an empty word
        // would be visible too.
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(line.action, c.action) << shown;
        // Parameters count only for Run. Parsing "7 --help" leaves "7" in the list although its
        // row expects none, so comparing them for Help would fail.
        if (c.action == Action::Run) {
            EXPECT_EQ(line.parameters, c.parameters) << shown;
        }
        // Checked for every action, as is the message, which must stay empty unless the line is
        // refused.
        EXPECT_EQ(line.mouse, c.mouse) << shown;
        EXPECT_EQ(line.message, c.message) << shown;
    }
}

// Which command lines hand a file to quire-make, and with what: "notes.md"
// and "5" (a file of that name too) and "19" and "x" (no files) are the
// names the stand-in file system knows.
TEST(CommandLine, FilesToViewThroughQuireMake) {
    // Stands in for the disk, so the test needs no real files. "5" and "19" are both files here,
    // which leaves the colour range as the only reason for their different results; "-n" is a file
    // that can be reached only after "--".
    const auto isFile = [](const std::string& p) { return p == "notes.md" || p == "5" || p == "19" || p == "-n"; };
    struct Case {
        std::vector<std::string> args;
        bool view;
        // Left empty in the rows where no request is expected, as it is not compared there.
        std::vector<std::string> makeArgs;  // after quire-make's name
    };
    // In the row with "--mouse" the option moves behind the file name, because it is meant for the
    // viewer and not for quire-make. "--no-mouse" leaves no trace.
    const Case cases[] = {
        {{"notes.md"}, true, {"--view", "--viewer", "/v/quire", "--", "notes.md"}},
        {{"notes.md", "7"}, true, {"--view", "--viewer", "/v/quire", "--", "notes.md", "7"}},
        {{"--mouse", "notes.md", "7"}, true, {"--view", "--viewer", "/v/quire", "--", "notes.md", "--mouse", "7"}},
        {{"notes.md", "--no-mouse"}, true, {"--view", "--viewer", "/v/quire", "--", "notes.md"}},
        {{"notes.md", "--", "-1"}, true, {"--view", "--viewer", "/v/quire", "--", "notes.md", "--", "-1"}},
        {{"--", "-n"}, true, {"--view", "--viewer", "/v/quire", "--", "-n"}},
        {{"5"}, false, {}},        // a colour number, though a file has that name
        {{"19"}, true, {"--view", "--viewer", "/v/quire", "--", "19"}},  // no colour: the file
        {{"x"}, false, {}},        // neither: the start-up refuses it
        {{"missing.md"}, false, {}},
        {{"7", "notes.md"}, false, {}},
        {{}, false, {}},
        {{"--help", "notes.md"}, false, {}},
    };
    for (const Case& c : cases) {
        // Goes through the real parser, so the rows also cover what it drops or keeps. "--help
        // notes.md" yields no request because the action is no longer Run.
        const CommandLine line = parseCommandLine(c.args);
        const std::optional<ViewRequest> r = viewRequest(line, isFile);
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        // ASSERT rather than EXPECT: a wrong answer here ends the test before the arguments are
        // looked at.
        ASSERT_EQ(r.has_value(), c.view) << shown;
        if (r) {
            EXPECT_EQ(viewArguments(*r, "/v/quire"), c.makeArgs) << shown;
        }
    }
}

TEST(CommandLine, HelpNamesTheKeysTheEnvironmentAndTheExitCodes) {
    const std::string usage = usageText();
    // Looks for fragments only, so the wording around them can change freely. Single letters such
    // as "J" match anywhere in the text and prove little by themselves.
    for (const char* part : {"Usage: quire", "--no-mouse", "--version", "J", "K", "G", "F, /", "R, N", "QUIRE_PRINTER",
                             "QUIRE_TEXT", "NO_COLOR", "Exit codes", "2 a bad command"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    std::size_t start = 0;
    // Takes the text line by line: `end` is the next newline and the following line starts one
    // past it. The length leaves the newline out, and a last line without a newline would not be
    // measured.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
}

TEST(CommandLine, VersionWithTheBookTitle) {
    // The three trailing spaces are the point of this title: the search below wants a newline
    // straight after "book", while the space inside the title has to survive.
    const std::string v = versionText("Tag book   ");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(v.rfind("quire ", 0), 0u);
    EXPECT_NE(v.find("\nBook: Tag book\n"), std::string::npos);
    EXPECT_NE(v.find("Copyright"), std::string::npos);
}

}  // namespace
}  // namespace quire
