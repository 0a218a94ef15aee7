// Moving across the ends of a book's volumes: each reading command (the
// keys bound to them are in the scenario tests) from a window in a volume, and the volume and window it leaves; a volume that is
// damaged or cannot be read is refused on the status row and the reader
// stays where they were; the image keeps its storage.
#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "tests/support/VolumeBooks.h"
#include "viewer/Bookmark.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"

namespace quire::testing {
namespace {

// Three volumes of 40 lines in two sections (lines 1 and 21); on 25 rows a
// page is 22 lines, so End leaves line 18 at the top.
constexpr int kLines = 40, kEndTop = 18;

struct MoveCase {
    const char* name;
    void (*move)(Viewer&);
    int volume, topLine;         // where the window stands before
    int wantVolume, wantTopLine;  // and after
};

class MoveAcross : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveAcross, LeavesTheWindowInTheVolumeItShould) {
    const MoveCase& c = GetParam();
    MemoryVolumes volumes(numberedVolumes(3, kLines));
    CoreHarness h(volumes.first(), volumes.setup());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    if (c.volume != 1) {
        ASSERT_TRUE(moveToVolume(h.v, c.volume, VolumeOpening::AtStart));
    }
    h.v.st.topLine = static_cast<std::uint16_t>(c.topLine);
    drawPage(h.v);
    toggleMark(h.v);
    c.move(h.v);
    EXPECT_EQ(h.v.volumes.shown, c.wantVolume);
    EXPECT_EQ(h.v.st.topLine, c.wantTopLine);
    EXPECT_EQ(h.v.st.lineCount, kLines);
    // The window shows the volume's own lines and its short title.
    const std::string first = "V" + std::to_string(c.wantVolume) + " line " + std::to_string(c.wantTopLine);
    EXPECT_EQ(h.liveRow(2).substr(0, first.size()), first);
    EXPECT_EQ(h.liveRow(1).substr(0, 8), "Vols " + std::to_string(c.wantVolume) + "/3");
    // Leaving a volume drops the marked block; staying keeps it.
    EXPECT_EQ(h.v.st.markOn, c.wantVolume == c.volume);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, MoveAcross,
    ::testing::Values(
        MoveCase{"DownInsideAVolume", readLineDown, 1, 5, 1, 6},
        MoveCase{"DownAtTheEndGoesOn", readLineDown, 1, kEndTop, 2, 1},
        MoveCase{"DownAtTheEndOfTheLastStays", readLineDown, 3, kEndTop, 3, kEndTop},
        MoveCase{"PgDnInsideAVolume", readPageDown, 1, 1, 1, 23},
        MoveCase{"PgDnAtTheEndGoesOn", readPageDown, 1, kEndTop, 2, 1},
        MoveCase{"PgDnAtTheEndOfTheLastStays", readPageDown, 3, kEndTop, 3, kEndTop},
        MoveCase{"UpInsideAVolume", readLineUp, 2, 5, 2, 4},
        MoveCase{"UpAtLineOneGoesBackToTheEnd", readLineUp, 2, 1, 1, kEndTop},
        MoveCase{"UpAtLineOneOfTheFirstStays", readLineUp, 1, 1, 1, 1},
        MoveCase{"PgUpAtLineOneGoesBackToTheEnd", readPageUp, 3, 1, 2, kEndTop},
        MoveCase{"PgUpInsideAVolume", readPageUp, 2, 10, 2, 1},
        MoveCase{"PlusInTheFirstSection", readNextSection, 1, 3, 1, 21},
        MoveCase{"PlusInTheLastSectionGoesOn", readNextSection, 1, 25, 2, 1},
        MoveCase{"PlusInTheLastSectionOfTheLastStays", readNextSection, 3, 25, 3, 25},
        MoveCase{"MinusAtLineOneGoesBackToTheEnd", readPreviousSection, 2, 1, 1, kEndTop},
        MoveCase{"MinusInsideASectionGoesToItsStart", readPreviousSection, 2, 25, 2, 21},
        MoveCase{"HomeGoesToTheFirstVolume", readFromStart, 3, 10, 1, 1},
        MoveCase{"EndGoesToTheLastVolume", readToEnd, 1, 1, 3, kEndTop},
        MoveCase{"EndInTheLastVolume", readToEnd, 3, 1, 3, kEndTop},
        MoveCase{"AltPgDnTurnsToTheNextVolume", nextVolume, 1, 10, 2, 1},
        MoveCase{"AltPgDnInTheLastStays", nextVolume, 3, 10, 3, 10},
        MoveCase{"AltPgUpTurnsToThePreviousVolume", previousVolume, 3, 10, 2, 1},
        MoveCase{"AltPgUpInTheFirstStays", previousVolume, 1, 10, 1, 10}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A volume shorter than a page opens at line 1 where End would leave it.
TEST(MoveAcross, ShortVolumeOpensAtLineOneFromTheEnd) {
    std::vector<BookImage> images = numberedVolumes(2, kLines);
    images[0] = numberedVolumes(1, 10)[0];
    MemoryVolumes volumes(std::move(images));
    CoreHarness h(volumes.first(), volumes.setup());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    ASSERT_TRUE(showVolume(h.v, 2));
    readLineUp(h.v);
    EXPECT_EQ(h.v.volumes.shown, 1);
    EXPECT_EQ(h.v.st.topLine, 1);
    EXPECT_EQ(h.v.st.lineCount, 10);
}

// Without volumes the keys of volumes do nothing and the window stays.
TEST(MoveAcross, OneVolumeBookIgnoresTheVolumeKeys) {
    CoreHarness h(numberedVolumes(1, kLines)[0]);
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    h.v.st.topLine = kEndTop;
    for (void (*move)(Viewer&) : {nextVolume, previousVolume, readLineDown, readPageDown}) {
        move(h.v);
        EXPECT_EQ(h.v.st.topLine, kEndTop);
    }
    EXPECT_EQ(volumeTotal(h.v), 1);
}

struct DamageCase {
    const char* name;
    void (*damage)(BookImage&);
};

class DamagedVolume : public ::testing::TestWithParam<DamageCase> {};

// Moving into a damaged volume shows why on the status row and leaves the
// window, the volume and the marked block as they were.
TEST_P(DamagedVolume, IsRefusedAndTheReaderStays) {
    MemoryVolumes volumes(numberedVolumes(3, kLines));
    ViewerSetup setup = volumes.setup();  // the table as it was bound
    GetParam().damage(volumes.images[1]);
    CoreHarness h(volumes.first(), std::move(setup));
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    h.v.st.topLine = kEndTop;
    toggleMark(h.v);
    const std::vector<std::uint8_t> before = h.book.bytes();
    // No key is scripted: the run ends while the message waits for one.
    EXPECT_THROW(readLineDown(h.v), ProgramExit);
    EXPECT_NE(h.row(25).find("  Volume 2 "), std::string::npos) << h.row(25);
    EXPECT_EQ(h.v.volumes.shown, 1);
    EXPECT_EQ(h.v.st.topLine, kEndTop);
    EXPECT_TRUE(h.v.st.markOn);
    EXPECT_EQ(h.book.bytes(), before);
    // With the key, the bars come back and the volume after the damaged one
    // is still reached by End.
    h.backend.key('x');
    nextVolume(h.v);
    EXPECT_EQ(h.v.volumes.shown, 1);
    EXPECT_EQ(h.liveRow(25).substr(0, 4), " L: ");
    readToEnd(h.v);
    EXPECT_EQ(h.v.volumes.shown, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, DamagedVolume,
    ::testing::Values(
        DamageCase{"LineIndexOutsideTheText", [](BookImage& b) { b.setRecordWord(rec::lineIndexBase + 2 * 5, 0xFFF0); }},
        DamageCase{"LinesDifferFromTheTable", [](BookImage& b) { b.setRecordWord(rec::lineCount, kLines - 1); }},
        DamageCase{"CutShort", [](BookImage& b) { b.bytes().resize(kImageSize / 2); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Every volume shown is copied into the storage the image already has.
TEST(VolumeImage, KeepsItsStorage) {
    MemoryVolumes volumes(numberedVolumes(3, kLines));
    CoreHarness h(volumes.first(), volumes.setup());
    ASSERT_EQ(h.start(), CoreHarness::kRunning);
    std::vector<std::uint8_t> storage(kImageSize);
    h.book.placeIn(storage.data());
    for (const int volume : {2, 3, 1}) {
        ASSERT_TRUE(showVolume(h.v, volume));
        EXPECT_TRUE(h.book.inExternalStorage());
        EXPECT_TRUE(std::equal(storage.begin() + 1, storage.end(), volumes.images[static_cast<std::size_t>(volume - 1)].bytes().begin() + 1))
            << volume;
    }
    h.book.takeBack();
}

}  // namespace
}  // namespace quire::testing
