// The terminal backend: presents the text screen with the terminal's own
// sequences from its terminfo entry (code page 437 glyphs as UTF-8, PC colours
// mapped to the terminal's palette, recorded scrolls sent as terminal
// scrolls) and reads PC keys through the terminal input reader. Only
// TerminalOutput's and TerminfoKeys' sources include the terminfo header.
#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"

namespace quire {

struct TerminalOptions {
    // Mouse reporting (for the wheel) while the screen is taken. Without it
    // the mouse stays the terminal's (a drag selects text) and alternate
    // scroll mode asks the terminal to send the wheel as arrow keys.
    bool mouse = false;
};

// Standard output is a terminal (not a pipe or a file).
bool standardOutputIsTerminal();

class TerminalBackend : public Backend {
public:
    // Takes the terminal (alternate screen, raw mode). On failure (not a
    // terminal; TERM unset, without a terminfo entry or unable to place the
    // cursor; narrower than 80 or lower than 24) returns null and one line in
    // `error`, before anything is written to the terminal.
    static std::unique_ptr<TerminalBackend> open(std::string& error, TerminalOptions options = {});
    // Gives the terminal back as it was found, however the program ends.
    ~TerminalBackend() override;

protected:
    TerminalBackend() = default;
};

}  // namespace quire
