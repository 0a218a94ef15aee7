// The command line as quire reads it before the book or the terminal is
// touched: --help (-h) and --version (-V) are answered at once, --mouse and
// --no-mouse are noted, an unknown option ("--" and a name, or "-" and a
// letter) is refused, and the other words are the viewer's parameters (one
// optional colour scheme number, checked by the start-up). "--" ends the
// options. A first parameter that names a text file rather than a colour is
// handed to quire-make, which makes a book of it and shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/Screen.h"

namespace quire {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::vector<std::string> parameters;  // without the options
    bool mouse = false;   // --mouse: wheel reports (the last of --mouse and --no-mouse counts)
    std::string message;  // Refuse: the line for standard error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// A file to show through quire-make: the first parameter, when it is not a
// colour scheme number the start-up takes (0..18) and names an existing
// regular file; the viewer made of it gets the mouse option and the
// parameters after the file (a colour number).
struct ViewRequest {
    std::string source;
    std::vector<std::string> viewerArgs;
};
std::optional<ViewRequest> viewRequest(const CommandLine& c, const std::function<bool(const std::string&)>& isRegularFile);
// quire-make's arguments for a request, after its own name:
// --view --viewer VIEWER -- SOURCE [VIEWER-ARGS].
std::vector<std::string> viewArguments(const ViewRequest& request, const std::string& viewer);

// The text of --help: the command line, the keys, the environment and the
// exit codes.
std::string usageText();
// The text of --version: quire's version and the bound book's short title
// (UTF-8; trailing blanks dropped).
std::string versionText(const std::string& shortTitleUtf8);

}  // namespace quire
