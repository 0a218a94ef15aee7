// Find and repeat find over the decoded lines of the book. The scan works in
// book lines; the highlight maps positions of the decoded line (toggles
// removed, tabs as 8 spaces, dictionary codes expanded) to the screen columns
// where the text window draws them, walking the line's bytes the way the
// window does.
#include "search/Find.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quire {
namespace {

constexpr int kScanPollInterval = 80;
constexpr int kFailureDelayMs = 1500;
constexpr std::size_t kSearchTextCapacity = 80;

bool isDictionaryCode(std::uint8_t b) { return b >= kFirstDictionaryCode && b <= kLastDictionaryCode; }

// Columns of the decoded characters of one line, index 0-based; 0 means the
// character is not on the screen.
struct ColumnMap {
    std::vector<int> columns;
    void add(int x) {
        if (columns.size() < kDisplayLineCapacity) columns.push_back(x);
    }
};

ColumnMap mapLine(const Viewer& v, int n) {
    const BookImage& book = v.book;
    ColumnMap map;
    auto at = [&](std::size_t pos) { return book.textByte(pos - 1); };
    const bool packed = book.packedFlag() != 0;
    const std::uint8_t hidden = book.hiddenChar();
    std::size_t p = static_cast<std::size_t>(book.lineIndex(n)) + 1;
    bool literal = false;
    if (packed && at(p) == kLiteralMarker) {
        literal = true;
        ++p;
    }
    const bool codes = packed && !literal;
    const std::uint8_t kind = at(p);
    const bool cell = kind == kCellLineWithAttributes || kind == kCellLineWithoutAttributes;
    const bool withAttributes = kind == kCellLineWithAttributes;
    const int shift = v.st.horizontalOffset;

    // Decoded characters of one byte of an ordinary line, all at column x
    // onwards (x 0: not shown).
    auto addByte = [&](std::uint8_t b, int x) {
        if (b == kTab) {
            for (int i = 0; i < 8; ++i) map.add(x == 0 ? 0 : x + i);
        } else if (codes && isDictionaryCode(b)) {
            const std::size_t size = book.dictionaryEntry(b - kFirstDictionaryCode).size();
            for (std::size_t i = 0; i < size; ++i) map.add(x == 0 ? 0 : x + static_cast<int>(i));
        } else if (!isToggleByte(b)) {
            map.add(x);
        }
    };

    if (cell) {
        ++p;
        int col = 0;
        int x = 1;
        if (shift > 0) {
            while (at(p) != kCR && col <= shift) {
                std::size_t q = p;
                const CellRun run = readCellRun(book, q, withAttributes, 0);
                if (!run.complete) return map;
                // The window fills the columns up to the first whole run
                // with the cut run's character, so its shown part is there.
                for (int i = 0; i < run.count; ++i) {
                    const int x = col + i - shift + 1;
                    map.add(col + i > shift && x <= kScreenColumns ? x : 0);
                }
                col += run.count;
                p = q;
            }
            if (at(p) == kCR && col <= shift) return map;
            x = col - shift + 1;
        }
        while (at(p) != kCR) {
            std::size_t q = p;
            const CellRun run = readCellRun(book, q, withAttributes, 0);
            if (!run.complete) break;
            p = q;
            const int count = x <= kScreenColumns ? std::min<int>(run.count, kScreenColumns + 1 - x) : 0;
            for (int i = 0; i < run.count; ++i) map.add(i < count ? x + i : 0);
            x += count;
        }
        if (shift > 0) std::replace(map.columns.begin(), map.columns.end(), 1, 0);
        return map;
    }

    // The hidden prefix, as the window skips it.
    std::size_t prefixEnd = p;
    if (at(p) == '-' && at(p + 1) == 'C' && at(p + 2) == '-') {
        prefixEnd = p + 3;
    } else if (at(p) == '[' && at(p + 1) == 'X') {
        prefixEnd = p + 2;
        while (at(prefixEnd) != kCR && at(prefixEnd) != ']') ++prefixEnd;
        if (at(prefixEnd) == ']') ++prefixEnd;
    }
    for (; p < prefixEnd; ++p) addByte(at(p), 0);

    int x = book.leftMargin() + 1;
    if (shift > 0) {
        int col = book.leftMargin();
        while (at(p) != kCR && col <= shift) {
            const std::uint8_t b = at(p);
            addByte(b, 0);
            if (b == kTab) {
                col += 8;
            } else if (codes && isDictionaryCode(b)) {
                col += static_cast<int>(book.dictionaryEntry(b - kFirstDictionaryCode).size());
            } else if (b != hidden && !isToggleByte(b)) {
                col += 1;
            }
            ++p;
        }
        if (at(p) == kCR && col <= shift) return map;
        x = col - shift + 1;
    }

    bool rightMark = false;
    while (at(p) != kCR) {
        const std::uint8_t b = at(p);
        if (isToggleByte(b)) {
            // no character, no column
        } else if (b == kTab) {
            for (int i = 0; i < 8; ++i) map.add(x + i <= kScreenColumns ? x + i : 0);
            x += 8;
        } else if (codes && isDictionaryCode(b)) {
            const std::string_view group = book.dictionaryEntry(b - kFirstDictionaryCode);
            bool cut = false;
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (x > kScreenColumns) {
                    cut = true;
                    rightMark = i + 1 < group.size() || at(p + 1) != kCR;
                    break;
                }
                map.add(x++);
            }
            if (cut) break;
        } else if (b == hidden) {
            if (x > kScreenColumns) {
                rightMark = at(p + 1) != kCR;
                break;
            }
            map.add(0);
        } else {
            if (x > kScreenColumns) {
                rightMark = at(p + 1) != kCR;
                break;
            }
            map.add(x++);
        }
        ++p;
    }
    for (int& c : map.columns) {
        if ((shift > 0 && c == 1) || (rightMark && c == kScreenColumns)) c = 0;
    }
    return map;
}

void writeProgress(Viewer& v, int line) {
    const SearchState& s = v.search;
    const double span = static_cast<double>(s.scopeLast) - s.scopeFirst + 1;
    const long percent = span > 0 ? std::lround(100.0 * (line - s.scopeFirst) / span) : 0;
    writeAttrText(v.con, 13, v.st.screenRows, v.messageAttr, numberField(percent, 3) + "%");
}

void reportFailure(Viewer& v, bool isRepeat) {
    Console& con = v.con;
    const int row = v.st.screenRows;
    writeAttrText(con, 1, row, v.colours.normalAttr, std::string(kScreenColumns, ' '));
    const bool global = v.search.searchGlobal;
    const char* text = isRepeat ? (global ? "- Repeat (global) search unsuccessful -" : "- Repeat (local) search unsuccessful -")
                                : (global ? "- Global search unsuccessful -" : "- Local search unsuccessful -");
    writeCentred(con, 1, kScreenColumns, row, 14, 0, text);
    delayMs(con, kFailureDelayMs);
    clearLineKind(v.decoder);
    drawStatusBars(v);
}

void showHit(Viewer& v, int line, int pos) {
    ViewerState& st = v.st;
    v.search.resumeLine = static_cast<std::uint16_t>(line + 1);
    int row = 0;
    if (line >= 11) {
        st.topLine = static_cast<std::uint16_t>(line - 10);
        row = 12;
    } else {
        st.topLine = 1;
        row = line + 1;
    }
    drawPage(v);
    const int length = static_cast<int>(v.search.searchText.size());
    for (const int x : shownColumns(v, line, pos, length)) {
        const std::uint8_t ch = readScreenChar(v.con, x, row);
        writeAttrText(v.con, x, row, v.findHighlightAttr, std::string(1, static_cast<char>(ch)));
    }
    clearLineKind(v.decoder);
    drawStatusBars(v);
}

// Scans from `start` to the end of the scope; false when Esc ended it.
void scan(Viewer& v, int start, bool isRepeat) {
    Console& con = v.con;
    SearchState& s = v.search;
    writeAttrText(con, 1, v.st.screenRows, v.messageAttr, " Searching (    ) ");
    // A repeat never starts before its scope, so no hit lies outside it.
    const int first = std::max<int>(start, s.scopeFirst);
    for (int line = first; line <= s.scopeLast; ++line) {
        if (line % kScanPollInterval == 0 && !(isRepeat && line == first)) {
            if (keyPressed(con)) {
                const std::uint8_t key = readKey(con);
                if (key == 27 && !con.keyboard.extendedKey) {
                    drawStatusBars(v);
                    drawPage(v);
                    return;
                }
            }
            writeProgress(v, line);
        }
        const std::string text = lineText(v.book, v.decoder, line, false);
        const int pos = findInLine(text, s.searchKey);
        if (pos > 0) {
            showHit(v, line, pos);
            return;
        }
    }
    reportFailure(v, isRepeat);
}

}  // namespace

int hiddenPrefixLength(std::string_view line) {
    if (line.substr(0, 3) == "-C-") return 3;
    if (line.substr(0, 2) == "[X") {
        const std::size_t close = line.size() > 3 ? line.find(']', 3) : std::string_view::npos;
        const int end = close == std::string_view::npos ? static_cast<int>(line.size()) + 1 : static_cast<int>(close) + 1;
        return std::max(end, 4);
    }
    return 0;
}

int findInLine(std::string_view line, std::string_view key) {
    if (key.empty() || key.size() > line.size()) return 0;
    const std::string folded = upperCase(line);
    const std::size_t at = folded.find(key);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::vector<int> shownColumns(const Viewer& v, int n, int pos, int length) {
    const ColumnMap map = mapLine(v, n);
    std::vector<int> out;
    for (int i = pos - 1; i < pos - 1 + length; ++i) {
        if (i < 0 || i >= static_cast<int>(map.columns.size())) continue;
        const int x = map.columns[static_cast<std::size_t>(i)];
        if (x >= 1 && x <= kScreenColumns) out.push_back(x);
    }
    return out;
}

void findText(Viewer& v, bool isRepeat) {
    SearchState& s = v.search;
    if (isRepeat) {
        scan(v, s.resumeLine, true);
        return;
    }
    s.searchText = askText(v, "Text to find: ", s.searchText);
    if (s.searchText.size() > kSearchTextCapacity) s.searchText.resize(kSearchTextCapacity);
    v.st.enterRepeats = v.promptKey != 27;
    if (v.promptKey == 27) {
        drawStatusBars(v);
        return;
    }
    s.searchKey = upperCase(s.searchText);
    const std::uint8_t answer =
        askSingleKey(v, " <G>lobal or <L>ocal search? ", "\x1b" "GL", s.searchGlobal ? 'G' : 'L');
    if (answer == 'G') s.searchGlobal = true;
    if (answer == 'L') s.searchGlobal = false;
    if (s.searchGlobal) {
        s.scopeFirst = 1;
        s.scopeLast = v.st.lineCount;
    } else {
        s.scopeFirst = currentSectionFirst(v);
        s.scopeLast = currentSectionLast(v);
    }
    if (answer == 27) {
        useNormalAttr(v);
        drawStatusBars(v);
        return;
    }
    useNormalAttr(v);
    scan(v, s.scopeFirst, false);
}

}  // namespace quire
