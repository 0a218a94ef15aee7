// The help viewer: the lookup of HELP.DOC, and HELP.DOC (or the built-in
// help) read as a text file through the platform's file reads and text
// decoding, shown a page at a time on a bordered panel in the panel colours
// with each key name (the text up to the first colon) in yellow.
//
// Absolute 1-based screen coordinates: the panel covers the whole screen,
// line n of a page stands on row n + 2 starting at column 2, and nothing is
// written past column 79, inside the right border.
#include "navigation/HelpViewer.h"
#include "navigation/BuiltInHelp.h"
#include "navigation/InfoScreen.h"
#include "platform/Files.h"
#include "platform/TextCoding.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"

#include <algorithm>
#include <memory>
#include <utility>


namespace quire {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr int kFirstTextColumn = 2;
constexpr int kLastTextColumn = kScreenColumns - 1;
// Of a larger file only this much is read.
constexpr std::size_t kHelpByteLimit = 4u << 20;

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

DosTextReader textReaderOver(std::string_view bytes) {
    auto text = std::make_shared<const std::string>(textFileToCp437(bytes));
    DosTextReader reader;
    reader.size = text->size();
    reader.read = [text](std::uint64_t offset,
                         std::size_t length) -> std::optional<std::vector<std::uint8_t>> {
        if (offset > text->size() || length > text->size() - offset) return std::nullopt;
        const auto first = text->begin() + static_cast<std::ptrdiff_t>(offset);
        return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length));
    };
    return reader;
}

std::optional<DosTextReader> openDosTextFile(const std::string& path) {
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size) return std::nullopt;
    // The whole file (up to the limit) is read at once: whether it is UTF-8
    // is a property of all its bytes.
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kHelpByteLimit));
    const std::optional<std::vector<std::uint8_t>> bytes = readFileRange(path, 0, length);
    if (!bytes) return std::nullopt;
    return textReaderOver(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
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

    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < kHelpLineLimit && !atEndOfText(reader)) {
        if (!readTextLine(reader, line)) break;
        lines.push_back(line);
    }
    const int pageLines = rows - 4;
    const int count = static_cast<int>(lines.size());
    const int lastFirst = std::max(0, count - pageLines);  // 0-based first line of the last page
    const bool pages = count > pageLines;

    fillBox(con, 1, 1, kScreenColumns, rows, panel.foreground, panel.background, ' ');
    drawBox(con, 1, 1, kScreenColumns, rows, panel.foreground, panel.background, 1);
    centreTextAt(v, 1, kScreenColumns, 1, yellow, " Help ");
    centreTextAt(v, 1, kScreenColumns, rows, yellow,
                 pages ? " PgDn, PgUp, arrows: more   other keys: back " : " Press any key ");
    int first = 0;
    for (;;) {
        for (int n = 1; n <= pageLines; ++n) {
            const int row = n + 2;
            fillBox(con, kFirstTextColumn, row, kLastTextColumn, row, panel.foreground, panel.background, ' ');
            if (first + n > count) continue;
            std::string text = lines[static_cast<std::size_t>(first + n - 1)];
            int x = kFirstTextColumn;
            const std::size_t colon = text.find(':');
            if (colon != std::string::npos) {
                const std::string keyName = text.substr(0, colon + 1);
                writeInsideBorder(con, x, row, yellow, keyName);
                x += static_cast<int>(keyName.size());
                text.erase(0, colon + 1);
            }
            writeInsideBorder(con, x, row, plain, text);
        }
        const PcKey key = readKey(con);
        if (!pages || !key.extended) break;
        int next = first;
        bool paging = true;
        switch (key.code) {
        case kPgDn.code: next = first + pageLines; break;
        case kPgUp.code: next = first - pageLines; break;
        case kDown.code: next = first + 1; break;
        case kUp.code: next = first - 1; break;
        case kHome.code: next = 0; break;
        case kEnd.code: next = lastFirst; break;
        default: paging = false; break;
        }
        if (!paging) break;
        first = std::clamp(next, 0, lastFirst);
    }
    drawStatusBars(v);
    drawPage(v);
}

std::string findHelpFile(const ViewerSetup& setup) {
    std::vector<std::string> dirs{"."};
    for (const std::string& d : splitSearchPath(".:" + setup.pathValue)) dirs.push_back(d);
    if (!setup.executableDir.empty()) {
        dirs.push_back(setup.executableDir);
        // Where an installed quire keeps it: PREFIX/share/quire beside PREFIX/bin.
        dirs.push_back(setup.executableDir + "/../share/quire");
    }
    // The first directory in this order that has the file, the exact
    // spelling before any other in each.
    const std::string found = findFileInDirectories(dirs, "HELP.DOC");
    return found.empty() ? found : fullPath(found);
}

void showHelp(Viewer& v, NavigationState& nav) {
    // Looked up the first time help is asked for: the PATH directories
    // would cost every start-up time.
    if (!nav.helpLookedUp) {
        nav.helpPath = findHelpFile(v.setup);
        nav.helpLookedUp = true;
    }
    if (!nav.helpPath.empty()) {
        if (std::optional<DosTextReader> reader = openDosTextFile(nav.helpPath)) {
            showHelpText(v, *reader);
            return;
        }
    }
    DosTextReader builtIn = textReaderOver(builtInHelpText());
    showHelpText(v, builtIn);
}

}  // namespace quire
