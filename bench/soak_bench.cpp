// Soak: one million random keys, with a resize now and then and some notches
// of the mouse wheel, through the whole viewer on the headless backend over a
// book at every limit (16,800 lines, 140 sections, 56 titles), with the
// printer, the files and the programs answered in memory
// (tests/support/DrivenViewer.h). Prints the keys per second and the peak and
// current resident set size at the start, the middle and the end; a viewer
// that keeps nothing per key stays flat.
//
// Keys are drawn from a fixed seed, weighted towards what a reader presses
// (moving, shifting, sections, marking) with the menus, questions, find,
// output and program runs among them; a quit (Q, or Y at the question)
// starts the viewer again on the same book, and counts as a restart.
//
//   soak_bench [KEYS]     (default 1,000,000)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "pc/Keys.h"
#include "tests/support/DrivenViewer.h"
#include "tests/support/FullBook.h"

namespace {

using quire::KeyEvent;

struct Memory {
    long peakKb = 0, currentKb = 0;
};

Memory memoryNow() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) m.peakKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmRSS:", 0) == 0) m.currentKb = std::atol(line.c_str() + 6);
    }
    return m;
}

// One random event: mostly movement, sometimes a command that asks or
// opens something, and the answers those commands wait for.
class KeyStream {
public:
    explicit KeyStream(unsigned seed) : rng_(seed) {}

    KeyEvent next() {
        KeyEvent e;
        const int r = pick(1000);
        if (r < 2) {
            e.kind = KeyEvent::Kind::Resize;
            e.code = static_cast<std::uint8_t>(24 + pick(77));
            ++resizes;
            return e;
        }
        if (r < 30) {
            e.kind = KeyEvent::Kind::Wheel;
            e.wheel = r < 16 ? 1 : -1;
            return e;
        }
        if (r < 550) {
            // The moving keys, Shift+F1 (54h, read as Ctrl+Right) among them.
            static const std::uint8_t kMoves[] = {
                quire::kDown.code, quire::kUp.code,   quire::kPgDn.code,     quire::kPgUp.code,
                quire::kHome.code, quire::kEnd.code,  quire::kLeft.code,     quire::kRight.code,
                quire::kShiftTab.code, quire::shift(quire::kF1).code, quire::ctrl(quire::kPgUp).code,
                quire::ctrl(quire::kPgDn).code};
            e.extended = true;
            e.code = kMoves[pick(sizeof kMoves)];
            return e;
        }
        if (r < 800) {
            static const char kKeys[] = " +-BS\x13\t\rMIHN";
            e.code = static_cast<std::uint8_t>(kKeys[pick(sizeof kKeys - 1)]);
            return e;
        }
        if (r < 930) {
            // Letters, digits and spaces: answers typed into questions.
            static const char kText[] = "abcdelmnoprstw 0123456789WCAO";
            e.code = static_cast<std::uint8_t>(kText[pick(sizeof kText - 1)]);
            return e;
        }
        if (r < 950) {
            e.code = 27;  // Esc: closes what is open; in the text it opens the section menu
            return e;
        }
        if (r < 965) {
            e.extended = true;
            e.code = r < 958 ? quire::altKey('C')->code : quire::kF1.code;
            return e;
        }
        if (r < 975) {
            e.code = 'X';
            return e;
        }
        if (r < 987) {
            e.code = r < 981 ? 'P' : 'T';
            return e;
        }
        if (r < 995) {
            e.code = 'F';
            return e;
        }
        e.code = r < 998 ? 'Y' : 'Q';
        return e;
    }

    long resizes = 0;

private:
    int pick(std::size_t n) { return static_cast<int>(rng_() % n); }
    std::mt19937 rng_;
};

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    const quire::BookImage book = quire::testing::fullBook();
    std::printf("book: %d lines, %d sections, %d titles\n", book.lineCount(), book.sectionCount(), book.sectionTitleCount());

    KeyStream keys(20261224);
    long handed = 0, restarts = 0, programs = 0, printed = 0, files = 0;
    Memory start{}, middle{};
    bool middleTaken = false;
    double startSeconds = 0, middleSeconds = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    auto report = [&](const char* when, long count, const Memory& m) {
        std::printf("%-6s keys %8ld  peak RSS %6ld KB  RSS %6ld KB\n", when, count, m.peakKb, m.currentKb);
    };

    while (handed < total) {
        quire::testing::DrivenViewer rig(book, 25, quire::ColourDepth::Colour256, false, {}, "");
        rig.backend.next = [&](KeyEvent& e) {
            if (handed >= total) return false;
            if (handed == 0) {
                start = memoryNow();
                startSeconds = seconds();
                report("start", 0, start);
            }
            if (!middleTaken && handed == total / 2) {
                middle = memoryNow();
                middleSeconds = seconds();
                middleTaken = true;
                report("middle", handed, middle);
            }
            e = keys.next();
            ++handed;
            return true;
        };
        const int code = rig.run();
        programs += rig.programs.swapped + rig.programs.direct;
        printed += rig.printer.jobs;
        files += rig.files.opened;
        if (code == quire::testing::kKeysEnded) break;
        ++restarts;
    }
    const double endSeconds = seconds();
    const Memory end = memoryNow();
    report("end", handed, end);
    std::printf("keys per second: first half %.0f, second half %.0f, all %.0f\n",
                (total / 2) / (middleSeconds - startSeconds), (handed - total / 2) / (endSeconds - middleSeconds),
                handed / (endSeconds - startSeconds));
    std::printf("resizes %ld, restarts %ld, program runs %ld, print jobs %ld, files written %ld\n", keys.resizes, restarts, programs, printed, files);
    std::printf("RSS growth from middle to end: %ld KB\n", end.currentKb - middle.currentKb);
    return 0;
}
