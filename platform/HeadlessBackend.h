// A backend without a terminal, for tests: scripted keys in, the presented
// cells readable, a fake clock that only moves when the program pauses, and
// a record of everything written to standard output and of mode changes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace quire {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int rows = 25, ColourDepth depth = ColourDepth::Colour256, bool noColor = false);

    // Script: ordinary characters, extended scan codes, resizes, Ctrl-Break,
    // wheel notches and the end of the terminal.
    HeadlessBackend& key(std::uint8_t code);
    HeadlessBackend& keys(std::string_view text);
    HeadlessBackend& extended(std::uint8_t scan);
    HeadlessBackend& resize(int rows);
    HeadlessBackend& ctrlBreak();
    // Notches of the mouse wheel: negative towards the start, positive towards the end.
    HeadlessBackend& wheel(int notches);
    // The terminal goes away: this and every later wait gives Hangup.
    HeadlessBackend& hangup();

    DisplayInfo display() override { return info_; }
    void present(const TextScreen& screen, std::span<const ScrollOp> scrolls) override;
    // An exhausted script ends the program with exit code -1.
    KeyEvent waitKey() override;
    bool keyWaiting() override;
    void delay(int milliseconds) override { clock_ += milliseconds; delays.push_back(milliseconds); }
    std::int64_t nowMs() override { return clock_; }
    void leaveFullScreen() override { fullScreen = false; ++leaves; }
    void enterFullScreen() override { fullScreen = true; ++enters; }
    void writeStdoutLine(std::string_view text) override { stdoutText.append(text).append("\n"); }
    void beep() override { ++beeps; }
    void suspend() override { ++suspends; }

    // What the user saw last.
    TextScreen presented;
    int presents = 0;
    std::vector<ScrollOp> presentedScrolls;  // every scroll ever presented
    std::vector<int> delays;
    std::string stdoutText;  // the lines written to standard output, each ended by '\n'
    bool fullScreen = true;
    int leaves = 0, enters = 0, beeps = 0, suspends = 0;
    std::size_t keysLeft() const { return script_.size(); }

    // Text of row y of the presented screen (80 characters, raw bytes).
    std::string rowText(int y) const;
    const ScreenCell& cell(int x, int y) const { return presented.at(x, y); }

private:
    DisplayInfo info_;
    std::deque<KeyEvent> script_;
    std::int64_t clock_ = 0;
};

}  // namespace quire
