/* libFuzzer target for the whole viewer on the headless backend: a book
 * image and a script of keys in, the viewer started and its command loop run
 * over the keys, with every outside service answered by an in-memory stand-in
 * (tests/support/DrivenViewer.h), and its invariants checked before every key:
 *
 *   always       the window inside the book (1 <= topLine <= lineCount, the
 *                shift at most 193), the marked block ordered and inside the
 *                book, the bookmark inside the book, the screen's cells,
 *                cursor, text window, saved windows and recorded scrolls
 *                inside the screen;
 *   between      (each wait of the command loop, i.e. after each command has
 *   commands     returned) the screen's rows those of the viewer, no window
 *                left open, the text window the whole screen, and both status
 *                bars exactly as drawStatusBars draws them.
 *
 * Input layout (every field optional; a short input takes defaults):
 *   byte 0   display: bits 0-2 rows (24 25 26 43 50 60 100 255), bits 3-4
 *            colour depth (mono, 8, 16, 256), bit 5 NO_COLOR, bits 6-7 the
 *            command line (none, the scheme of byte 1, "x", "-2")
 *   byte 1   bits 0-1 book (sample, every line kind, tagged, full), bits 2-7
 *            a colour scheme number 0..63
 *   byte 2   stand-ins: bits 0-2 programs' result (0 2 8 11 5 1 0 0), bit 3
 *            the swap store refused, bit 4 printer not ready, bit 5 printer
 *            writes fail after 100 bytes, bit 6 file writes fail after 50
 *            bytes, bit 7 typeahead (running jobs see the next key)
 *   byte 3   N, the number of image patches that follow
 *   4 N      patches: a 24-bit little-endian offset (modulo the image size)
 *            and the byte to put there; an image the validator refuses is
 *            refused as the program refuses it, and the input is dropped
 *   rest     keys: 00h X is the extended key X, FFh X a resize to 24 + X % 232
 *            rows, FEh 00h Ctrl-Break, FEh 01h and FEh 02h a notch of the
 *            mouse wheel up and down, FEh 03h the terminal gone, FEh X the
 *            ordinary key X, any other byte that ordinary key. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "book/SampleImage.h"
#include "book/Validator.h"
#include "fuzz/SeedBooks.h"
#include "tests/support/DrivenViewer.h"
#include "tests/support/FullBook.h"
#include "viewer/StatusBar.h"

namespace {

using quire::KeyEvent;
using quire::TextScreen;
using quire::Viewer;

std::string rowOf(const TextScreen& s, int y) {
    std::string text;
    for (int x = 1; x <= quire::kScreenColumns; ++x) {
        const quire::ScreenCell& c = s.at(x, y);
        text.push_back(c.ch >= 0x20 && c.ch < 0x7F ? static_cast<char>(c.ch) : '.');
    }
    return text;
}

// What the report of a broken invariant shows: the screen, and how many
// events of the script had been handed out.
const TextScreen* shownScreen = nullptr;
long eventsTaken = 0;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "viewer_fuzz: invariant broken after %ld events: %s%s%s\n", eventsTaken, what,
                 detail.empty() ? "" : ": ", detail.c_str());
    if (shownScreen != nullptr && shownScreen->cells.size() == static_cast<std::size_t>(80 * shownScreen->rows)) {
        for (int y = 1; y <= shownScreen->rows; ++y) std::fprintf(stderr, "  |%s|\n", rowOf(*shownScreen, y).c_str());
    }
    std::abort();
}

void checkScreen(const TextScreen& s, std::span<const quire::ScrollOp> scrolls) {
    if (s.rows < 1 || s.rows > 255) fail("screen rows", std::to_string(s.rows));
    if (s.cells.size() != static_cast<std::size_t>(quire::kScreenColumns * s.rows)) fail("cell count");
    if (!s.contains(s.cursorX, s.cursorY)) {
        fail("cursor outside the screen", std::to_string(s.cursorX) + "," + std::to_string(s.cursorY));
    }
    for (const quire::ScrollOp& op : scrolls) {
        if (op.top < 1 || op.bottom > s.rows || op.top > op.bottom || op.amount == 0 ||
            std::abs(op.amount) > op.bottom - op.top + 1) {
            fail("scroll outside the screen", std::to_string(op.top) + ".." + std::to_string(op.bottom) + " by " +
                                                   std::to_string(op.amount) + " of " + std::to_string(s.rows));
        }
    }
}

void checkAlways(const Viewer& v) {
    const quire::ViewerState& st = v.st;
    const int lines = v.book.lineCount();
    if (st.lineCount != 0 && st.lineCount != lines) fail("lineCount");
    if (st.topLine < 1 || (st.lineCount != 0 && st.topLine > lines)) {
        fail("window outside the book", std::to_string(st.topLine) + " of " + std::to_string(lines));
    }
    if (st.horizontalOffset > 193) fail("shift", std::to_string(st.horizontalOffset));
    if (st.markOn && (st.markFirst < 1 || st.markFirst > st.markLast || st.markLast > lines)) {
        fail("marked block", std::to_string(st.markFirst) + ".." + std::to_string(st.markLast));
    }
    if (st.savedTopLine > lines) fail("bookmark outside the book");
    const quire::Console& con = v.con;
    checkScreen(con.screen, con.screen.pendingScrolls);
    const quire::RuntimeState& rt = con.runtime;
    if (rt.windowX1 < 1 || rt.windowX1 > rt.windowX2 || rt.windowX2 > quire::kScreenColumns || rt.windowY1 < 1 ||
        rt.windowY1 > rt.windowY2 || rt.windowY2 > con.screen.rows) {
        fail("text window outside the screen", std::to_string(rt.windowY1) + ".." + std::to_string(rt.windowY2));
    }
    if (con.windows.savedRegions.size() > static_cast<std::size_t>(quire::kMaxSavedRegions)) fail("saved windows");
}

void checkBetweenCommands(Viewer& v) {
    quire::Console& con = v.con;
    if (v.st.screenRows != con.screen.rows) {
        fail("screen rows differ", std::to_string(v.st.screenRows) + " / " + std::to_string(con.screen.rows));
    }
    if (!con.windows.savedRegions.empty() || con.windows.refusedOpens != 0) fail("a window left open");
    const quire::RuntimeState& rt = con.runtime;
    if (rt.windowX1 != 1 || rt.windowY1 != 1 || rt.windowX2 != quire::kScreenColumns || rt.windowY2 != con.screen.rows) {
        fail("text window not the whole screen");
    }
    // The bars as they stand must be the bars drawStatusBars draws now.
    const TextScreen before = con.screen;
    const quire::RuntimeState runtime = con.runtime;
    quire::drawStatusBars(v);
    for (int y : {1, con.screen.rows}) {
        for (int x = 1; x <= quire::kScreenColumns; ++x) {
            if (!(con.screen.at(x, y) == before.at(x, y))) {
                fail("status bar not intact", "row " + std::to_string(y) + " column " + std::to_string(x) + "\n  is  [" +
                                                  rowOf(before, y) + "]\n  not [" + rowOf(con.screen, y) + "]");
            }
        }
    }
    con.screen = before;
    con.runtime = runtime;
}

struct Books {
    std::vector<quire::BookImage> images;
    Books() {
        images.push_back(quire::sampleBook());
        images.push_back(quire::fuzzing::kindsBook());
        images.push_back(quire::fuzzing::taggedBook());
        images.push_back(quire::testing::fullBook());
    }
};

// A directory on the program search path with a help file and two
// programs' names in it, so that the help viewer and the launcher find them.
std::string fixtureDirectory() {
    static std::string dir = [] {
        char name[] = "/tmp/quire-viewer-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) return std::string();
        const std::string d = name;
        auto put = [&](const std::string& file, const std::string& text) {
            const int fd = ::open((d + "/" + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
            ::close(fd);
        };
        std::string help = "HELP FOR THE FUZZER\r\n";
        for (int i = 1; i <= 60; ++i) help += "Help line " + std::to_string(i) + "\t\xB0\xB1\xB2 \xC3\xA9t\xC3\xA9\r\n";
        put("HELP.DOC", help);
        put("PROG", "#!/bin/sh\n");
        put("SOAK.SH", "#!/bin/sh\n");
        static const std::string removeAtExit = d;
        std::atexit([] {
            for (const char* f : {"HELP.DOC", "PROG", "SOAK.SH"}) ::unlink((removeAtExit + "/" + f).c_str());
            ::rmdir(removeAtExit.c_str());
        });
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Books books;
    std::size_t at = 0;
    auto byte = [&](std::uint8_t fallback) { return at < size ? data[at++] : fallback; };

    const std::uint8_t display = byte(0x19);
    const std::uint8_t choice = byte(0x00);
    const std::uint8_t stand = byte(0x00);
    static const int kRows[8] = {24, 25, 26, 43, 50, 60, 100, 255};
    static const quire::ColourDepth kDepths[4] = {quire::ColourDepth::Monochrome, quire::ColourDepth::Colour8,
                                                  quire::ColourDepth::Colour16, quire::ColourDepth::Colour256};
    std::vector<std::string> args;
    switch (display >> 6) {
    case 1: args.push_back(std::to_string(choice >> 2)); break;
    case 2: args.push_back("x"); break;
    case 3: args.push_back("-2"); break;
    default: break;
    }

    quire::BookImage image = books.images[choice & 3];
    const std::size_t patches = byte(0);
    for (std::size_t i = 0; i < patches && at + 4 <= size; ++i, at += 4) {
        const std::size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % quire::kImageSize;
        image.bytes()[offset] = data[at + 3];
    }
    if (patches != 0 && !quire::validateBook(image).empty()) return -1;

    std::deque<KeyEvent> script;
    while (at < size) {
        const std::uint8_t b = data[at++];
        KeyEvent e;
        if ((b == 0x00 || b == 0xFE || b == 0xFF) && at < size) {
            const std::uint8_t x = data[at++];
            if (b == 0x00) {
                e.code = x;
                e.extended = true;
            } else if (b == 0xFF) {
                e.kind = KeyEvent::Kind::Resize;
                e.code = static_cast<std::uint8_t>(24 + x % 232);
            } else if (x == 0) {
                e.kind = KeyEvent::Kind::Break;
            } else if (x == 1 || x == 2) {
                e.kind = KeyEvent::Kind::Wheel;
                e.wheel = x == 1 ? -1 : 1;
            } else if (x == 3) {
                e.kind = KeyEvent::Kind::Hangup;
            } else {
                e.code = x;
            }
        } else {
            e.code = b;
        }
        script.push_back(e);
    }

    quire::testing::DrivenViewer rig(std::move(image), kRows[display & 7], kDepths[(display >> 3) & 3],
                                     (display & 0x20) != 0, std::move(args), fixtureDirectory());
    static const int kResults[8] = {0, 2, 8, 11, 5, 1, 0, 0};
    rig.programs.result = kResults[stand & 7];
    rig.programs.swapOk = (stand & 0x08) == 0;
    rig.printer.isReady = (stand & 0x10) == 0;
    if (stand & 0x20) rig.printer.failAfter = 100;
    if (stand & 0x40) rig.files.failAfter = 50;
    rig.backend.typeahead = (stand & 0x80) != 0;

    bool started = false;
    eventsTaken = 0;
    shownScreen = &rig.con.screen;
    rig.backend.next = [&](KeyEvent& e) {
        if (script.empty()) return false;
        e = script.front();
        script.pop_front();
        ++eventsTaken;
        return true;
    };
    rig.backend.beforeKey = [&] {
        started = true;
        checkAlways(rig.v);
        if (rig.con.keyboard.waiting.resize) checkBetweenCommands(rig.v);
    };
    rig.backend.onPresent = [&](const TextScreen& s, std::span<const quire::ScrollOp> scrolls) {
        checkScreen(s, scrolls);
    };
    const int code = rig.run();
    if (code != 0 && code != quire::testing::kKeysEnded && code != 255 && code != quire::kHangupExitCode &&
        code != quire::kExitBadCommandLine) {
        fail("exit code", std::to_string(code));
    }
    if (started) checkAlways(rig.v);
    return 0;
}
