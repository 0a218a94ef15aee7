// End-to-end tests of how a book travels: a copy of the built quire with an
// image in its .quire_book section shows that book, and so does one that
// carries it behind the old trailer; a bound book keeps its book through
// strip and objcopy; a damaged image or a trailer that does not fit is
// refused with one line on standard error and exit code 1, before the
// terminal is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "book/BookBuilder.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

BookImage smallBook() {
    BookBuilder b;
    b.shortTitle("Bound book").packed(false);
    for (int i = 1; i <= 40; ++i) b.line("Bound line " + std::to_string(i));
    return b.build();
}

// Runs the book and expects its own first page, then leaves with q.
void expectShowsSmallBook(const std::string& exe, const std::string& what) {
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << what << ": " << error;
    ASSERT_TRUE(t.pumpUntil([&] {
        return t.rowText(2).rfind("Bound line 1", 0) == 0 && t.rowText(25).rfind(" L: ", 0) == 0;
    })) << what << ":\n"
        << t.screenText();
    t.pump(100);
    EXPECT_EQ(t.rowText(1).substr(0, 10), "Bound book") << what;
    EXPECT_EQ(t.rowText(25).substr(0, 14), " L:   23  58% ") << what;
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0) << what;
    EXPECT_TRUE(t.terminalGivenBack()) << what;
}

TEST(Binding, BoundBookIsShown) {
    expectShowsSmallBook(bindCopy("quire-bound", smallBook().bytes()), "in the section");
    expectShowsSmallBook(appendCopy("quire-appended", smallBook().bytes()), "behind the trailer");
}

// What a packager's tools do to a program: each keeps the book, and the
// dump still reads it from the file's section.
TEST(Binding, StrippedBookKeepsItsBook) {
    // A folder of this run's own: other runs of the tests may share /tmp.
    const std::string dir = ::testing::TempDir() + "/stripped-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string source = dir + "/stripped-book.md";
    // One paragraph of 40 lines ended by hard breaks, at the left edge.
    std::string text = "---\nshort-title: Bound book\nmargin: 0\n---\n";
    for (int i = 1; i <= 40; ++i) text += "Bound line " + std::to_string(i) + (i < 40 ? "\\\n" : "\n");
    {
        std::ofstream(source, std::ios::binary) << text;
    }
    const std::string book = dir + "/stripped-book";
    const std::string make = std::string(QUIRE_MAKE_EXE) + " -q " + source + " --viewer " + QUIRE_EXE + " -o " + book;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    for (const char* tool : {"strip", "strip --strip-all", "objcopy --strip-debug", "objcopy --strip-all"}) {
        const std::string copy = book + "-copy";
        const std::string command = "cp " + book + " " + copy + " && " + tool + " " + copy;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string dump = std::string(QUIRE_MAKE_EXE) + " --dump " + copy + " > " + copy + ".dump";
        EXPECT_EQ(std::system(dump.c_str()), 0) << tool;
        std::ifstream in(copy + ".dump");
        const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(listing.find("Bound line 40"), std::string::npos) << tool << ":\n" << listing.substr(0, 400);
        expectShowsSmallBook(copy, tool);
    }
}

struct Refusal {
    const char* name;
    bool appended;
    std::int64_t offsetShift;
    bool damage;
    const char* message;
};

TEST(Binding, DamagedImagesAreRefusedBeforeTheTerminalIsTouched) {
    for (const Refusal& r : {Refusal{"line-outside", false, 0, true, "outside the text area"},
                             Refusal{"appended-line-outside", true, 0, true, "outside the text area"},
                             Refusal{"trailer-off", true, 5, false, "trailer"}}) {
        std::vector<std::uint8_t> image = smallBook().bytes();
        if (r.damage) {
            // Line 12 starts at offset 70000 (the LineIndex entry of line n is at 0x09AD + 2n).
            image[0x09AD + 24] = 70000 & 0xFF;
            image[0x09AD + 25] = 0xFF;
        }
        const std::string name = std::string("quire-") + r.name;
        const std::string exe = r.appended ? appendCopy(name, image, r.offsetShift) : bindCopy(name, image);
        PtyTerminal t;
        t.captureStderr(true);
        std::string error;
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        EXPECT_EQ(t.waitExit(), 1) << r.name;
        const std::string err = t.stderrText();
        EXPECT_NE(err.find(r.message), std::string::npos) << r.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << r.name << ": " << err;
        EXPECT_EQ(t.totalBytes(), 0u) << r.name << ": the terminal was written to";
    }
}

}  // namespace
}  // namespace quire::e2e
