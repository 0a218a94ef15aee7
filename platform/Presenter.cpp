// The presenter's planning: the bytes that take the terminal from the last
// presented frame to the next one. Pure: everything it knows about the
// terminal is in TerminalCaps and PresenterState. Coordinates are 1-based.
#include "platform/Presenter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/CodePage437.h"
#include "pc/Utf8.h"

namespace quire {

namespace {

// UTF-8 of each code page 437 glyph, built once.
struct GlyphTable {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
    GlyphTable() {
        for (int code = 0; code < 256; ++code) {
            std::string utf8;
            appendUtf8(utf8, cp437Glyph(static_cast<std::uint8_t>(code)));
            std::copy(utf8.begin(), utf8.end(), bytes[static_cast<std::size_t>(code)].begin());
            length[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(utf8.size());
        }
    }
    std::string_view operator[](std::uint8_t code) const { return {bytes[code].data(), length[code]}; }
};

const GlyphTable& glyphs() {
    static const GlyphTable table;
    return table;
}

bool isBlank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One update in the making: the output so far and the state it leads to.
class Planner {
public:
    Planner(const TerminalCaps& caps, PresenterState& state, bool blinkEnabled) : caps_(caps), st_(state) {
        for (int attr = 0; attr < 256; ++attr) {
            styles_[static_cast<std::size_t>(attr)] =
                presentedStyle(caps, static_cast<TextAttribute>(attr), blinkEnabled);
        }
    }

    std::string out;

    const CellStyle& style(TextAttribute attr) const { return styles_[attr]; }

    // The cell looks the same on the terminal: same glyph and, for a glyph,
    // the same style; for a blank, the same background, reverse and underline.
    bool sameLook(ScreenCell a, ScreenCell b) const {
        if (a == b) return true;
        const bool blankA = isBlank(a.ch), blankB = isBlank(b.ch);
        if (blankA != blankB) return false;
        if (!blankA) return a.ch == b.ch && style(a.attr) == style(b.attr);
        return sameBlank(a.attr, b.attr);
    }
    bool sameBlank(TextAttribute a, TextAttribute b) const {
        const CellStyle& x = style(a);
        const CellStyle& y = style(b);
        const unsigned shown = kStyleReverse | kStyleUnderline;
        if ((x.flags & shown) != (y.flags & shown)) return false;
        if (x.flags & kStyleReverse) return x.foreground == y.foreground;
        return x.background == y.background;
    }

    // Blanks of `attr` can be erased into existence: the terminal erases in the
    // pen's background, or the background is the default one.
    bool eraseable(TextAttribute attr) const {
        const CellStyle& s = style(attr);
        if (s.flags & (kStyleReverse | kStyleUnderline)) return false;
        return caps_.bce || s.background < 0;
    }
    // ... up to the terminal's right edge (past column 80 on a wider one).
    bool eraseableToEdge(TextAttribute attr) const {
        return eraseable(attr) && (caps_.columns == kScreenColumns || style(attr).background < 0);
    }

    // ---- The pen -------------------------------------------------------------
    void setPen(TextAttribute attr) {
        const CellStyle& want = style(attr);
        if (st_.penKnown && style(st_.penAttr) == want) {
            st_.penAttr = attr;
            return;
        }
        std::string reset = caps_.sgr0 + flagsText(want.flags) + coloursText(want.foreground, want.background);
        if (st_.penKnown) {
            const CellStyle& have = style(st_.penAttr);
            if ((have.flags & ~want.flags) == 0) {
                std::string step = flagsText(want.flags & ~have.flags);
                const bool toDefault = (want.foreground < 0 && have.foreground >= 0) ||
                                       (want.background < 0 && have.background >= 0);
                if (toDefault) {
                    if (!caps_.op.empty()) {
                        step += caps_.op + coloursText(want.foreground, want.background);
                        if (step.size() < reset.size()) reset = std::move(step);
                    }
                } else {
                    step += coloursText(want.foreground == have.foreground ? -1 : want.foreground,
                                        want.background == have.background ? -1 : want.background);
                    if (step.size() < reset.size()) reset = std::move(step);
                }
            }
        }
        out += reset;
        st_.penKnown = true;
        st_.penAttr = attr;
    }
    std::string flagsText(unsigned flags) const {
        std::string s;
        if (flags & kStyleBold) s += caps_.bold;
        if (flags & kStyleBlink) s += caps_.blink;
        if (flags & kStyleReverse) s += caps_.rev;
        if (flags & kStyleUnderline) s += caps_.smul;
        return s;
    }
    std::string coloursText(int foreground, int background) const {
        std::string s;
        auto colour = [&](const std::string& templ, SequenceCache& cache, int c) {
            if (c < 0 || c > 255 || templ.empty()) return;
            s += cache.get(static_cast<std::size_t>(c), [&] { return caps_.format(templ, c, 0); });
        };
        colour(caps_.setaf, caps_.foregroundText, foreground);
        colour(caps_.setab, caps_.backgroundText, background);
        return s;
    }
    bool penHasAttributes() const { return !st_.penKnown || style(st_.penAttr).flags != 0; }

    // ---- The cursor ------------------------------------------------------------
    // A one-parameter motion string from its cache (empty: the terminal lacks it).
    const std::string& motion(const std::string& templ, SequenceCache& cache, int n) const {
        static const std::string none;
        if (templ.empty() || n < 0 || n > 255) return none;
        return cache.get(static_cast<std::size_t>(n), [&] { return caps_.format(templ, n, 0); });
    }
    const std::string& hpaTo(int x) const { return motion(caps_.hpa, caps_.hpaText, x - 1); }

    std::optional<std::string> horizontal(int from, int to) const {
        if (from == to) return std::string();
        std::optional<std::string> best;
        auto consider = [&](std::string s) {
            if (!best || s.size() < best->size()) best = std::move(s);
        };
        if (!caps_.hpa.empty()) consider(hpaTo(to));
        if (to > from) {
            const int n = to - from;
            if (!caps_.cuf.empty()) consider(motion(caps_.cuf, caps_.cufText, n));
            if (!caps_.cuf1.empty() && n <= 4) consider(repeat(caps_.cuf1, n));
        } else {
            const int n = from - to;
            if (!caps_.cub.empty()) consider(motion(caps_.cub, caps_.cubText, n));
            if (!caps_.cub1.empty() && n <= 8) consider(repeat(caps_.cub1, n));
        }
        return best;
    }
    // A line feed from row `from` down to row `to` moves the cursor without
    // scrolling: no row on the way is the bottom of the scroll region.
    bool lineFeedsSafe(int from, int to) const {
        if (caps_.lf.empty() || st_.regionBottom == 0 || to > caps_.rows) return false;
        return !(from <= st_.regionBottom && st_.regionBottom < to);
    }
    std::string moveText(int x, int y) const {
        const int cx = st_.cursorX, cy = st_.cursorY;
        std::string best = caps_.format(caps_.cup, y - 1, x - 1);
        auto consider = [&](std::optional<std::string> s) {
            if (s && s->size() < best.size()) best = std::move(*s);
        };
        if (x == 1 && y == 1 && !caps_.home.empty()) consider(caps_.home);
        auto fromStart = [&]() -> std::optional<std::string> {
            if (caps_.cr.empty()) return std::nullopt;
            const auto h = horizontal(1, x);
            if (!h) return std::nullopt;
            return caps_.cr + *h;
        };
        if (cy != 0 && cy == y) {
            if (cx != 0) {
                consider(horizontal(cx, x));
            } else if (!caps_.hpa.empty()) {
                consider(hpaTo(x));
            }
            consider(fromStart());
        }
        if (cy != 0 && y > cy && y - cy <= 4 && lineFeedsSafe(cy, y)) {
            const std::string feeds = repeat(caps_.lf, y - cy);
            if (cx != 0) {
                if (const auto h = horizontal(cx, x)) consider(feeds + *h);
            }
            if (const auto s = fromStart()) consider(caps_.cr + feeds + s->substr(caps_.cr.size()));
        }
        if (cx != 0 && cx == x && cy != 0 && cy != y && !caps_.vpa.empty()) {
            consider(motion(caps_.vpa, caps_.vpaText, y - 1));
        }
        return best;
    }
    void moveTo(int x, int y, const std::string* planned = nullptr) {
        if (st_.cursorX == x && st_.cursorY == y) return;
        if (!caps_.msgr && penHasAttributes()) {
            out += caps_.sgr0;
            st_.penKnown = true;
            st_.penAttr = 0x07;
        }
        out += planned != nullptr ? *planned : moveText(x, y);
        st_.cursorX = x;
        st_.cursorY = y;
    }

    // ---- Cells -----------------------------------------------------------------
    ScreenCell* row(std::vector<ScreenCell>& cells, int y) { return cells.data() + TextScreen::index(1, y); }

    // The cell has been written at (x, y): where is the cursor now.
    void advanceAfterWrite(int x, int y) {
        if (x < kScreenColumns || caps_.columns > kScreenColumns) {
            st_.cursorX = x + 1;
            st_.cursorY = y;
        } else if (!caps_.am) {
            st_.cursorX = x;
            st_.cursorY = y;
        } else if (caps_.xenl) {
            st_.cursorX = 0;  // the wrap waits: the row is known, the column not
            st_.cursorY = y;
        } else {
            st_.cursorX = st_.cursorY = 0;
        }
    }
    // Writing the last column would scroll the screen (a wrap without delay).
    bool writeWouldScroll(int x, int y) const {
        return x == kScreenColumns && caps_.columns == kScreenColumns && caps_.am && !caps_.xenl &&
               (y == caps_.rows || y == st_.regionBottom);
    }

    // Gets the cursor to (x, y) for a write, by moving or by writing again the
    // unchanged cells on the way where that is shorter and exact.
    // Bytes to write cells from..to-1 of `want` again with the pen as it is;
    // nothing when that would not show them exactly.
    std::optional<std::size_t> rewriteBytes(const ScreenCell* want, int from, int to) const {
        if (!st_.penKnown || to - from > 12) return std::nullopt;
        std::size_t bytes = 0;
        for (int c = from; c < to; ++c) {
            const ScreenCell cell = want[c - 1];
            const bool exact =
                isBlank(cell.ch) ? sameBlank(cell.attr, st_.penAttr) : style(cell.attr) == style(st_.penAttr);
            if (!exact) return std::nullopt;
            bytes += glyphs()[cell.ch].size();
        }
        return bytes;
    }
    void reachForWrite(const ScreenCell* want, int x, int y) {
        const int cx = st_.cursorX, cy = st_.cursorY;
        if (cx == x && cy == y) return;
        const std::string moveBytes = moveText(x, y);
        const std::size_t move = moveBytes.size();
        if (cy == y && cx != 0 && cx < x) {
            if (const auto bytes = rewriteBytes(want, cx, x); bytes && *bytes < move) {
                for (int c = cx; c < x; ++c) out += glyphs()[want[c - 1].ch];
                st_.cursorX = x;
                return;
            }
        }
        // To the start of this row or one below, and the cells before x again.
        if (cy != 0 && !caps_.cr.empty() && (y == cy || (y == cy + 1 && lineFeedsSafe(cy, y)))) {
            const std::size_t lead = caps_.cr.size() + (y == cy ? 0 : caps_.lf.size());
            if (const auto bytes = rewriteBytes(want, 1, x); bytes && lead + *bytes < move) {
                out += caps_.cr;
                if (y != cy) out += caps_.lf;
                for (int c = 1; c < x; ++c) out += glyphs()[want[c - 1].ch];
                st_.cursorX = x;
                st_.cursorY = y;
                return;
            }
        }
        moveTo(x, y, &moveBytes);
    }

    void paintRow(const ScreenCell* want, ScreenCell* have, int y) {
        int x = 1;
        while (x <= kScreenColumns) {
            const ScreenCell w = want[x - 1];
            if (sameLook(have[x - 1], w)) {
                ++x;
                continue;
            }
            if (isBlank(w.ch) && eraseable(w.attr)) {
                int end = x;
                while (end < kScreenColumns && isBlank(want[end].ch) && sameBlank(want[end].attr, w.attr)) ++end;
                int lastDiff = x;
                for (int c = x; c <= end; ++c) {
                    if (!sameLook(have[c - 1], want[c - 1])) lastDiff = c;
                }
                const int written = lastDiff - x + 1;  // bytes to write the blanks instead
                if (end == kScreenColumns && !caps_.el.empty() && eraseableToEdge(w.attr) &&
                    caps_.el.size() <= static_cast<std::size_t>(written)) {
                    moveTo(x, y);
                    setPen(w.attr);
                    out += caps_.el;
                    for (int c = x; c <= kScreenColumns; ++c) have[c - 1] = ScreenCell{' ', w.attr};
                    break;
                }
                if (caps_.ech.empty() && !caps_.el.empty() && end < kScreenColumns && eraseableToEdge(w.attr) &&
                    written > 4) {
                    // Without ech: erase to the end of the row and skip the
                    // blanks, where writing again what the erase takes from
                    // the rest of the row costs less than the blanks.
                    std::size_t extra = 0;
                    for (int c = end + 1; c <= kScreenColumns; ++c) {
                        const ScreenCell cell = want[c - 1];
                        const bool staysBlank = isBlank(cell.ch) && sameBlank(cell.attr, w.attr);
                        if (!staysBlank && sameLook(have[c - 1], cell)) extra += glyphs()[cell.ch].size();
                    }
                    const auto skip = horizontal(x, end + 1);
                    if (skip && caps_.el.size() + skip->size() + extra < static_cast<std::size_t>(written)) {
                        moveTo(x, y);
                        setPen(w.attr);
                        out += caps_.el;
                        for (int c = x; c <= kScreenColumns; ++c) have[c - 1] = ScreenCell{' ', w.attr};
                        x = end + 1;
                        continue;
                    }
                }
                if (!caps_.ech.empty() && written > 4) {
                    const std::string erase = caps_.format(caps_.ech, written, 0);
                    const std::string skip = horizontal(x, lastDiff + 1).value_or(caps_.cup);
                    if (erase.size() + skip.size() < static_cast<std::size_t>(written)) {
                        moveTo(x, y);
                        setPen(w.attr);
                        out += erase;
                        for (int c = x; c <= lastDiff; ++c) have[c - 1] = ScreenCell{' ', w.attr};
                        x = lastDiff + 1;
                        continue;
                    }
                }
            }
            if (writeWouldScroll(x, y)) {
                ++x;
                continue;
            }
            reachForWrite(want, x, y);
            setPen(w.attr);
            out += glyphs()[w.ch];
            have[x - 1] = w;
            int run = 1;
            if (!caps_.rep.empty()) {
                while (x + run <= kScreenColumns && want[x + run - 1] == w && !writeWouldScroll(x + run, y)) ++run;
                // Some emulators (libvterm among them) take a repeat that ends
                // one column before the right margin as ending at the margin,
                // and wrap the next character: such a run stops a cell early.
                if (x + run - 1 == caps_.columns - 1) --run;
            }
            if (run > 1) {
                const std::string& repeat = repeatSuffix(run);
                const std::size_t written = glyphs()[w.ch].size() * static_cast<std::size_t>(run - 1);
                if (!repeat.empty() && repeat.size() < written) {
                    out += repeat;
                    for (int c = x + 1; c < x + run; ++c) have[c - 1] = w;
                    x += run - 1;
                }
            }
            advanceAfterWrite(x, y);
            ++x;
        }
    }

    // What follows a character to make it `n` in all, from rep.
    const std::string& repeatSuffix(int n) const {
        static const std::string none;
        if (caps_.rep.empty() || n < 2 || n > kScreenColumns) return none;
        return caps_.repeatText.get(static_cast<std::size_t>(n), [&] { return caps_.format(caps_.rep, 'x', n).substr(1); });
    }

    // ---- Scrolls -----------------------------------------------------------------
    void scroll(const ScrollOp& op) {
        const int top = std::max(op.top, 1);
        const int bottom = std::min(op.bottom, st_.rows);
        if (top > bottom || op.amount == 0) return;
        const int height = bottom - top + 1;
        const int n = std::min(op.amount < 0 ? -op.amount : op.amount, height);
        if (n >= height) return;  // nothing is kept: the rows are written as they are
        const bool up = op.amount > 0;
        // The new rows come in erased in the pen's colour (bce) or the default.
        const TextAttribute fill = eraseableToEdge(op.fill.attr) ? op.fill.attr : TextAttribute{0x07};
        setPen(fill);

        const std::size_t mark = out.size();
        const PresenterState before = cursorAndRegion();
        std::optional<std::string> withRegion, withLines;
        PresenterState afterRegion, afterLines;
        if (scrollWithRegion(top, bottom, n, up)) {
            withRegion = out.substr(mark);
            afterRegion = cursorAndRegion();
        }
        out.resize(mark);
        restoreCursorAndRegion(before);
        if (scrollWithLines(top, bottom, n, up)) {
            withLines = out.substr(mark);
            afterLines = cursorAndRegion();
        }
        out.resize(mark);
        restoreCursorAndRegion(before);
        if (withRegion && (!withLines || withRegion->size() <= withLines->size())) {
            out += *withRegion;
            restoreCursorAndRegion(afterRegion);
        } else if (withLines) {
            out += *withLines;
            restoreCursorAndRegion(afterLines);
        } else {
            return;  // the terminal cannot scroll: the rows are written as they are
        }

        auto first = st_.cells.begin() + TextScreen::index(1, top);
        auto last = st_.cells.begin() + TextScreen::index(1, bottom + 1);
        const auto span = static_cast<std::ptrdiff_t>(n) * kScreenColumns;
        if (up) {
            std::move(first + span, last, first);
            std::fill(last - span, last, ScreenCell{' ', fill});
        } else {
            std::move_backward(first, last - span, last);
            std::fill(first, first + span, ScreenCell{' ', fill});
        }
    }
    PresenterState cursorAndRegion() const {
        PresenterState s;
        s.cursorX = st_.cursorX;
        s.cursorY = st_.cursorY;
        s.regionTop = st_.regionTop;
        s.regionBottom = st_.regionBottom;
        return s;
    }
    void restoreCursorAndRegion(const PresenterState& s) {
        st_.cursorX = s.cursorX;
        st_.cursorY = s.cursorY;
        st_.regionTop = s.regionTop;
        st_.regionBottom = s.regionBottom;
    }
    // csr, then ind/indn at the region's bottom or ri/rin at its top.
    bool scrollWithRegion(int top, int bottom, int n, bool up) {
        const std::string& one = up ? caps_.ind : caps_.ri;
        const std::string& many = up ? caps_.indn : caps_.rin;
        if (caps_.csr.empty() || (one.empty() && many.empty())) return false;
        if (st_.regionTop != top || st_.regionBottom != bottom) {
            out += caps_.format(caps_.csr, top - 1, bottom - 1);
            st_.regionTop = top;
            st_.regionBottom = bottom;
            st_.cursorX = st_.cursorY = 0;  // where csr leaves the cursor varies
        }
        const int y = up ? bottom : top;
        moveTo(st_.cursorX != 0 ? st_.cursorX : 1, y);
        std::string step = one.empty() ? std::string() : repeat(one, n);
        if (!many.empty()) {
            std::string counted = caps_.format(many, n, 0);
            if (step.empty() || counted.size() < step.size()) step = std::move(counted);
        }
        out += step;
        return true;
    }
    // dl/il inside the current region, without changing it.
    bool scrollWithLines(int top, int bottom, int n, bool up) {
        if (st_.regionTop == 0 || top < st_.regionTop || bottom > st_.regionBottom) return false;
        auto lines = [&](const std::string& counted, const std::string& single) -> std::optional<std::string> {
            std::optional<std::string> best;
            if (!single.empty()) best = repeat(single, n);
            if (!counted.empty()) {
                std::string s = caps_.format(counted, n, 0);
                if (!best || s.size() < best->size()) best = std::move(s);
            }
            return best;
        };
        const auto del = lines(caps_.dl, caps_.dl1);
        const auto ins = lines(caps_.il, caps_.il1);
        const bool tail = bottom < st_.regionBottom;  // rows below the scrolled ones stay put
        if (!del || ((tail || !up) && !ins)) return false;
        auto at = [&](int y, const std::string& s) {
            moveTo(1, y);
            out += s;
            st_.cursorX = 0;  // some terminals put the cursor at the left margin
        };
        if (up) {
            at(top, *del);
            if (tail) at(bottom - n + 1, *ins);
        } else {
            if (tail) at(bottom - n + 1, *del);
            at(top, *ins);
        }
        return true;
    }

    // ---- Whole screen ------------------------------------------------------------
    // Clears the screen in the blank most of `next` is made of (where the
    // terminal can erase in it) and leaves the cells to be written.
    void clearScreen(const TextScreen& next) {
        TextAttribute fill = 0x07;
        if (caps_.bce) {
            std::array<int, 256> count{};
            for (const ScreenCell& c : next.cells) {
                if (isBlank(c.ch)) ++count[c.attr];
            }
            int best = -1;
            for (int attr = 0; attr < 256; ++attr) {
                const auto a = static_cast<TextAttribute>(attr);
                if (count[a] > best && eraseableToEdge(a) && caps_.rows == next.rows) {
                    best = count[a];
                    fill = a;
                }
            }
        }
        if (!eraseableToEdge(fill)) fill = 0x07;
        setPen(fill);
        st_.rows = next.rows;
        st_.cells.assign(next.cells.size(), ScreenCell{' ', fill});
        if (!caps_.clear.empty()) {
            out += caps_.clear;
            st_.cursorX = st_.cursorY = 1;
        } else {
            // Without a way to clear, every cell is written.
            for (ScreenCell& c : st_.cells) c = ScreenCell{'?', static_cast<TextAttribute>(~fill)};
        }
    }

    void paintAll(const TextScreen& next) {
        for (int y = 1; y <= next.rows && y <= st_.rows; ++y) {
            paintRow(next.cells.data() + TextScreen::index(1, y), row(st_.cells, y), y);
        }
    }

    // Rows that no scroll touches and whose first change is in the pen's look
    // go before the scrolls, while the pen is still right for them.
    void paintUnscrolledInPen(const TextScreen& next, std::span<const ScrollOp> scrolls) {
        if (scrolls.empty() || !st_.penKnown) return;
        for (int y = 1; y <= next.rows; ++y) {
            bool scrolled = false;
            for (const ScrollOp& op : scrolls) scrolled = scrolled || (y >= op.top && y <= op.bottom);
            if (scrolled) continue;
            const ScreenCell* want = next.cells.data() + TextScreen::index(1, y);
            ScreenCell* have = row(st_.cells, y);
            int x = 1;
            while (x <= kScreenColumns && sameLook(have[x - 1], want[x - 1])) ++x;
            if (x > kScreenColumns) continue;
            const ScreenCell w = want[x - 1];
            const bool inPen = isBlank(w.ch) ? sameBlank(w.attr, st_.penAttr) : style(w.attr) == style(st_.penAttr);
            if (inPen) paintRow(want, have, y);
        }
    }

    void placeCursor(const TextScreen& next) {
        const bool visible = next.cursorVisible && (next.cursorStart & 0x20) == 0 &&
                             next.contains(next.cursorX, next.cursorY) && next.cursorY <= caps_.rows;
        if (visible) {
            moveTo(next.cursorX, next.cursorY);
            if (!st_.shapeSet && !caps_.setShape.empty()) {
                out += caps_.format(caps_.setShape, 4, 0);  // a steady underline, as on the PC
                st_.shapeSet = true;
            }
            if (st_.cursorShown != 1 && !caps_.cnorm.empty()) {
                out += caps_.cnorm;
                st_.cursorShown = 1;
            }
        }
    }
    void hideCursorFirst(const TextScreen& next) {
        const bool visible = next.cursorVisible && (next.cursorStart & 0x20) == 0 &&
                             next.contains(next.cursorX, next.cursorY) && next.cursorY <= caps_.rows;
        if (!visible && st_.cursorShown != 0 && !caps_.civis.empty()) {
            out += caps_.civis;
            st_.cursorShown = 0;
        }
    }

private:
    const TerminalCaps& caps_;
    PresenterState& st_;
    std::array<CellStyle, 256> styles_;
};

int glyphCount(const TextScreen& screen) {
    int n = 0;
    for (const ScreenCell& c : screen.cells) n += isBlank(c.ch) ? 0 : 1;
    return n;
}

std::string fullPaint(const TerminalCaps& caps, PresenterState& state, const TextScreen& next) {
    // The terminal's pen was set for its attribute under the blink switch of
    // the last update; under another switch the same attribute may look
    // different, so the pen has to be set again before anything is erased in it.
    if (state.blink != next.blinkEnabled) state.penKnown = false;
    Planner p(caps, state, next.blinkEnabled);
    p.hideCursorFirst(next);
    p.clearScreen(next);
    state.blink = next.blinkEnabled;
    state.valid = true;
    p.paintAll(next);
    p.placeCursor(next);
    return std::move(p.out);
}

}  // namespace

CellStyle presentedStyle(const TerminalCaps& caps, TextAttribute attr, bool blinkEnabled) {
    CellStyle s = cellStyle(attr, caps.depth, caps.noColor, blinkEnabled);
    if (caps.noColor || caps.depth == ColourDepth::Monochrome) return s;
    if (s.pair == 0) {
        s.foreground = s.background = -1;  // 07h: the terminal's own default colours
    } else if (attr == 0x70 && s.flags == 0 && !caps.rev.empty()) {
        // 70h is 07h with foreground and background swapped: the default
        // colours in reverse video show it exactly as they show 07h.
        s.foreground = s.background = -1;
        s.flags = kStyleReverse;
    }
    return s;
}

std::string planUpdate(const TerminalCaps& caps, PresenterState& state, const TextScreen& next,
                       std::span<const ScrollOp> scrolls) {
    if (!state.valid || state.rows != next.rows || state.blink != next.blinkEnabled ||
        state.cells.size() != next.cells.size()) {
        return fullPaint(caps, state, next);
    }
    const PresenterState before = state;
    std::string diff;
    int changedRows = 0, changedCells = 0;
    {
        Planner p(caps, state, next.blinkEnabled);
        p.hideCursorFirst(next);
        p.paintUnscrolledInPen(next, scrolls);
        for (const ScrollOp& op : scrolls) p.scroll(op);
        for (int y = 1; y <= next.rows; ++y) {
            const ScreenCell* want = next.cells.data() + TextScreen::index(1, y);
            const ScreenCell* have = state.cells.data() + TextScreen::index(1, y);
            if (std::equal(want, want + kScreenColumns, have)) continue;
            ++changedRows;
            for (int x = 0; x < kScreenColumns; ++x) changedCells += want[x] == have[x] ? 0 : 1;
        }
        p.paintAll(next);
        p.placeCursor(next);
        diff = std::move(p.out);
    }
    // Most of the screen changed to fewer glyphs than it had: clearing first
    // and writing only the glyphs may be shorter.
    if (changedRows * 2 > next.rows && glyphCount(next) * 2 < changedCells) {
        PresenterState cleared = before;
        std::string repaint = fullPaint(caps, cleared, next);
        if (repaint.size() < diff.size()) {
            state = std::move(cleared);
            return repaint;
        }
    }
    return diff;
}

namespace {

bool speaksEcma48(const TerminalCaps& caps) { return caps.cup.rfind("\x1b[", 0) == 0; }

// What taking the terminal sets once the alternate screen shows: keypad
// mode, the cursor hidden, nothing of the screen known.
std::string takeScreen(const TerminalCaps& caps, PresenterState& state) {
    std::string out = caps.smkx;
    state.valid = false;
    state.cursorX = state.cursorY = 0;
    state.penKnown = false;
    if (state.regionTop == 0) {
        // A terminal is taken with its whole screen as the scroll region.
        state.regionTop = 1;
        state.regionBottom = caps.rows;
    }
    if (!caps.civis.empty()) {
        out += caps.civis;
        state.cursorShown = 0;
    }
    return out;
}

}  // namespace

std::string planEnter(const TerminalCaps& caps, PresenterState& state) { return caps.smcup + takeScreen(caps, state); }

std::string planModeReset(const TerminalCaps& caps) {
    std::string out;
    if (speaksEcma48(caps)) {
        // IRM off, DECAWM on, G0 = ASCII and SI, every mouse report (X10,
        // normal, highlight, button and any motion, and the UTF-8, SGR and
        // urxvt forms) and alternate scroll off, DECCKM off, bracketed paste off.
        out += "\x1b[4l\x1b[?7h\x1b(B\x0f";
        out += "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1007l";
        out += "\x1b[?1l\x1b[?2004l";
    }
    out += caps.rmkx;
    out += caps.sgr0;
    return out;
}

std::string planRegionReset(const TerminalCaps& caps) {
    std::string out;
    if (speaksEcma48(caps)) out += "\x1b[?6l";
    if (!caps.csr.empty()) out += caps.format(caps.csr, 0, caps.rows - 1);
    return out;
}

std::string planRegionResetInPlace(const TerminalCaps& caps) {
    if (!speaksEcma48(caps)) return {};
    return "\x1b" "7" + planRegionReset(caps) + "\x1b" "8";
}

std::string planEnterAgain(const TerminalCaps& caps, PresenterState& state) {
    std::string out = planModeReset(caps) + caps.smcup + planRegionReset(caps);
    state.regionTop = 1;
    state.regionBottom = caps.rows;
    return out + takeScreen(caps, state);
}

std::string planLeave(const TerminalCaps& caps, PresenterState& state) {
    std::string out;
    if (!caps.csr.empty() && (state.regionTop != 1 || state.regionBottom != caps.rows)) {
        out += caps.format(caps.csr, 0, caps.rows - 1);
    }
    const bool plainPen = state.penKnown && state.penAttr == 0x07;
    if (!plainPen) out += caps.sgr0;
    if (state.shapeSet) out += caps.resetShape;
    if (state.cursorShown != 1) out += caps.cnorm;
    out += caps.rmkx;
    if (!caps.rmcup.empty()) {
        out += caps.rmcup;
    } else {
        out += caps.clear;
    }
    state = PresenterState{};
    state.regionTop = 1;
    state.regionBottom = caps.rows;
    state.cursorShown = 1;
    return out;
}

}  // namespace quire
