// Headless backend: scripted keys, readable cells, fake clock.
#include "platform/HeadlessBackend.h"

#include <cstdlib>

namespace quire {

// Plays a queue of scripted events to the program and records what it presents. The script calls
// append to script_ and return the backend so that they can be chained; waitKey takes events from
// the front, and present keeps a copy of the screen for rowText and cell. The presented screen is
// sized here so that it has its rows before the first present.
HeadlessBackend::HeadlessBackend(int rows, ColourDepth depth, bool noColor) {
    info_.rows = rows;
    info_.depth = depth;
    info_.noColor = noColor;
    presented.resize(rows);
}

HeadlessBackend& HeadlessBackend::key(std::uint8_t code) {
    script_.push_back(KeyEvent{KeyEvent::Kind::Key, code, false});
    return *this;
}

HeadlessBackend& HeadlessBackend::keys(std::string_view text) {
    for (char c : text) key(static_cast<std::uint8_t>(c));
    return *this;
}

HeadlessBackend& HeadlessBackend::extended(std::uint8_t scan) {
    script_.push_back(KeyEvent{KeyEvent::Kind::Key, scan, true});
    return *this;
}

HeadlessBackend& HeadlessBackend::resize(int rows) {
    KeyEvent e;
    e.kind = KeyEvent::Kind::Resize;
    // The row count travels in the one-byte code, so it has to lie within 0 to 255.
    e.code = static_cast<std::uint8_t>(rows);
    script_.push_back(e);
    return *this;
}

HeadlessBackend& HeadlessBackend::ctrlBreak() {
    KeyEvent e;
    e.kind = KeyEvent::Kind::Break;
    script_.push_back(e);
    return *this;
}

HeadlessBackend& HeadlessBackend::wheel(int notches) {
    // Queues one event per notch: wheel(-3) gives three events of -1, and wheel(0) gives none.
    for (int i = 0; i < std::abs(notches); ++i) {
        KeyEvent e;
        e.kind = KeyEvent::Kind::Wheel;
        e.wheel = notches < 0 ? -1 : 1;
        script_.push_back(e);
    }
    return *this;
}

HeadlessBackend& HeadlessBackend::hangup() {
    KeyEvent e;
    e.kind = KeyEvent::Kind::Hangup;
    script_.push_back(e);
    return *this;
}

void HeadlessBackend::present(const TextScreen& screen, std::span<const ScrollOp> scrolls) {
    ++presents;
    presentedScrolls.insert(presentedScrolls.end(), scrolls.begin(), scrolls.end());
    presented = screen;
    // What was seen holds the cells; its scrolls are in presentedScrolls.
    presented.pendingScrolls.clear();
}

KeyEvent HeadlessBackend::waitKey() {
    if (script_.empty()) throw ProgramExit{-1};
    KeyEvent e = script_.front();
    // Left in the queue, so anything scripted after a hangup is not reached.
    if (e.kind == KeyEvent::Kind::Hangup) return e;  // the terminal stays gone
    script_.pop_front();
    // The new height shows in display() only once the event is taken; presented keeps its old size
    // until the next present.
    if (e.kind == KeyEvent::Kind::Resize) info_.rows = e.code;
    return e;
}

bool HeadlessBackend::keyWaiting() {
    // As on a terminal: wheel notches that come while a job polls are dropped.
    std::erase_if(script_, [](const KeyEvent& e) { return e.kind == KeyEvent::Kind::Wheel; });
    // A resize alone does not count as a key, but a break or a hangup does.
    for (const KeyEvent& e : script_) {
        if (e.kind != KeyEvent::Kind::Resize) return true;
    }
    return false;
}

std::string HeadlessBackend::rowText(int y) const {
    std::string s;
    // Columns are counted from 1.
    for (int x = 1; x <= kScreenColumns; ++x) s.push_back(static_cast<char>(presented.at(x, y).ch));
    return s;
}

}  // namespace quire
