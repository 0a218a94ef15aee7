// End-to-end tests of a book of several volumes: a copy of the built quire
// bound with three volumes reads from the first volume's first line into the
// last volume's last, reading the later volumes from its own file, also after
// strip and objcopy and when its name has been given to another file; a damaged later
// volume is refused on the status row when it would be shown, the reader
// stays, and the terminal is given back whole; a damaged volume table is
// refused at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "book/BookBuilder.h"
#include "book/Volumes.h"
#include "tests/e2e/BoundCopy.h"
#include "tests/e2e/PtyTerminal.h"

namespace quire::e2e {
namespace {

constexpr int kVolumes = 3, kLines = 60;

std::vector<std::vector<std::uint8_t>> volumeImages() {
    std::vector<std::vector<std::uint8_t>> images;
    for (int k = 1; k <= kVolumes; ++k) {
        BookBuilder b;
        b.packed(false).shortTitle("Tome " + std::to_string(k) + "/" + std::to_string(kVolumes));
        for (int n = 1; n <= kLines; ++n) b.line("Tome " + std::to_string(k) + " line " + std::to_string(n));
        images.push_back(b.build().bytes());
    }
    return images;
}

std::string bindVolumesCopy(const std::string& name, std::vector<std::vector<std::uint8_t>> images) {
    std::string error;
    const std::vector<std::uint8_t> bound = bindVolumes(builtViewer(), images, error);
    EXPECT_EQ(error, "");
    return writeExecutable(name, bound);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Reads the book through: End shows the last volume's last page, Alt+PgUp
// the previous volume, Home the first line of the first; q leaves.
void expectReadsAcross(const std::string& exe, const std::string& what) {
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << what << ": " << error;
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 1 line 1 "); })) << what << ":\n" << t.screenText();
    // The start is a one-volume start: the first volume's bars, nothing else.
    EXPECT_TRUE(startsWith(t.rowText(1), "Tome 1/3")) << what;
    t.send("\x1b[F");  // End
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(24), "Tome 3 line 60 "); })) << what << ":\n" << t.screenText();
    EXPECT_TRUE(startsWith(t.rowText(1), "Tome 3/3")) << what;
    EXPECT_EQ(t.rowText(25).substr(0, 14), " L:   60 100% ") << what;
    t.send("\x1b[5;3~");  // Alt+PgUp
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 2 line 1 "); })) << what << ":\n" << t.screenText();
    t.send("\x1b[A");  // Up at line 1: the end of volume 1
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(24), "Tome 1 line 60 "); })) << what << ":\n" << t.screenText();
    t.send(" ");  // and on into volume 2 again
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 2 line 1 "); })) << what << ":\n" << t.screenText();
    t.send("\x1b[H");  // Home
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 1 line 1 "); })) << what << ":\n" << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0) << what;
    EXPECT_TRUE(t.terminalGivenBack()) << what;
}

TEST(Volumes, ReadsFromTheFirstVolumeToTheLast) {
    expectReadsAcross(bindVolumesCopy("quire-volumes", volumeImages()), "bound");
}

// The later volumes stay found through a packager's tools.
TEST(Volumes, StrippedBookKeepsItsVolumes) {
    const std::string book = bindVolumesCopy("quire-volumes-strip", volumeImages());
    for (const char* tool : {"strip", "strip --strip-all", "objcopy --strip-debug"}) {
        const std::string copy = book + "-copy";
        const std::string command = "cp " + book + " " + copy + " && " + tool + " " + copy;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expectReadsAcross(copy, tool);
    }
}

// The later volumes are read from the file the program runs from: a book
// whose name has meanwhile been given to another book (an upgrade renamed
// over it) still reads its own volumes.
TEST(Volumes, ReadsItsOwnFileAfterItsNameIsTaken) {
    const std::string exe = bindVolumesCopy("quire-volumes-renamed", volumeImages());
    PtyTerminal t;
    std::string error;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 1 line 1 "); })) << t.screenText();
    std::vector<std::vector<std::uint8_t>> other = volumeImages();
    for (std::vector<std::uint8_t>& image : other) {
        BookImage b(image);
        b.setRecordString(rec::shortTitle, kShortTitleCapacity, "Other");
        image = b.bytes();
    }
    bindVolumesCopy("quire-volumes-renamed", other);  // written beside it and renamed over it
    t.send("\x1b[F");
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(24), "Tome 3 line 60 "); })) << t.screenText();
    EXPECT_TRUE(startsWith(t.rowText(1), "Tome 3/3"));
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
}

// Volume 2 damaged in the file: moving into it says so on the status row and
// leaves the window in volume 1; the book still ends well.
TEST(Volumes, DamagedVolumeIsRefusedWhenShown) {
    std::vector<std::vector<std::uint8_t>> images = volumeImages();
    std::string error;
    std::vector<std::uint8_t> bound = bindVolumes(builtViewer(), images, error);
    ASSERT_EQ(error, "");
    // Volume 2's line index, found through the volume table, points outside its text.
    const SectionPlace place = findSection(bound, kVolumesSectionName);
    ASSERT_TRUE(place.found);
    const std::span<const std::uint8_t> section(bound.data() + place.offset, static_cast<std::size_t>(place.size));
    const VolumeTable table = parseVolumeTable(section);
    ASSERT_EQ(table.volumes.size(), static_cast<std::size_t>(kVolumes));
    const std::size_t image = static_cast<std::size_t>(place.offset + table.volumes[1].offset);
    bound[image + rec::lineIndexBase + 2 * 3] = 0xF0;
    bound[image + rec::lineIndexBase + 2 * 3 + 1] = 0xFF;
    const std::string exe = writeExecutable("quire-volumes-damaged", bound);

    PtyTerminal t;
    ASSERT_TRUE(t.start(exe, {}, &error)) << error;
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(2), "Tome 1 line 1 "); })) << t.screenText();
    t.send("\x1b[6;3~");  // Alt+PgDn
    ASSERT_TRUE(t.pumpUntil([&] { return t.rowText(25).find("Volume 2 is damaged") != std::string::npos; }))
        << t.screenText();
    EXPECT_TRUE(startsWith(t.rowText(2), "Tome 1 line 1 "));
    t.send("x");
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(25), " L: "); })) << t.screenText();
    EXPECT_TRUE(startsWith(t.rowText(1), "Tome 1/3"));
    // End reaches the last volume past the damaged one.
    t.send("\x1b[F");
    ASSERT_TRUE(t.pumpUntil([&] { return startsWith(t.rowText(24), "Tome 3 line 60 "); })) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.terminalGivenBack());
}

// With standard output no terminal, the text of every volume goes there in
// order; a damaged later volume ends it with one line and exit code 1.
TEST(Volumes, TextOfEveryVolumeToAPipe) {
    std::vector<std::vector<std::uint8_t>> images = volumeImages();
    for (std::vector<std::uint8_t>& image : images) image[rec::outputPermission] = 2;
    const std::string exe = bindVolumesCopy("quire-volumes-pipe", images);
    const std::string out = exe + ".txt";
    ASSERT_EQ(std::system((exe + " > " + out + " 2>&1 < /dev/null").c_str()), 0);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string want = "\n\n";
    for (int k = 1; k <= kVolumes; ++k) {
        for (int n = 1; n <= kLines; ++n) want.append("Tome ").append(std::to_string(k)).append(" line ").append(std::to_string(n)).append("\n");
    }
    EXPECT_EQ(text, want);

    std::string error;
    std::vector<std::uint8_t> bound = bindVolumes(builtViewer(), images, error);
    ASSERT_EQ(error, "");
    const SectionPlace place = findSection(bound, kVolumesSectionName);
    ASSERT_TRUE(place.found);
    const VolumeTable table = parseVolumeTable(std::span<const std::uint8_t>(bound.data() + place.offset, static_cast<std::size_t>(place.size)));
    ASSERT_EQ(table.volumes.size(), static_cast<std::size_t>(kVolumes));
    bound[static_cast<std::size_t>(place.offset + table.volumes[2].offset) + rec::lineCount] = 1;
    const std::string damaged = writeExecutable("quire-volumes-pipe-damaged", bound);
    const int status = std::system((damaged + " > " + out + " 2> " + out + ".err < /dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream errIn(out + ".err");
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("volume 3 is damaged"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A damaged volume table (its count, or a first volume it does not match)
// is refused at start-up like a damaged book: one line on standard error,
// exit code 1, the terminal untouched.
TEST(Volumes, DamagedTableIsRefusedAtStartUp) {
    struct Damage {
        const char* name;
        std::size_t at;  // from the start of the section
        std::uint8_t value;
        const char* message;
    };
    for (const Damage& d : {Damage{"count", 8, 65, "volumes, not 2 to 64"},
                            Damage{"first-lines", kVolumeTableHeader + 8, 7, "does not match its first volume"}}) {
        std::string error;
        std::vector<std::uint8_t> bound = bindVolumes(builtViewer(), volumeImages(), error);
        ASSERT_EQ(error, "");
        const SectionPlace place = findSection(bound, kVolumesSectionName);
        ASSERT_TRUE(place.found);
        bound[static_cast<std::size_t>(place.offset) + d.at] = d.value;
        const std::string exe = writeExecutable(std::string("quire-volumes-table-") + d.name, bound);
        PtyTerminal t;
        t.captureStderr(true);
        ASSERT_TRUE(t.start(exe, {}, &error)) << error;
        EXPECT_EQ(t.waitExit(), 1) << d.name;
        const std::string err = t.stderrText();
        EXPECT_NE(err.find(d.message), std::string::npos) << d.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << d.name << ": " << err;
        EXPECT_EQ(t.totalBytes(), 0u) << d.name << ": the terminal was written to";
    }
}

}  // namespace
}  // namespace quire::e2e
