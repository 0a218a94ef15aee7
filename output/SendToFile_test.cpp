// Tests of the whole book as "T" writes it without a terminal (for standard
// output): the lines of a small book through a recording file job, with the
// rules of "T" (two empty lines, the margin, toggles as < and >, no hidden
// character, no screen-only line, a form feed as a space), and a job whose
// writes fail part way; every volume of a book of several. Lines are 1-based
// book lines.
#include "output/SendToFile.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "book/BookBuilder.h"

namespace quire {
namespace {

// A file job that keeps what it is given (a line end as "|"), and fails
// every write once `failAfter` bytes have gone in (when not negative).
class RecordingJob : public TextFileJob {
public:
    explicit RecordingJob(long failAfter = -1) : failAfter_(failAfter) {}
    void setWaitPoll(WaitPoll) override {}
    bool write(std::string_view bytes) override {
        if (failed_) return false;
        text.append(bytes);
        if (failAfter_ >= 0 && static_cast<long>(text.size()) > failAfter_) failed_ = true;
        return !failed_;
    }
    bool writeText(std::string_view cp437) override { return write(cp437); }
    bool endLine() override { return write("|"); }
    bool flush() override { return !failed_; }
    bool failed() const override { return failed_; }
    bool cancelled() const override { return false; }
    bool finish() override {
        finished = true;
        return !failed_;
    }
    void abandon() override { abandoned = true; }
    void cancel() override { cancelledJob = true; }

    std::string text;
    bool finished = false, abandoned = false, cancelledJob = false;

private:
    long failAfter_;
    bool failed_ = false;
};

BookImage smallBook(std::uint8_t margin) {
    BookBuilder b;
    b.shortTitle("Text out").packed(false).leftMargin(margin).outputPermission(2);
    b.section(std::nullopt, true);  // the hidden character's line first
    b.line("Plain \x06" "bold\x05 and \x10" "italic\x11");
    b.line("-C-shown on the screen only");
    b.line("form\x0c" "feed \x1f" "hidden");
    b.line("last");
    return b.build();
}

TEST(WholeBook, WrittenByTheRulesOfT) {
    struct Case {
        std::uint8_t margin;
        std::string expected;
    };
    const Case cases[] = {
        {0, "||" "|" "Plain <bold> and <italic>|" "form feed hidden|" "last|"},
        {2, "||" "  |" "  Plain <bold> and <italic>|" "  form feed hidden|" "  last|"},
    };
    for (const Case& c : cases) {
        RecordingJob job;
        EXPECT_TRUE(writeWholeBook(smallBook(c.margin), job)) << int(c.margin);
        EXPECT_EQ(job.text, c.expected) << int(c.margin);
        EXPECT_TRUE(job.finished);
        EXPECT_FALSE(job.abandoned);
    }
}

// A write that fails ends the job there: false, the job abandoned (what was
// written stays), not finished.
TEST(WholeBook, AFailedWriteEndsTheJob) {
    RecordingJob job(10);
    EXPECT_FALSE(writeWholeBook(smallBook(0), job));
    EXPECT_TRUE(job.abandoned);
    EXPECT_FALSE(job.finished);
    EXPECT_EQ(job.text.find("last"), std::string::npos);
}

// Volumes from memory for the whole book of several volumes.
class ImageVolumes : public VolumeSource {
public:
    std::vector<BookImage> images;
    std::vector<std::uint8_t> image(int volume, std::string& error) override {
        if (volume < 1 || volume > static_cast<int>(images.size())) {
            error = "no such volume";
            return {};
        }
        return images[static_cast<std::size_t>(volume - 1)].bytes();
    }
};

BookImage volume(int k, std::uint8_t margin) {
    BookBuilder b;
    b.packed(false).leftMargin(margin).outputPermission(2);
    const std::string name = std::string("volume ").append(std::to_string(k));
    b.line(name + " a").line(name + " b");
    return b.build();
}

// Every volume in order, the two empty lines once, each volume's margin;
// a volume that cannot be read ends the job, abandoned, with its error.
TEST(WholeBook, EveryVolumeInOrder) {
    ImageVolumes source;
    for (int k = 1; k <= 3; ++k) source.images.push_back(volume(k, 1));
    VolumeState state;
    state.source = &source;
    state.lineCounts = {2, 2, 2};
    state.shown = 2;  // the image in memory is volume 2's
    RecordingJob job;
    std::string error;
    EXPECT_TRUE(writeWholeBook(source.images[1], job, &state, &error));
    EXPECT_EQ(job.text, "||" " volume 1 a|" " volume 1 b|" " volume 2 a|" " volume 2 b|" " volume 3 a|" " volume 3 b|");
    EXPECT_TRUE(job.finished);
    EXPECT_EQ(error, "");

    source.images[2].setRecordWord(rec::lineCount, 1);  // no longer what the table says
    RecordingJob damaged;
    EXPECT_FALSE(writeWholeBook(source.images[1], damaged, &state, &error));
    EXPECT_TRUE(damaged.abandoned);
    EXPECT_FALSE(damaged.finished);
    EXPECT_NE(error.find("volume 3 is damaged"), std::string::npos) << error;
    EXPECT_NE(damaged.text.find("volume 2 b"), std::string::npos);
}

}  // namespace
}  // namespace quire
