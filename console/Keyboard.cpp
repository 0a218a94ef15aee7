// Key reading for the whole program and the one-line editor behind every
// typed answer, with the prompt that frames it.
//
// readKey shows the screen and waits for a PC key from the backend: an
// ordinary character or an extended key's scan code, and where the caller
// takes them a resize or wheel notches, each as a value. The editor and the
// prompt write through the run-time's console output (writeText, gotoXY), so
// their columns and rows are relative to the run-time text window and their
// text takes the current text attribute.
#include <algorithm>
#include <string>

#include "console/Console.h"

namespace quire {

namespace {

constexpr std::size_t kMaxEditLength = 255;

bool isEditableChar(std::uint8_t c) { return c >= 32 && c <= 125; }

std::string spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

int length(const std::string& s) { return static_cast<int>(s.size()); }

// One editLine call: the buffer, the position in it and the field's place.
struct Editor {
    Console& con;
    int x;       // the field's column as the caller gave it
    int x0;      // the cursor column after moving to the field
    int width;
    std::string buffer;
    int pos = 1;  // 1-based index in the buffer where the next character goes

    int row() const { return whereY(con); }
    void moveTo(int column) { gotoXY(con, column, row()); }
    void moveBy(int columns) { moveTo(whereX(con) + columns); }

    // Removes the character at pos and rewrites the buffer from the field's
    // start with one trailing space, so the last character leaves no trace;
    // the cursor goes back where it was.
    void deleteAtPos() {
        const int column = whereX(con);
        if (pos >= 1 && pos <= length(buffer)) buffer.erase(static_cast<std::size_t>(pos - 1), 1);
        moveTo(x);
        writeText(con, buffer + " ");
        moveTo(column);
    }

    void type(std::uint8_t c) {
        const char ch = static_cast<char>(c);
        if (con.keyboard.insertMode) {
            if (length(buffer) >= width || buffer.size() >= kMaxEditLength) return;
            const int column = whereX(con);
            buffer.insert(static_cast<std::size_t>(std::min(pos - 1, length(buffer))), 1, ch);
            moveTo(x0);
            writeText(con, buffer);
            if (pos == width) {
                moveTo(column);
            } else {
                moveTo(column + 1);
                ++pos;
            }
            return;
        }
        if (pos > length(buffer)) {
            if (buffer.size() >= kMaxEditLength) return;
            buffer.push_back(ch);
        } else {
            buffer[static_cast<std::size_t>(pos - 1)] = ch;
        }
        writeText(con, std::string(1, ch));
        if (pos == width) {
            moveBy(-1);
        } else {
            ++pos;
        }
    }

    void applyExtended(std::uint8_t scan) {
        switch (scan) {
            case kDel.code: deleteAtPos(); break;
            case kIns.code: con.keyboard.insertMode = !con.keyboard.insertMode; break;
            case kLeft.code:
                if (pos != 1) {
                    moveBy(-1);
                    --pos;
                }
                break;
            case kRight.code:
                if (pos < width && pos <= length(buffer)) {
                    moveBy(1);
                    ++pos;
                }
                break;
            case kHome.code:
                moveTo(x0);
                pos = 1;
                break;
            case kEnd.code: {
                const int n = length(buffer);
                if (n < width) {
                    moveTo(x0 + n);
                    pos = n + 1;
                } else {
                    moveTo(x0 + n - 1);
                    pos = std::max(n, 1);
                }
                break;
            }
            default: break;
        }
    }
};

bool endsEditing(PcKey key) {
    return key == kUp || key == kDown || key == ordinary(kEnter) || key == ordinary(kEsc);
}

// Ctrl-Break and the end of the terminal end the program at every wait.
[[noreturn]] void endOnBreakOrHangup(Console& con, KeyEvent::Kind kind) {
    con.backend.leaveFullScreen();
    if (kind == KeyEvent::Kind::Break) {
        con.backend.writeStdoutLine("^C");
        endProgram(255);
    }
    // The terminal is gone: end as a hangup would, giving back whatever of
    // the terminal is left.
    endProgram(kHangupExitCode);
}

// The wait's accept set, kept in the keyboard state while readKey waits.
struct Waiting {
    KeyboardState& keyboard;
    Waiting(KeyboardState& k, KeyAccept accept) : keyboard(k) { keyboard.waiting = accept; }
    ~Waiting() { keyboard.waiting = KeyAccept{}; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

}  // namespace

KeyInput readKey(Console& con, KeyAccept accept) {
    const Waiting waiting(con.keyboard, accept);
    presentScreen(con);
    for (;;) {
        const KeyEvent e = con.backend.waitKey();
        switch (e.kind) {
            case KeyEvent::Kind::Key: return KeyInput{KeyInput::Kind::Key, PcKey{e.code, e.extended}, 0};
            case KeyEvent::Kind::Break:
            case KeyEvent::Kind::Hangup: endOnBreakOrHangup(con, e.kind);
            case KeyEvent::Kind::Wheel:
                if (accept.wheel) return KeyInput{KeyInput::Kind::Wheel, {}, e.wheel};
                break;  // windows and questions have no use for the wheel
            case KeyEvent::Kind::Resize:
                if (accept.resize) return KeyInput{KeyInput::Kind::Resize, {}, 0};
                refreshScreenSize(con);
                presentScreen(con);
                break;
        }
    }
}

PcKey readKey(Console& con) { return readKey(con, KeyAccept{}).key; }

bool escPressed(Console& con) { return keyPressed(con) && readKey(con) == ordinary(kEsc); }

void waitKeyOnNormalScreen(Console& con, int row, std::string_view text, TextAttribute attr) {
    const KeyEvent e = con.backend.waitKeyOnNormalScreen(row, text, attr);
    if (e.kind == KeyEvent::Kind::Break || e.kind == KeyEvent::Kind::Hangup) endOnBreakOrHangup(con, e.kind);
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(upperCaseChar(static_cast<std::uint8_t>(c)));
    return out;
}

void writeAt(Console& con, int x, int y, std::string_view text) {
    gotoXY(con, x, y);
    writeText(con, text);
}

void setEditCursor(Console& con) {
    if (con.keyboard.monoScreen) {
        setCursorShape(con, 12, 13);
    } else {
        setCursorShape(con, 6, 7);
    }
}

std::string editLine(Console& con, int x, int y, int width, std::string_view initial, PcKey& key) {
    const std::string original(initial.substr(0, std::min(initial.size(), kMaxEditLength)));
    gotoXY(con, x, y);
    Editor ed{con, x, whereX(con), width, original};
    ed.moveTo(ed.x0);
    writeText(con, ed.buffer);
    setEditCursor(con);
    ed.pos = length(ed.buffer) + 1;

    bool firstKey = true;
    for (;;) {
        const PcKey pressed = readKey(con);
        const std::uint8_t k = pressed.code;
        const bool extended = pressed.extended;
        if (firstKey) {
            if (!extended && isEditableChar(k)) {
                // An initial text longer than the field was shown in full;
                // the blanking covers all of it so none of it stays behind.
                const int shown = std::max(width, length(ed.buffer));
                ed.buffer.clear();
                ed.pos = 1;
                ed.moveTo(ed.x0);
                writeText(con, spaces(shown));
                ed.moveTo(ed.x0);
            }
            firstKey = false;
        }
        if (!extended) {
            if (isEditableChar(k)) {
                if (ed.pos <= width) ed.type(k);
            } else if (k == kBackspace) {
                if (ed.pos > 1) {
                    --ed.pos;
                    ed.deleteAtPos();
                    ed.moveBy(-1);
                }
            } else if (k == kEsc) {
                ed.buffer = original;
                ed.moveTo(x);
                writeText(con, ed.buffer);
                writeText(con, spaces(width - length(ed.buffer)));
            }
        } else {
            ed.applyExtended(k);
        }
        if (endsEditing(pressed)) {
            key = pressed;
            return ed.buffer;
        }
    }
}

void promptLine(Console& con, int x, int y, int width, std::string_view prompt, std::string& text, PcKey& key) {
    gotoXY(con, x, y);
    const TextAttribute saved = textAttr(con);
    setTextAttr(con, static_cast<TextAttribute>((saved & 0xF0) | 0x0F));
    writeText(con, prompt);
    setTextAttr(con, con.keyboard.monoScreen ? 0x70 : 0x1F);
    writeText(con, spaces(width));
    text = editLine(con, x + static_cast<int>(prompt.size()), y, width, text, key);
    setTextAttr(con, saved);
    gotoXY(con, x, y);
    writeText(con, prompt);
    writeText(con, text);
    writeText(con, spaces(width - length(text)));
}

void initKeyboard(Console& con) { con.keyboard.monoScreen = getVideoMode(con) == 7; }

}  // namespace quire
