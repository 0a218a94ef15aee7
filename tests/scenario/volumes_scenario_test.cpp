// Scenario tests of a book of several volumes: the whole viewer on the
// headless backend with its volumes in memory, keys in. Reading straight
// through, find and repeat find across volumes, the section menu of each
// volume, the bookmark in another volume, the whole book sent to a file and
// printed, and the information screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "navigation/SectionMenu.h"
#include "pc/Keys.h"
#include "tests/support/RecordingPrinterChannel.h"
#include "tests/support/RecordingRig.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ViewerHarness.h"
#include "tests/support/VolumeBooks.h"

namespace quire::testing {
namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

struct VolumesRig : RecordingRig {
    explicit VolumesRig(MemoryVolumes& volumes) : RecordingRig(volumes.first(), volumes.setup()) {}
    VolumesRig& find(std::string_view text, char scope) {
        backend.key('F').keys(text).key(13).key(static_cast<std::uint8_t>(scope));
        return *this;
    }
    std::string top() const { return backend.rowText(2); }
    std::string shortTitle() const { return backend.rowText(1).substr(0, 8); }
};

// PgDn from the first line of the first volume to the last of the last
// shows every line of the book once at the top of a page or under it, in
// order, and each volume's own short title.
TEST(VolumesReading, StraightThroughFromFirstToLast) {
    MemoryVolumes volumes(numberedVolumes(4, 50));
    VolumesRig r(volumes);
    std::vector<std::string> tops;
    for (int i = 0; i < 20; ++i) {
        r.backend.extended(kPgDn.code);
        EXPECT_EQ(r.run(), kScriptEnded);
        tops.push_back(trimmed(r.top()) + " | " + r.shortTitle());
    }
    // 50 lines, a page of 22: tops 1, 23, 45, then the next volume.
    std::vector<std::string> want;
    for (int k = 1; k <= 4; ++k) {
        for (const int line : {1, 23, 45}) {
            if (k > 1 || line > 1) want.push_back("V" + std::to_string(k) + " line " + std::to_string(line) + " | Vols " + std::to_string(k) + "/4");
        }
    }
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(tops[i], want[i]) << i;
    for (std::size_t i = want.size(); i < tops.size(); ++i) EXPECT_EQ(tops[i], want.back()) << i;
    // The position on the bottom bar is the volume's own.
    EXPECT_EQ(r.status().substr(0, 14), " L:   50 100% ");
    // Only the volumes moved into were read, one at a time.
    EXPECT_EQ(volumes.reads, 3);
}

// A wheel notch that reaches a volume's end goes into the next volume, at
// its line 1, and ends there; turned back at line 1 it goes to the previous
// volume's end.
TEST(VolumesReading, WheelCrossesOnceATurn) {
    MemoryVolumes volumes(numberedVolumes(2, 40));
    VolumesRig r(volumes);
    r.backend.wheel(5);  // 15 lines: top 16
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(r.v.st.topLine, 16);
    r.backend.wheel(1);  // 17, 18 (the end), then on into volume 2, and no further
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 2);
    EXPECT_EQ(r.v.st.topLine, 1);
    EXPECT_EQ(trimmed(r.top()), "V2 line 1");
    r.backend.wheel(-1);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(r.v.st.topLine, 18);
}

// A global find starts in the first volume whichever is shown, a repeat goes
// on into later volumes, and the end of the last one is a failure; a local
// find stays in its section.
TEST(VolumesFind, GlobalAcrossVolumesLocalInItsSection) {
    MemoryVolumes volumes(numberedVolumes(3, 40));
    VolumesRig r(volumes);
    r.backend.extended(kEnd.code);  // shown: volume 3
    r.find("line 30", 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(r.shortTitle(), "Vols 1/3");
    EXPECT_EQ(trimmed(r.backend.rowText(12)), "V1 line 30");
    r.backend.key('R');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 2);
    EXPECT_EQ(r.shortTitle(), "Vols 2/3");
    EXPECT_EQ(trimmed(r.backend.rowText(12)), "V2 line 30");
    r.backend.key('R');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 3);
    EXPECT_EQ(trimmed(r.backend.rowText(12)), "V3 line 30");
    EXPECT_EQ(r.shortTitle(), "Vols 3/3");
    r.backend.key('R');
    EXPECT_EQ(r.run(), kScriptEnded);
    ASSERT_FALSE(r.backend.pausedRows.empty());
    EXPECT_EQ(trimmed(r.backend.pausedRows.back()), "- Repeat (global) search unsuccessful -");
    EXPECT_EQ(r.v.volumes.shown, 3);

    // Local: line 35 is in section 2; from section 1 of volume 1 the local
    // find fails though the next volume has the text too.
    r.backend.extended(kHome.code);
    r.find("line 35", 'L');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(r.v.st.topLine, 1);
    ASSERT_FALSE(r.backend.pausedRows.empty());
    EXPECT_EQ(trimmed(r.backend.pausedRows.back()), "- Local search unsuccessful -");
}

// The progress figure of a global find counts the lines of every volume.
TEST(VolumesFind, ProgressOverTheWholeBook) {
    MemoryVolumes volumes(numberedVolumes(2, 400, 1));
    VolumesRig r(volumes);
    r.find("nowhere", 'G');
    EXPECT_EQ(r.run(), kScriptEnded);
    std::vector<std::string> figures;
    for (const std::string& row : r.backend.polledRows) {
        if (row.rfind(" Searching (", 0) == 0) figures.push_back(row.substr(12, 4));
    }
    ASSERT_FALSE(figures.empty());
    // Each poll sees the figure of the one before: line 400 of 800 is half
    // way, line 720 the last figure before the poll at line 800.
    EXPECT_NE(std::find(figures.begin(), figures.end(), " 50%"), figures.end());
    EXPECT_EQ(figures.back(), " 90%");
}

// A damaged volume ends a global find with its message; the window stays.
TEST(VolumesFind, DamagedVolumeEndsTheFind) {
    MemoryVolumes volumes(numberedVolumes(3, 40));
    ViewerSetup setup = volumes.setup();
    volumes.images[1].setRecordWord(rec::lineCount, 39);
    RecordingRig r(volumes.first(), std::move(setup));
    r.backend.key('F').keys("V3 line").key(13).key('G').key('x');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(r.v.st.topLine, 1);
    EXPECT_EQ(r.status().substr(0, 4), " L: ");
}

// The menu lists the shown volume's sections, PgDn and PgUp turn to the
// next and previous volume's, its hint names them; a choice reads that
// volume, a cancel goes back to where the reader was.
TEST(VolumesMenu, PgDnAndPgUpTurnVolumes) {
    MemoryVolumes volumes(numberedVolumes(3, 40, 2, true));
    {
        // Opens on volume 1's menu at start-up; PgDn twice shows volume 3's.
        ViewerHarness h(volumes.first(), volumes.setup());
        EXPECT_EQ(h.start(), kScriptEnded);
        EXPECT_NE(h.row(25).find(std::string(kVolumesMenuHint)), std::string::npos) << h.row(25);
        EXPECT_NE(h.row(13).find("V1 part 1"), std::string::npos) << h.row(13);
        ViewerHarness turned(volumes.first(), volumes.setup());
        turned.backend.extended(kPgDn.code).extended(kPgDn.code);
        EXPECT_EQ(turned.start(), kScriptEnded);
        EXPECT_NE(turned.row(13).find("V3 part 1"), std::string::npos) << turned.row(13);
        EXPECT_NE(turned.row(14).find("V3 part 2"), std::string::npos) << turned.row(14);
        EXPECT_NE(turned.row(25).find(std::string(kVolumesMenuHint)), std::string::npos);
    }
    ViewerHarness h(volumes.first(), volumes.setup());
    // Past the last volume PgDn stays; PgUp goes back to volume 2.
    h.backend.extended(kPgDn.code).extended(kPgDn.code).extended(kPgDn.code).extended(kPgUp.code);
    h.backend.extended(kDown.code).key(13);
    EXPECT_EQ(h.start(), ViewerHarness::kRunning);
    EXPECT_EQ(h.v.volumes.shown, 2);
    EXPECT_EQ(trimmed(h.row(2)), "V2 line 21");
    EXPECT_EQ(h.row(1).substr(0, 8), "Vols 2/3");
    // From the text: M, PgDn, Cancel gives back volume 2 at line 21.
    h.backend.key('M').extended(kPgDn.code).key('C');
    EXPECT_EQ(h.run(), kScriptEnded);
    EXPECT_EQ(h.v.volumes.shown, 2);
    EXPECT_EQ(trimmed(h.row(2)), "V2 line 21");
    EXPECT_EQ(h.row(1).substr(0, 8), "Vols 2/3");
}

// A picture menu, which has no hint, turns volumes all the same: the picture
// and the titles are the next volume's.
TEST(VolumesMenu, PictureMenuTurnsVolumes) {
    std::vector<BookImage> images;
    for (int k = 1; k <= 2; ++k) {
        BookBuilder b;
        b.packed(false).shortTitle("Pic " + std::to_string(k));
        for (int part = 1; part <= 2; ++part) {
            b.section("P" + std::to_string(k) + " part " + std::to_string(part), false);
            for (int n = 1; n <= 10; ++n) b.line(std::string("P").append(std::to_string(k)).append(" text ").append(std::to_string(n)));
        }
        b.menuLine("Picture of volume " + std::to_string(k));
        images.push_back(b.build());
    }
    MemoryVolumes volumes(std::move(images));
    ViewerHarness h(volumes.first(), volumes.setup());
    h.backend.extended(kPgDn.code);
    EXPECT_EQ(h.start(), kScriptEnded);
    EXPECT_EQ(trimmed(h.row(1)), "Picture of volume 2");
    EXPECT_NE(h.row(13).find("P2 part 1"), std::string::npos) << h.row(13);
    EXPECT_EQ(h.row(25).find("PgUp/PgDn"), std::string::npos);
}

// A damaged volume's menu is refused with its message; the menu stays the
// shown volume's, and PgDn past it is refused again.
TEST(VolumesMenu, DamagedVolumeKeepsTheMenu) {
    MemoryVolumes volumes(numberedVolumes(3, 40, 2, true));
    ViewerSetup setup = volumes.setup();
    volumes.images[1].setRecordWord(rec::lineCount, 39);
    ViewerHarness h(volumes.first(), setup);
    h.backend.extended(kPgDn.code);
    EXPECT_EQ(h.start(), kScriptEnded);  // the message waits for its key
    EXPECT_NE(h.row(25).find("Volume 2 is damaged"), std::string::npos) << h.row(25);
    ViewerHarness again(volumes.first(), setup);
    again.backend.extended(kPgDn.code).key('x').extended(kDown.code).key(13);
    EXPECT_EQ(again.start(), ViewerHarness::kRunning);
    EXPECT_EQ(again.v.volumes.shown, 1);
    EXPECT_EQ(trimmed(again.row(2)), "V1 line 21");
}

// A one-volume book keeps the design's hint and PgDn does nothing there.
TEST(VolumesMenu, OneVolumeBookKeepsTheDesignsMenu) {
    ViewerHarness h(numberedVolumes(1, 40, 2, true)[0]);
    EXPECT_EQ(h.start(), kScriptEnded);
    EXPECT_NE(h.row(25).find(std::string(kMenuHint)), std::string::npos);
    ViewerHarness chosen(numberedVolumes(1, 40, 2, true)[0]);
    chosen.backend.extended(kPgDn.code).extended(kDown.code).key(13);
    EXPECT_EQ(chosen.start(), ViewerHarness::kRunning);
    EXPECT_EQ(trimmed(chosen.row(2)), "V1 line 21");
}

// The bookmark remembers its volume.
TEST(VolumesBookmark, ReturnsToItsVolume) {
    MemoryVolumes volumes(numberedVolumes(3, 40));
    VolumesRig r(volumes);
    r.backend.extended(kDown.code).extended(kDown.code).key('S').extended(kEnd.code).key(kCtrlS);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 1);
    EXPECT_EQ(trimmed(r.top()), "V1 line 3");
    EXPECT_EQ(r.shortTitle(), "Vols 1/3");
    r.backend.extended(kPgDn.alt).extended(kDown.code).key('S').extended(kHome.code).key(kCtrlS);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(r.v.volumes.shown, 2);
    EXPECT_EQ(trimmed(r.top()), "V2 line 2");
}

std::string volumeLines(int volume, int from, int to) {
    std::string s;
    for (int n = from; n <= to; ++n) s.append("V").append(std::to_string(volume)).append(" line ").append(std::to_string(n)).append("\n");
    return s;
}

// "T" with the whole manuscript writes every volume in order; a section is
// the shown volume's section.
TEST(VolumesOutput, WholeBookIsEveryVolume) {
    TempDirectory temp{"/tmp/qvXXXXXX"};
    MemoryVolumes volumes(numberedVolumes(3, 30));
    VolumesRig r(volumes);
    r.backend.extended(kPgDn.alt);  // shown: volume 2
    EXPECT_EQ(r.run(), kScriptEnded);
    // One job a run: the job's Esc poll takes a key that waits.
    r.backend.key('T').key('W').keys(temp.path("all")).key(13);
    EXPECT_EQ(r.run(), kScriptEnded);
    r.backend.key('T').key('S').keys(temp.path("section")).key(13);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(readFileBytes(temp.path("all")), "\n\n" + volumeLines(1, 1, 30) + volumeLines(2, 1, 30) + volumeLines(3, 1, 30));
    EXPECT_EQ(readFileBytes(temp.path("section")), "\n\n" + volumeLines(2, 1, 15));
    EXPECT_EQ(r.v.volumes.shown, 2);
}

// A volume that cannot be read leaves no file of a whole-book job.
TEST(VolumesOutput, DamagedVolumeUndoesTheFile) {
    TempDirectory temp{"/tmp/qvXXXXXX"};
    MemoryVolumes volumes(numberedVolumes(3, 30));
    ViewerSetup setup = volumes.setup();
    volumes.images[2].setRecordWord(rec::lineCount, 29);
    RecordingRig r(volumes.first(), std::move(setup));
    r.backend.key('T').key('W').keys(temp.path("all")).key(13);
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_NE(r.status().find("Volume 3 is damaged"), std::string::npos) << r.status();
    EXPECT_EQ(readFileBytes(temp.path("all")), "");
    EXPECT_EQ(r.v.volumes.shown, 1);
}

// Printing the whole book prints every volume; the first section of a later
// volume starts a new page as any later section does.
TEST(VolumesOutput, PrintingTheWholeBook) {
    std::vector<BookImage> images;
    for (int k = 1; k <= 2; ++k) {
        BookBuilder b;
        b.packed(false).outputPermission(1).shortTitle("P " + std::to_string(k));
        b.section(std::nullopt, true).line("vol " + std::to_string(k) + " a").line("vol " + std::to_string(k) + " b");
        images.push_back(b.build());
    }
    MemoryVolumes volumes(std::move(images));
    RecordingPrinterChannel printer;
    VolumesRig r(volumes);
    r.session.output.printer = &printer;
    // Epson, whole, page length 66, no pause, no alternative line characters.
    r.backend.key('P').key('E').key('W').key(13).key(13).key(13);
    EXPECT_EQ(r.run(), kScriptEnded);
    ASSERT_EQ(printer.jobs.size(), 1u);
    const std::string& job = printer.jobs[0];
    const std::size_t a = job.find("vol 1 a"), b = job.find("vol 2 a");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    // One page break: the one before volume 2's section (none before the first).
    EXPECT_EQ(std::count(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(b), '\f'), 1);
    EXPECT_EQ(job.substr(0, a).find('\f'), std::string::npos);
}

// The information screen names the volume shown and their number.
TEST(VolumesInfo, NamesTheVolume) {
    MemoryVolumes volumes(numberedVolumes(3, 40));
    VolumesRig r(volumes);
    r.backend.extended(kEnd.code).key('I');
    EXPECT_EQ(r.run(), kScriptEnded);
    EXPECT_EQ(trimmed(r.backend.rowText(19).substr(9, 61)), "Volume 3 of 3");
    RecordingRig one(numberedVolumes(1, 40)[0]);
    one.backend.key('I');
    EXPECT_EQ(one.run(), kScriptEnded);
    EXPECT_EQ(trimmed(one.backend.rowText(19).substr(9, 61)), "");
}

}  // namespace
}  // namespace quire::testing
