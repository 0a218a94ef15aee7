// The command line as quire reads it before the book or the terminal is
// touched: --help (-h) and --version are answered at once, --no-mouse is
// noted, an unknown option starting with "--" is refused, and the other
// words are the viewer's parameters (one optional colour scheme number,
// checked by the start-up). "--" ends the options.
#pragma once

#include <string>
#include <vector>

#include "viewer/Screen.h"

namespace quire {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::vector<std::string> parameters;  // without the options
    bool noMouse = false;
    std::string message;  // Refuse: the line for standard error
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text of --help: the command line, the keys, the environment and the
// exit codes.
std::string usageText();
// The text of --version: quire's version and the bound book's short title
// (UTF-8; trailing blanks dropped).
std::string versionText(const std::string& shortTitleUtf8);

}  // namespace quire
