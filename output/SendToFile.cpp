// The send-to-file command. The file side (creating, appending, replacing,
// and undoing a cancelled job) is the platform's TextFileOutput, reached
// through the output state's file store (a test may put its own); this file
// asks the questions and turns book lines into file lines (those of every
// volume for the whole book).
#include "output/OutputRange.h"
#include "output/SendToFile.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"


namespace quire {
namespace {

// Sends book lines into an open file job and then brings that job to its end. sendToFile gathers
// the answers and opens the job, writeRangeToFile runs writeTextLines and finishes, abandons or
// cancels by its outcome, and writeWholeBook takes the same path with no viewer. writeTextLines
// itself leaves the job open, so its caller must end it. One DecoderState goes through all the
// lines and carries the kind of the last one decoded, so it is cleared before each volume of a
// several-volume job.
constexpr std::size_t kFileNameCapacity = 80;

}  // namespace

std::string fileLineText(const std::string& marginAndText, std::uint8_t hiddenChar) {
    std::string out;
    out.reserve(marginAndText.size());
    for (const char ch : marginAndText) {
        std::uint8_t c = static_cast<std::uint8_t>(ch);
        switch (c) {
        case kBoldOn: case kItalicOn: case kUnderlineOn: c = '<'; break;
        case kBoldOff: case kItalicOff: case kUnderlineOff: c = '>'; break;
        case kFormFeed: c = ' '; break;
        default: break;
        }
        // The hidden character is compared after the switch, so a toggle or form feed is tested as
        // what it became. With 1Fh hidden, "form", 0Ch, "feed ", 1Fh, "hidden" comes out as "form
        // feed hidden".
        if (c != hiddenChar) out.push_back(static_cast<char>(c));
    }
    return out;
}

namespace {

// The lines first..last of one image, each through fileLineText.
LinesOutcome writeImageLines(const BookImage& book, DecoderState& decoder, const std::string& margin, int first,
                             int last, TextFileJob& file, const std::function<bool()>& stop) {
    const std::uint8_t hidden = book.hiddenChar();
    for (int line = first; line <= last; ++line) {
        const std::string text = lineText(book, decoder, line, true);
        // lastLineIsCell describes the line lineText has just decoded, so this test must come
        // after that call. A cell line is written even when its text starts like a marker.
        if (!decoder.lastLineIsCell && startsWithScreenOnlyMarker(text)) continue;
        file.writeText(fileLineText(margin + text, hidden));
        file.endLine();
        // Cancelled is asked before failed, so a job that reports both ends as Stopped. An empty
        // stop function is allowed and never called.
        if (file.cancelled() || (stop && stop())) return LinesOutcome::Stopped;
        if (file.failed()) return LinesOutcome::Failed;
    }
    clearLineKind(decoder);
    return LinesOutcome::Written;
}

}  // namespace

LinesOutcome writeTextLines(const BookImage& book, DecoderState& decoder, const std::string& margin,
                            const OutputRange& range, TextFileJob& file, const std::function<bool()>& stop,
                            const VolumeState* volumes, std::string* volumeError) {
    // The two empty lines are written before the volumes are walked, so they stand once at the
    // head of the file and not before each volume.
    file.endLine();
    if (!file.endLine()) return file.cancelled() ? LinesOutcome::Stopped : LinesOutcome::Failed;
    if (!range.allVolumes || volumes == nullptr) {
        return writeImageLines(book, decoder, margin, range.firstLine, range.lastLine, file, stop);
    }
    LinesOutcome outcome = LinesOutcome::Written;
    std::string error;
    const bool whole = forEachBookVolume(book, *volumes, [&](const BookImage& image, int) {
        clearLineKind(decoder);
        outcome = writeImageLines(image, decoder, std::string(image.leftMargin(), ' '), 1, image.lineCount(), file, stop);
        return outcome == LinesOutcome::Written;
    }, error);
    clearLineKind(decoder);
    // A walk ended by the lines has already set outcome to Stopped or Failed. An incomplete walk
    // with outcome still Written therefore means a volume could not be read.
    if (!whole && outcome == LinesOutcome::Written) {
        if (volumeError != nullptr) *volumeError = error;
        return LinesOutcome::VolumeUnreadable;
    }
    return outcome;
}

bool writeWholeBook(const BookImage& book, TextFileJob& file, const VolumeState* volumes, std::string* volumeError) {
    DecoderState decoder;
    OutputRange range;
    range.firstLine = 1;
    range.lastLine = book.lineCount();
    range.allVolumes = volumes != nullptr && volumes->source != nullptr && volumes->lineCounts.size() >= 2;
    const std::string margin(book.leftMargin(), ' ');
    if (writeTextLines(book, decoder, margin, range, file, {}, volumes, volumeError) != LinesOutcome::Written) {
        file.abandon();
        return false;
    }
    return file.finish();
}

SendOutcome writeRangeToFile(Viewer& v, const OutputRange& range, TextFileJob& file) {
    Console& con = v.con;
    auto writeError = [&] {
        file.abandon();
        showMessage(v, "File write error");
        drawStatusBars(v);
        return SendOutcome::WriteError;
    };
    auto cancelled = [&] {
        file.cancel();
        drawStatusBars(v);
        drawPage(v);
        return SendOutcome::Cancelled;
    };
    // A FIFO or device that takes nothing holds a write only until Esc.
    file.setWaitPoll([&] { return !escPressed(con); });
    std::string volumeError;
    switch (writeTextLines(v.book, v.decoder, v.margin, range, file, [&] { return escPressed(con); }, &v.volumes,
                           &volumeError)) {
    case LinesOutcome::Stopped: return cancelled();
    case LinesOutcome::Failed: return writeError();
    case LinesOutcome::VolumeUnreadable:
        // Nothing of the job is kept: the message says which volume.
        showVolumeError(v, volumeError);
        return cancelled();
    case LinesOutcome::Written: break;
    }
    // Flushing before finish lets an Esc during the last held write still cancel the job, told
    // apart from a real failure.
    if (!file.flush()) return file.cancelled() ? cancelled() : writeError();
    // finish has already been called on the job here, so the message is shown without the abandon
    // that writeError does.
    if (!file.finish()) {
        showMessage(v, "File write error");
        drawStatusBars(v);
        return SendOutcome::WriteError;
    }
    drawStatusBars(v);
    return SendOutcome::Completed;
}

void sendToFile(Viewer& v, OutputState& out) {
    const std::optional<OutputRange> range = chooseOutputRange(v);
    if (!range) return;
    const std::optional<std::string> answer = askText(v, "Filename to send to: ", out.sendFileName);
    if (!answer) {
        drawStatusBars(v);
        return;
    }
    // The cut name is the one remembered, looked up, opened and shown: of a 100-byte answer the
    // first 80 bytes count.
    const std::string name = answer->substr(0, kFileNameCapacity);
    out.sendFileName = name;
    FileOutputMode mode = FileOutputMode::Create;
    TextFileStore& files = out.files != nullptr ? *out.files : systemTextFiles();
    if (files.exists(name)) {
        // The key string is in two pieces because A is a hex digit: written together, the escape
        // would take it in and Esc would be lost.
        const std::optional<std::uint8_t> choice = askSingleKey(
            v, " File already exists, <A>ppend or <O>verwrite ? (or Esc) ", "\x1b" "AO", out.appendDefault);
        useNormalAttr(v);
        drawStatusBars(v);
        // Esc leaves the new file name remembered but the append default as it was.
        if (!choice) return;
        out.appendDefault = *choice;
        mode = choice == 'A' ? FileOutputMode::Append : FileOutputMode::Overwrite;
    }
    const std::unique_ptr<TextFileJob> file = files.open(name, mode, out.textForm);
    if (file == nullptr) {
        showMessage(v, "Cannot create " + name);
        drawStatusBars(v);
        return;
    }
    std::string notice = " . . . sending text to " + upperCase(name) + " ";
    // An 80-byte name makes a notice of 104 characters, so it is cut to the width of the row.
    if (notice.size() > kScreenColumns) notice.resize(kScreenColumns);
    writeAttrText(v.con, 1, v.st.screenRows, v.messageAttr, notice);
    writeRangeToFile(v, *range, *file);
}

}  // namespace quire
