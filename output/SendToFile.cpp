// The send-to-file command. The file side (creating, appending, replacing,
// and undoing a cancelled job) is the platform's TextFileOutput, reached
// through the output state's file store (a test may put its own); this file
// asks the questions and turns book lines into file lines.
#include "output/OutputRange.h"
#include "output/SendToFile.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"


namespace quire {
namespace {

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
        if (c != hiddenChar) out.push_back(static_cast<char>(c));
    }
    return out;
}

LinesOutcome writeTextLines(const BookImage& book, DecoderState& decoder, const std::string& margin,
                            const OutputRange& range, TextFileJob& file, const std::function<bool()>& stop) {
    file.endLine();
    if (!file.endLine()) return file.cancelled() ? LinesOutcome::Stopped : LinesOutcome::Failed;
    const std::uint8_t hidden = book.hiddenChar();
    for (int line = range.firstLine; line <= range.lastLine; ++line) {
        const std::string text = lineText(book, decoder, line, true);
        if (!decoder.lastLineIsCell && startsWithScreenOnlyMarker(text)) continue;
        file.writeText(fileLineText(margin + text, hidden));
        file.endLine();
        if (file.cancelled() || (stop && stop())) return LinesOutcome::Stopped;
        if (file.failed()) return LinesOutcome::Failed;
    }
    clearLineKind(decoder);
    return LinesOutcome::Written;
}

bool writeWholeBook(const BookImage& book, TextFileJob& file) {
    DecoderState decoder;
    OutputRange range;
    range.firstLine = 1;
    range.lastLine = book.lineCount();
    const std::string margin(book.leftMargin(), ' ');
    if (writeTextLines(book, decoder, margin, range, file, {}) != LinesOutcome::Written) {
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
    switch (writeTextLines(v.book, v.decoder, v.margin, range, file, [&] { return escPressed(con); })) {
    case LinesOutcome::Stopped: return cancelled();
    case LinesOutcome::Failed: return writeError();
    case LinesOutcome::Written: break;
    }
    if (!file.flush()) return file.cancelled() ? cancelled() : writeError();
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
    const std::string name = answer->substr(0, kFileNameCapacity);
    out.sendFileName = name;
    FileOutputMode mode = FileOutputMode::Create;
    TextFileStore& files = out.files != nullptr ? *out.files : systemTextFiles();
    if (files.exists(name)) {
        const std::optional<std::uint8_t> choice = askSingleKey(
            v, " File already exists, <A>ppend or <O>verwrite ? (or Esc) ", "\x1b" "AO", out.appendDefault);
        useNormalAttr(v);
        drawStatusBars(v);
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
    if (notice.size() > kScreenColumns) notice.resize(kScreenColumns);
    writeAttrText(v.con, 1, v.st.screenRows, v.messageAttr, notice);
    writeRangeToFile(v, *range, *file);
}

}  // namespace quire
