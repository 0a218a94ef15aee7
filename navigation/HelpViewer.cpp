// The help viewer: HELP.DOC read as a DOS text file through the platform's
// file reads, shown from its first line on a bordered panel in the panel
// colours with each key name (the text up to the first colon) in yellow.
//
// Absolute 1-based screen coordinates: the panel covers the whole screen,
// file line n stands on row n + 2 starting at column 2, and nothing is
// written past column 79, inside the right border.
#include "navigation/HelpViewer.h"
#include "navigation/InfoScreen.h"
#include "platform/Files.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

#include <algorithm>
#include <utility>


namespace quire {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint8_t kYellow = 14;
constexpr int kFirstTextColumn = 2;
constexpr int kLastTextColumn = kScreenColumns - 1;

// The byte at the reading position, or -1 at the end of the file or once a
// read has failed; fetches the next chunk when the buffer is used up.
int peekByte(DosTextReader& r) {
    if (r.failed) return -1;
    if (r.position < r.buffer.size()) return r.buffer[r.position];
    const std::uint64_t next = r.bufferStart + r.buffer.size();
    if (next >= r.size || r.chunkSize == 0) return -1;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(r.chunkSize, r.size - next));
    std::optional<std::vector<std::uint8_t>> bytes = r.read(next, length);
    if (!bytes || bytes->empty()) {
        r.failed = true;
        return -1;
    }
    r.bufferStart = next;
    r.buffer = std::move(*bytes);
    r.position = 0;
    return r.buffer[0];
}

// Writes text from column x, cut so that it stays inside the border.
void writeInsideBorder(Console& con, int x, int row, TextAttribute attr, const std::string& text) {
    if (x > kLastTextColumn) return;
    const std::size_t room = static_cast<std::size_t>(kLastTextColumn - x + 1);
    writeAttrText(con, x, row, attr, std::string_view(text).substr(0, std::min(room, text.size())));
}

}  // namespace

std::optional<DosTextReader> openDosTextFile(const std::string& path) {
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size) return std::nullopt;
    // Reading nothing still opens the file: this tells whether it can be read at all.
    if (!readFileRange(path, 0, 0)) return std::nullopt;
    DosTextReader reader;
    reader.size = *size;
    reader.read = [path](std::uint64_t offset, std::size_t length) { return readFileRange(path, offset, length); };
    return reader;
}

bool atEndOfText(DosTextReader& reader) {
    const int b = peekByte(reader);
    return b < 0 || b == kEndOfText;
}

bool readTextLine(DosTextReader& reader, std::string& line) {
    line.clear();
    int b = 0;
    while ((b = peekByte(reader)) >= 0 && b != kEndOfText && b != kCR && b != kLineFeed) {
        if (line.size() < kDisplayLineCapacity) line.push_back(static_cast<char>(b));
        ++reader.position;
    }
    while (b >= 0 && b != kEndOfText && b != kLineFeed) {
        ++reader.position;
        b = peekByte(reader);
    }
    if (b == kLineFeed) ++reader.position;
    return !reader.failed;
}

void showHelpText(Viewer& v, DosTextReader& reader) {
    Console& con = v.con;
    const int rows = v.st.screenRows;
    const PanelColours panel = panelColours(v);
    const TextAttribute plain = composeAttribute(panel.foreground, panel.background);
    const TextAttribute yellow = composeAttribute(kYellow, panel.background);
    fillBox(con, 1, 1, kScreenColumns, rows, panel.foreground, panel.background, ' ');
    drawBox(con, 1, 1, kScreenColumns, rows, panel.foreground, panel.background, 1);
    centreTextAt(v, 1, kScreenColumns, 1, yellow, " Help ");
    int n = 0;
    std::string line;
    while (!atEndOfText(reader) && n <= rows - 5) {
        if (!readTextLine(reader, line)) break;
        ++n;
        const int row = n + 2;
        int x = kFirstTextColumn;
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string keyName = line.substr(0, colon + 1);
            writeInsideBorder(con, x, row, yellow, keyName);
            x += static_cast<int>(keyName.size());
            line.erase(0, colon + 1);
        }
        writeInsideBorder(con, x, row, plain, line);
    }
    centreTextAt(v, 1, kScreenColumns, rows, yellow, " Press any key ");
    readKey(con);
    drawStatusBars(v);
    drawPage(v);
}

void showHelp(Viewer& v) {
    if (!v.helpFound) {
        showMessage(v, kHelpMissing);
        return;
    }
    std::optional<DosTextReader> reader = openDosTextFile(v.helpPath);
    if (!reader) {
        showMessage(v, kHelpMissing);
        return;
    }
    showHelpText(v, *reader);
}

}  // namespace quire
