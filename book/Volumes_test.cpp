// Books of several volumes: binding them, finding them again (also after
// strip and objcopy), and refusing a damaged table.
#include "book/Volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "book/BookBuilder.h"
#include "book/BookImage.h"

namespace quire {
namespace {

// The running test program serves as the viewer to bind into, so the tests need no other program
// file; the path is Linux's link to it.
std::vector<std::uint8_t> selfExecutable() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A one-line book whose line says which volume it is.
std::vector<std::uint8_t> volume(int v, int extraLines = 0) {
    BookBuilder b;
    b.shortTitle("Volume " + std::to_string(v));
    // The loop runs extraLines + 1 times, so volume(2, 3) has 4 lines and the default has one.
    for (int i = 0; i <= extraLines; ++i) b.line("line of volume " + std::to_string(v));
    return b.build().bytes();
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(Volumes, OneVolumeIsTheBookAsItWas) {
    const std::vector<std::uint8_t> viewer = selfExecutable();
    std::string e1, e2;
    const std::vector<std::uint8_t> one = bindVolumes(viewer, {volume(1)}, e1);
    EXPECT_EQ(one, bindImage(viewer, volume(1), e2));
    EXPECT_EQ(e1, "");
    std::string error;
    EXPECT_EQ(volumeCount(one, error), 1);
    EXPECT_EQ(error, "");
}

TEST(Volumes, LaterVolumesAreFoundInTheirSectionAlsoAfterStrip) {
    const std::vector<std::vector<std::uint8_t>> images = {volume(1), volume(2, 3), volume(3, 7)};
    std::string error;
    const std::vector<std::uint8_t> bound = bindVolumes(selfExecutable(), images, error);
    ASSERT_EQ(error, "");
    const BookSection first = findBookSection(bound);
    ASSERT_EQ(first.error, "");
    EXPECT_TRUE(std::equal(images[0].begin(), images[0].end(), bound.begin() + static_cast<long>(first.offset)));

    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char dir[] = "/tmp/quire-volumes-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/book";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the tools work on it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bound.data()),
                                                static_cast<std::streamsize>(bound.size()));
    // The tools run one after another on the same file, so each round starts from what the last
    // one left. The empty name checks the file as it was written.
    for (const char* tool : {"", "strip --strip-all", "objcopy --strip-debug", "strip"}) {
        if (*tool != '\0') {
            ASSERT_EQ(std::system((std::string(tool) + " " + path).c_str()), 0) << tool;
        }
        const std::vector<std::uint8_t> file = readFile(path);
        EXPECT_EQ(volumeCount(file, error), 3) << tool << ": " << error;
        for (int v = 2; v <= 3; ++v) {
            EXPECT_EQ(volumeImage(file, v, error), images[static_cast<std::size_t>(v - 1)]) << tool << " volume " << v;
        }
        // From here on error stays set, because a call that succeeds does not clear it; the later
        // rounds are therefore judged by the returned values.
        EXPECT_TRUE(volumeImage(file, 4, error).empty());
        EXPECT_NE(error.find("no volume 4"), std::string::npos) << error;
    }
    // The file goes first because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(Volumes, ADamagedTableIsRefused) {
    const std::vector<std::uint8_t> good = makeVolumesSection({volume(1), volume(2)});
    ASSERT_EQ(parseVolumeTable(good).error, "");
    EXPECT_EQ(parseVolumeTable(good).volumes.size(), 2u);
    EXPECT_EQ(parseVolumeTable(good).volumes[1].lineCount, 1);
    struct Case {
        const char* what;
        std::size_t at;    // byte to change (or the size to cut to, for a cut)
        int value;         // -1: cut the section at `at`
        const char* error;
    };
    // Volume 2's entry is at byte 32 and its image at 48 (30h). Byte 34 set to 7Fh makes the
    // offset 7F0030h, far past the section's 102416 bytes; byte 32 set to 4 points it into the
    // table. The cuts leave 148 bytes, a whole table with part of an image, and 20 bytes, less
    // than the 48 of the table.
    const Case cases[] = {
        {"magic", 0, 'X', "no volume table"},
        {"one volume", 8, 1, "names 1 volumes"},
        {"65 volumes", 8, 65, "names 65 volumes"},
        {"offset past the end", kVolumeTableHeader + kVolumeEntrySize + 2, 0x7F, "volume 2 lies outside"},
        {"offset into the table", kVolumeTableHeader + kVolumeEntrySize, 4, "volume 2 lies outside"},
        {"image cut short", kVolumeTableHeader + 2 * kVolumeEntrySize + 100, -1, "volume 2 lies outside"},
        {"table cut short", kVolumeTableHeader + 4, -1, "cut short"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> s = good;
        if (c.value < 0) {
            s.resize(c.at);
        } else {
            s[c.at] = static_cast<std::uint8_t>(c.value);
        }
        const VolumeTable t = parseVolumeTable(s);
        EXPECT_NE(t.error.find(c.error), std::string::npos) << c.what << ": " << t.error;
        // In the cases where volume 2 is bad, volume 1 has already been accepted, so this also
        // checks that a half-read list is dropped.
        EXPECT_TRUE(t.volumes.empty()) << c.what;
    }
}

}  // namespace
}  // namespace quire
