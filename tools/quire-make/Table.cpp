/* Table layout. A cell's natural width is its text on one line; its least
 * width its longest word. Columns get their natural widths when the table
 * fits, else their least widths and a share of the room left in proportion
 * to what they lack. When even the longest words do not fit, words in cells
 * are broken at any character, no column narrower than kNarrowest (or its
 * longest word, when that is shorter); and a table that cannot fit so is
 * drawn as one record a row, a "Column: value" line for each cell. A table
 * is never wider than the width it may take. Widths are screen columns. A
 * row is "│ cell │ cell │": three columns per cell and one. */
#include "tools/quire-make/Table.h"

#include <algorithm>
#include <numeric>


namespace quire::make {

namespace {

constexpr char kV = '\xB3', kH = '\xC4', kHH = '\xCD';
// The narrowest a column gets when its words are broken to fit.
constexpr int kNarrowest = 5;

struct Measure {
    int natural = 0;  // the text on one line
    int least = 0;    // the longest word
};

Measure measure(const Styled& cell) {
    Measure m;
    int word = 0, line = 0;
    bool inWord = false, any = false;
    for (const Glyph& g : cell.glyphs) {
        if (g.kind == Glyph::Char) {
            if (!inWord && any) ++line;  // the space before the word
            inWord = true;
            any = true;
            ++word;
            ++line;
            m.least = std::max(m.least, word);
        } else {
            if (g.kind == Glyph::Break) {
                m.natural = std::max(m.natural, line);
                line = 0;
                any = false;
            }
            inWord = false;
            word = 0;
        }
    }
    m.natural = std::max(m.natural, line);
    return m;
}

std::string rule(const std::vector<int>& widths, char left, char cross, char right, char fill) {
    std::string s(1, left);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) s.push_back(cross);
        s.append(static_cast<std::size_t>(widths[i] + 2), fill);
    }
    s.push_back(right);
    return s;
}

// The widths grown towards `target` by what `room` leaves, in proportion to
// what each column lacks; what rounding leaves goes to those lacking most.
std::vector<int> share(std::vector<int> widths, const std::vector<int>& target, int room) {
    int lack = 0, used = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        lack += target[c] - widths[c];
        used += widths[c];
    }
    const int extra = room - used;
    if (extra <= 0 || lack <= 0) return widths;
    int given = 0;
    const std::vector<int> base = widths;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const int part = (target[c] - base[c]) * extra / lack;
        widths[c] += part;
        given += part;
    }
    for (int more = extra - given; more > 0; --more) {
        std::size_t best = widths.size();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (widths[c] >= target[c]) continue;
            if (best == widths.size() || target[c] - widths[c] > target[best] - widths[best]) best = c;
        }
        if (best == widths.size()) break;
        ++widths[best];
    }
    return widths;
}

// The cell's text as a label: its characters, blanks and breaks as spaces.
void addLabel(Styled& out, const Styled& cell) {
    for (Glyph g : cell.glyphs) {
        if (g.kind == Glyph::Tag) continue;
        if (g.kind == Glyph::Break) g.kind = Glyph::Space;
        out.glyphs.push_back(g);
    }
}

// One record a row: "Header: value" for each cell that has text, the
// records apart by a blank line.
std::vector<WrappedLine> drawRecords(const std::vector<TableRow>& rows, const TableLayout& layout) {
    const TableRow* header = nullptr;
    for (const TableRow& r : rows) {
        if (r.header) header = &r;
    }
    // A table of headings alone is their record.
    const bool headingsAlone = std::all_of(rows.begin(), rows.end(), [](const TableRow& r) { return r.header; });
    if (headingsAlone) header = nullptr;
    std::vector<WrappedLine> out;
    const std::string indent = "  ";
    for (const TableRow& r : rows) {
        if (r.header && !headingsAlone) continue;
        if (!out.empty()) {
            WrappedLine blank;
            blank.bytes = trimRight(layout.rest);
            blank.line = r.line;
            blank.columns = screenColumns(blank.bytes);
            out.push_back(std::move(blank));
        }
        for (std::size_t c = 0; c < r.cells.size(); ++c) {
            if (r.cells[c].empty()) continue;
            Styled s;
            s.line = r.line;
            if (header && c < header->cells.size() && !header->cells[c].empty()) {
                addLabel(s, header->cells[c]);
                s.add(":", kBold);
                s.space();
            }
            s.glyphs.insert(s.glyphs.end(), r.cells[c].glyphs.begin(), r.cells[c].glyphs.end());
            s.tags = r.cells[c].tags;
            WrapLayout l;
            l.first = out.empty() ? layout.first : layout.rest;
            l.rest = layout.rest + indent;
            l.width = layout.width;
            l.breakLongWords = true;
            for (WrappedLine& line : wrap(s, l)) out.push_back(std::move(line));
        }
    }
    return out;
}

}  // namespace

std::vector<WrappedLine> drawTable(const std::vector<TableRow>& rows, const std::vector<Align>& aligns,
                                   const TableLayout& layout) {
    std::size_t columns = aligns.size();
    for (const TableRow& r : rows) columns = std::max(columns, r.cells.size());
    if (columns == 0 || rows.empty()) return {};
    std::vector<int> natural(columns, 1), least(columns, 1);
    for (const TableRow& r : rows) {
        for (std::size_t c = 0; c < r.cells.size(); ++c) {
            const Measure m = measure(r.cells[c]);
            natural[c] = std::max(natural[c], m.natural);
            least[c] = std::max(least[c], m.least);
        }
    }
    const int prefix = static_cast<int>(std::max(layout.first.size(), layout.rest.size()));
    const int frame = 1 + 3 * static_cast<int>(columns);
    auto total = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
    std::vector<int> widths = natural;
    const int room = layout.width - prefix - frame;
    if (total(least) > room) {
        // The longest words do not fit: every column down to the narrowest,
        // then up towards its longest word; or, where even that cannot fit,
        // a record a row.
        for (std::size_t c = 0; c < columns; ++c) widths[c] = std::min(least[c], kNarrowest);
        if (total(widths) > room) return drawRecords(rows, layout);
        // The columns that lack least get their longest word first, so that
        // as few columns as may be break their words.
        std::vector<std::size_t> order(columns);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return least[a] - widths[a] < least[b] - widths[b];
        });
        int extra = room - total(widths);
        for (std::size_t c : order) {
            const int more = std::min(extra, least[c] - widths[c]);
            widths[c] += more;
            extra -= more;
        }
    } else if (total(natural) > room) {
        // Columns that fit in a fair share of the room keep their natural
        // width; the others share what is left in proportion to what they
        // lack, never below their longest word.
        // A column settles only where what is left still holds the longest
        // words of those still open.
        std::vector<bool> settled(columns, false);
        int left = room, leastOpen = total(least);
        std::size_t open = columns;
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            const int fair = left / static_cast<int>(open);
            for (std::size_t c = 0; c < columns; ++c) {
                if (!settled[c] && natural[c] <= fair && left - natural[c] >= leastOpen - least[c]) {
                    settled[c] = true;
                    left -= natural[c];
                    leastOpen -= least[c];
                    --open;
                    changed = true;
                }
            }
        }
        std::vector<int> base(columns);
        for (std::size_t c = 0; c < columns; ++c) base[c] = settled[c] ? natural[c] : least[c];
        widths = share(base, natural, room);
    }

    std::vector<WrappedLine> out;
    auto put = [&](std::string body, int line) {
        WrappedLine l;
        l.bytes = (out.empty() ? layout.first : layout.rest) + body;
        l.line = line;
        l.columns = screenColumns(l.bytes);
        out.push_back(std::move(l));
    };
    // Cells wrapped to their columns; rows separated by rules only when a
    // cell takes more than one line.
    std::vector<std::vector<std::vector<WrappedLine>>> cells(rows.size());
    bool multiLine = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        cells[r].resize(columns);
        for (std::size_t c = 0; c < columns && c < rows[r].cells.size(); ++c) {
            WrapLayout cellLayout;
            cellLayout.width = widths[c];
            cellLayout.breakLongWords = true;
            cells[r][c] = wrap(rows[r].cells[c], cellLayout);
            // A cell line never begins a book line, so no guard is needed.
            for (WrappedLine& l : cells[r][c]) {
                if (l.bytes.size() >= 2 && l.bytes[0] == '\x06' && l.bytes[1] == '\x05') l.bytes.erase(0, 2);
            }
            multiLine = multiLine || cells[r][c].size() > 1;
        }
    }
    const int firstLine = rows.front().line;
    put(rule(widths, '\xDA', '\xC2', '\xBF', kH), firstLine);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::size_t height = 1;
        for (const auto& cell : cells[r]) height = std::max(height, cell.size());
        for (std::size_t k = 0; k < height; ++k) {
            std::string body(1, kV);
            for (std::size_t c = 0; c < columns; ++c) {
                const std::vector<WrappedLine>& cell = cells[r][c];
                const std::string text = k < cell.size() ? cell[k].bytes : std::string();
                const int pad = widths[c] - screenColumns(text);
                const Align a = c < aligns.size() ? aligns[c] : Align::Left;
                const int before = a == Align::Right ? pad : a == Align::Centre ? pad / 2 : 0;
                body.push_back(' ');
                body.append(static_cast<std::size_t>(std::max(0, before)), ' ');
                body += text;
                body.append(static_cast<std::size_t>(std::max(0, pad - before)), ' ');
                body.push_back(' ');
                body.push_back(kV);
            }
            put(body, rows[r].line);
        }
        if (r + 1 < rows.size()) {
            if (rows[r].header && !rows[r + 1].header) {
                put(rule(widths, '\xC6', '\xD8', '\xB5', kHH), rows[r].line);
            } else if (multiLine) {
                put(rule(widths, '\xC3', '\xC5', '\xB4', kH), rows[r].line);
            }
        }
    }
    put(rule(widths, '\xC0', '\xC1', '\xD9', kH), rows.back().line);
    return out;
}

}  // namespace quire::make
