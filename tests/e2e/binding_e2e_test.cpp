// End-to-end tests of how a book travels: a copy of the built quire with an
// image and its trailer appended shows that book; a damaged image or a
// trailer that does not fit is refused with one line on standard error and
// exit code 1, before the terminal is touched.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST(Binding, AppendedBookIsShown) {
    const std::string exe = bindCopy("quire-bound", smallBook().bytes());
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] {
        return t.rowText(2).rfind("Bound line 1", 0) == 0 && t.rowText(25).rfind(" L: ", 0) == 0;
    })) << t.screenText();
    t.pump(100);
    EXPECT_EQ(t.rowText(1).substr(0, 10), "Bound book");
    EXPECT_EQ(t.rowText(25).substr(0, 14), " L:   23  58% ");
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

struct Refusal {
    const char* name;
    std::int64_t offsetShift;
    bool damage;
    const char* message;
};

TEST(Binding, DamagedImagesAreRefusedBeforeTheTerminalIsTouched) {
    for (const Refusal& r : {Refusal{"line-outside", 0, true, "outside the text area"},
                             Refusal{"trailer-off", 5, false, "trailer"}}) {
        std::vector<std::uint8_t> image = smallBook().bytes();
        if (r.damage) {
            // Line 12 starts at offset 70000 (the LineIndex entry of line n is at 0x09AD + 2n).
            image[0x09AD + 24] = 70000 & 0xFF;
            image[0x09AD + 25] = 0xFF;
        }
        const std::string exe = bindCopy(std::string("quire-") + r.name, image, r.offsetShift);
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
