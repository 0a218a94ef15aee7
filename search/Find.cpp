// Find and repeat find over the decoded lines of the book. The scan works in
// book lines; the highlight maps positions of the decoded line (toggles
// removed, tabs as 8 spaces, dictionary codes expanded) to the screen columns
// where the text window draws them, as the window's own layout reports them.
// In a book of several volumes a global find reads them in order, each from
// its first line, and shows the volume of the hit.
#include "search/Find.h"
#include "viewer/Colours.h"
#include "viewer/Questions.h"
#include "viewer/StatusBar.h"
#include "viewer/TextWindow.h"
#include "viewer/Volumes.h"

#include <algorithm>
#include <string>

namespace quire {
namespace {

constexpr int kScanPollInterval = 80;
constexpr int kFailureDelayMs = 1500;
constexpr std::size_t kSearchTextCapacity = 80;

// The share of the scope first..last done at `line`; in a book of several
// volumes a global find counts the lines of all of them.
void writeProgress(Viewer& v, long first, long last, long line) {
    // 100 * done / span rounded to the nearest, halves away from zero, in
    // whole numbers.
    const long span = last - first + 1;
    const long done = line - first;
    const long away = (200 * (done < 0 ? -done : done) + span) / (2 * (span > 0 ? span : 1));
    const long percent = span > 0 ? (done < 0 ? -away : away) : 0;
    writeAttrText(v.con, 13, v.st.screenRows, v.messageAttr, numberField(percent, 3) + "%");
}

void reportFailure(Viewer& v, const SearchState& s, bool isRepeat) {
    Console& con = v.con;
    const int row = v.st.screenRows;
    writeAttrText(con, 1, row, v.colours.normalAttr, std::string(kScreenColumns, ' '));
    const bool global = s.searchGlobal;
    const char* text = isRepeat ? (global ? "- Repeat (global) search unsuccessful -" : "- Repeat (local) search unsuccessful -")
                                : (global ? "- Global search unsuccessful -" : "- Local search unsuccessful -");
    writeCentred(con, 1, kScreenColumns, row, 14, 0, text);
    delayMs(con, kFailureDelayMs);
    clearLineKind(v.decoder);
    drawStatusBars(v);
}

void showHit(Viewer& v, SearchState& s, int line, int pos) {
    ViewerState& st = v.st;
    s.resumeLine = static_cast<std::uint16_t>(line + 1);
    int row = 0;
    if (line >= 11) {
        st.topLine = static_cast<std::uint16_t>(line - 10);
        row = 12;
    } else {
        st.topLine = 1;
        row = line + 1;
    }
    drawPage(v);
    const int length = static_cast<int>(s.searchText.size());
    for (const int x : shownColumns(v, line, pos, length)) {
        const std::uint8_t ch = readScreenChar(v.con, x, row);
        writeAttrText(v.con, x, row, s.findHighlightAttr, std::string(1, static_cast<char>(ch)));
    }
    clearLineKind(v.decoder);
    drawStatusBars(v);
}

// Scans from `start` to the end of the scope; false when Esc ended it.
void scan(Viewer& v, SearchState& s, int start, bool isRepeat) {
    Console& con = v.con;
    writeAttrText(con, 1, v.st.screenRows, v.messageAttr, " Searching (    ) ");
    // A repeat never starts before its scope, so no hit lies outside it.
    const int first = std::max<int>(start, s.scopeFirst);
    for (int line = first; line <= s.scopeLast; ++line) {
        if (line % kScanPollInterval == 0 && !(isRepeat && line == first)) {
            if (escPressed(con)) {
                drawStatusBars(v);
                drawPage(v);
                return;
            }
            writeProgress(v, s.scopeFirst, s.scopeLast, line);
        }
        const std::string text = lineText(v.book, v.decoder, line, false);
        const int pos = findInLine(text, s.searchKey);
        if (pos > 0) {
            showHit(v, s, line, pos);
            return;
        }
    }
    reportFailure(v, s, isRepeat);
}

// The scan of a book of several volumes: a global find from `start` in
// resumeVolume on to the end of the last volume, a local one in its section
// of resumeVolume. A volume that is not shown is read into a scratch image
// and shown only when it holds the hit; one that cannot be read ends the
// scan with its message, the window where it was.
void scanVolumes(Viewer& v, SearchState& s, int start, bool isRepeat) {
    Console& con = v.con;
    writeAttrText(con, 1, v.st.screenRows, v.messageAttr, " Searching (    ) ");
    const bool global = s.searchGlobal;
    const int lastVolume = global ? volumeTotal(v) : s.resumeVolume;
    const long scopeFirst = global ? 1 : s.scopeFirst;
    const long scopeLast = global ? linesInAllVolumes(v) : s.scopeLast;
    bool firstLine = true;
    for (int volume = s.resumeVolume; volume <= lastVolume; ++volume) {
        std::optional<BookImage> scratch;
        if (volume != v.volumes.shown) {
            std::string error;
            scratch = readVolume(v, volume, error);
            if (!scratch) {
                showVolumeError(v, error);
                drawPage(v);
                return;
            }
            clearLineKind(v.decoder);
        }
        const BookImage& book = scratch ? *scratch : v.book;
        const int first = volume == s.resumeVolume ? std::max<int>(start, global ? 1 : s.scopeFirst) : 1;
        const int last = global ? book.lineCount() : s.scopeLast;
        const long before = global ? linesBeforeVolume(v, volume) : 0;
        for (int line = first; line <= last; ++line) {
            const long at = before + line;
            if (at % kScanPollInterval == 0 && !(isRepeat && firstLine)) {
                if (escPressed(con)) {
                    clearLineKind(v.decoder);
                    drawStatusBars(v);
                    drawPage(v);
                    return;
                }
                writeProgress(v, scopeFirst, scopeLast, at);
            }
            firstLine = false;
            const std::string text = lineText(book, v.decoder, line, false);
            const int pos = findInLine(text, s.searchKey);
            if (pos > 0) {
                if (scratch) installVolume(v, volume, *scratch);
                s.resumeVolume = volume;
                showHit(v, s, line, pos);
                return;
            }
        }
        if (scratch) clearLineKind(v.decoder);
    }
    reportFailure(v, s, isRepeat);
}

void runScan(Viewer& v, SearchState& s, int start, bool isRepeat) {
    if (hasManyVolumes(v)) {
        scanVolumes(v, s, start, isRepeat);
    } else {
        scan(v, s, start, isRepeat);
    }
}

}  // namespace

int findInLine(std::string_view line, std::string_view key) {
    if (key.empty() || key.size() > line.size()) return 0;
    const std::string folded = upperCase(line);
    const std::size_t at = folded.find(key);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::vector<int> shownColumns(const Viewer& v, int n, int pos, int length) {
    const std::vector<int> columns = textRowColumns(v, n);
    std::vector<int> out;
    for (int i = pos - 1; i < pos - 1 + length; ++i) {
        if (i < 0 || i >= static_cast<int>(columns.size())) continue;
        const int x = columns[static_cast<std::size_t>(i)];
        if (x >= 1 && x <= kScreenColumns) out.push_back(x);
    }
    return out;
}

void startSearch(const Viewer& v, SearchState& s) {
    s.searchGlobal = true;
    s.searchText.clear();
    s.findHighlightAttr = isColourDisplay(v.con) ? composeAttribute(0, 3) : composeAttribute(0, 7);
}

void findText(Viewer& v, SearchState& s, bool isRepeat) {
    if (isRepeat) {
        runScan(v, s, s.resumeLine, true);
        return;
    }
    const std::optional<std::string> text = askText(v, "Text to find: ", s.searchText);
    s.enterRepeats = text.has_value();
    if (!text) {
        drawStatusBars(v);
        return;
    }
    s.searchText = text->substr(0, kSearchTextCapacity);
    s.searchKey = upperCase(s.searchText);
    const std::optional<std::uint8_t> answer =
        askSingleKey(v, " <G>lobal or <L>ocal search? ", "\x1b" "GL", s.searchGlobal ? 'G' : 'L');
    if (answer == 'G') s.searchGlobal = true;
    if (answer == 'L') s.searchGlobal = false;
    // A global find in a book of several volumes starts in the first.
    s.resumeVolume = s.searchGlobal ? 1 : v.volumes.shown;
    if (s.searchGlobal) {
        s.scopeFirst = 1;
        s.scopeLast = v.st.lineCount;
    } else {
        s.scopeFirst = currentSectionFirst(v);
        s.scopeLast = currentSectionLast(v);
    }
    // The question is taken off the status row before the scan writes its
    // progress there.
    useNormalAttr(v);
    drawStatusBars(v);
    if (!answer) return;
    runScan(v, s, s.scopeFirst, false);
}

}  // namespace quire
