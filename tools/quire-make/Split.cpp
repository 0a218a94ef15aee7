/* Splitting a source into volumes (see Split.h). Line indices are 0-based
 * into BookSource::lines. A volume is a range of lines [begin, end) that
 * starts at a cut: a section's hidden line, or a line after a paragraph
 * break (any line, in plain text) inside a section. The size a range packs
 * to is only known once it is packed, so each volume is first sized by the
 * share the previous one packed to, then grown or shrunk by what its own
 * packing shows. */
#include "tools/quire-make/Split.h"

#include <algorithm>
#include <array>

#include "book/BookImage.h"
#include "book/Volumes.h"

namespace quire::make {

std::string volumeShortTitle(const std::string& title, int v, int count) {
    const std::string number = " " + std::to_string(v) + "/" + std::to_string(count);
    std::string base = title.empty() ? "Volume" : title;
    const std::size_t room = static_cast<std::size_t>(kShortTitleCapacity) - number.size();
    if (base.size() > room) {
        base.resize(room);
        while (!base.empty() && base.back() == ' ') base.pop_back();
    }
    return base + number;
}

std::string continuedTitle(const std::string& title) {
    const std::string mark = " (cont.)";
    std::string base = title;
    const std::size_t room = static_cast<std::size_t>(kTitleCapacity) - mark.size();
    if (base.size() > room) {
        base.resize(room);
        while (!base.empty() && base.back() == ' ') base.pop_back();
    }
    return base + mark;
}

namespace {

// How good a place to begin a volume is: at a section, after a paragraph,
// or (in a paragraph too large for a volume) between any two lines.
enum CutLevel { kAtLine = 0, kAtParagraph = 1, kAtSection = 2 };

// A place where a volume may begin, with the section it lies in.
struct Cut {
    std::size_t line = 0;        // the first line of the volume
    bool sectionStart = false;   // the line is a section's hidden line
    int section = -1;            // index into whole.sections of the section holding `line`; -1 before any
    int level = kAtLine;
};

bool blank(const BookLine& l) { return l.kind == LineKind::Text && l.bytes.empty(); }

std::vector<Cut> cutsOf(const BookSource& whole, SplitPoints points) {
    std::vector<Cut> cuts;
    std::size_t next = 0;  // the next section to start
    int current = -1;
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        // Section k's hidden line is the line before its first line.
        if (next < whole.sections.size() && whole.sections[next].firstLine == i + 1) {
            current = static_cast<int>(next++);
            cuts.push_back({i, true, current, kAtSection});
            continue;
        }
        while (next < whole.sections.size() && whole.sections[next].firstLine <= i) current = static_cast<int>(next++);
        if (i == 0) {
            cuts.push_back({0, false, current, kAtSection});
            continue;
        }
        // Not the section's first line: that belongs with its hidden line.
        const bool firstOfSection = current >= 0 && whole.sections[static_cast<std::size_t>(current)].firstLine == i;
        if (firstOfSection) continue;
        const bool paragraph = points == SplitPoints::Lines || (blank(whole.lines[i - 1]) && !blank(whole.lines[i]));
        cuts.push_back({i, false, current, paragraph ? kAtParagraph : kAtLine});
    }
    return cuts;
}

std::size_t rawSize(const BookLine& l) {
    if (l.kind == LineKind::Cells) return 4 * l.runs.size() + 2;
    return l.bytes.size() + 1;
}

// The source of the volume of lines [begin, end), which starts at `cut`.
BookSource volumeSource(const BookSource& whole, const Cut& cut, std::size_t end) {
    BookSource v;
    v.settings = whole.settings;
    v.menuLines = whole.menuLines;
    const std::size_t begin = cut.line;
    if (!cut.sectionStart && cut.section >= 0) {
        // Carried on from the volume before: a hidden line and the section
        // again, its title marked as continued.
        const SectionStart& from = whole.sections[static_cast<std::size_t>(cut.section)];
        BookLine hidden;
        hidden.bytes = std::string(1, static_cast<char>(whole.settings.hiddenChar));
        hidden.pos = whole.lines[begin].pos;
        v.lines.push_back(hidden);
        SectionStart s;
        s.firstLine = 1;
        if (from.title) s.title = continuedTitle(*from.title);
        s.pos = from.pos;
        v.sections.push_back(s);
    }
    const std::size_t shift = v.lines.size();
    v.lines.insert(v.lines.end(), whole.lines.begin() + static_cast<std::ptrdiff_t>(begin),
                   whole.lines.begin() + static_cast<std::ptrdiff_t>(end));
    for (const SectionStart& s : whole.sections) {
        if (s.firstLine > begin && s.firstLine < end) {
            SectionStart moved = s;
            moved.firstLine = s.firstLine - begin + shift;
            v.sections.push_back(moved);
        }
    }
    // A volume ends at a cut, so it never ends on a hidden line whose
    // section lies in the next volume; titled sections stay before the
    // untitled ones, as in the whole text.
    return v;
}

// The sections and titled sections that start before each line, so that a
// range's counts are two look-ups.
struct Counts {
    std::vector<int> sections, titles;  // of sections with firstLine <= i, for i in 0..lines

    explicit Counts(const BookSource& whole)
        : sections(whole.lines.size() + 1, 0), titles(whole.lines.size() + 1, 0) {
        for (const SectionStart& s : whole.sections) {
            if (s.firstLine >= sections.size()) continue;
            ++sections[s.firstLine];
            if (s.title) ++titles[s.firstLine];
        }
        for (std::size_t i = 1; i < sections.size(); ++i) {
            sections[i] += sections[i - 1];
            titles[i] += titles[i - 1];
        }
    }

    // Whether the lines [cut.line, end) keep within a volume's counts:
    // lines, sections and titled sections (sections with a first line in
    // (cut.line, end), and the continued one).
    bool within(const BookSource& whole, const Cut& cut, std::size_t end) const {
        const bool continued = !cut.sectionStart && cut.section >= 0;
        const std::size_t lines = end - cut.line + (continued ? 1 : 0) + whole.menuLines.size();
        if (lines > static_cast<std::size_t>(kMaxLines)) return false;
        const std::size_t last = end > 0 ? end - 1 : 0;
        int n = sections[last] - sections[cut.line] + (continued ? 1 : 0);
        int t = titles[last] - titles[cut.line] +
                (continued && whole.sections[static_cast<std::size_t>(cut.section)].title ? 1 : 0);
        return n <= kMaxSections && t <= kMaxSectionTitles;
    }
};

}  // namespace

MadeVolumes makeVolumes(const BookSource& whole, SplitPoints points, Diagnostics& diagnostics,
                        const AssembleOptions& options, int maxVolumes) {
    MadeVolumes made;
    const std::vector<Cut> cuts = cutsOf(whole, points);
    const Counts counts(whole);
    std::vector<std::size_t> rawBefore(whole.lines.size() + 1, 0);  // raw bytes of the lines before i
    for (std::size_t i = 0; i < whole.lines.size(); ++i) rawBefore[i + 1] = rawBefore[i] + rawSize(whole.lines[i]);
    const std::size_t total = rawBefore.back();
    // The raw bytes a volume is expected to hold: a packed share of about a
    // half to start with, then what the last volume packed to.
    double share = 0.5;
    std::size_t at = 0;  // index into cuts of the next volume's start
    while (at < cuts.size()) {
        if (made.volumes.size() == static_cast<std::size_t>(maxVolumes)) {
            const std::size_t done = rawBefore[cuts[at].line];
            const std::size_t perVolume = std::max<std::size_t>(done / made.volumes.size(), 1);
            const std::size_t needed = made.volumes.size() + (total - done + perVolume - 1) / perVolume;
            diagnostics.error(whole.lines[cuts[at].line].pos,
                              "the text is too large for a book: " + withCommas(total) + " bytes unpacked need about " +
                                  std::to_string(needed) + " volumes, more than the " + std::to_string(maxVolumes) +
                                  " a book holds; volume " + std::to_string(maxVolumes + 1) + " would start here");
            return made;
        }
        const Cut& start = cuts[at];
        // The ends a volume may take: the next cuts, and the end of the text.
        const auto endAt = [&](std::size_t k) { return k < cuts.size() ? cuts[k].line : whole.lines.size(); };
        // The last cut (as an exclusive end) within the counts and about
        // `room` raw bytes. Volumes end where a section ends; only a section
        // that does not fit a volume of its own ends one between paragraphs,
        // and only a paragraph that does not between lines.
        const auto levelAt = [&](std::size_t k) { return k >= cuts.size() ? int{kAtSection} : cuts[k].level; };
        const auto fitting = [&](double room) {
            std::size_t k = at + 1;
            std::array<std::size_t, 3> last{};  // the last end at each level, 0 for none
            for (int l = 0; l <= levelAt(k); ++l) last[static_cast<std::size_t>(l)] = k;
            while (k < cuts.size() && counts.within(whole, start, endAt(k + 1)) &&
                   static_cast<double>(rawBefore[endAt(k + 1)] - rawBefore[start.line]) <= room) {
                ++k;
                for (int l = 0; l <= levelAt(k); ++l) last[static_cast<std::size_t>(l)] = k;
            }
            // (The first cut goes in even when it alone seems larger: its
            // packing will tell whether it fits.)
            for (int l = kAtSection; l > kAtLine; --l) {
                if (last[static_cast<std::size_t>(l)] > at) return last[static_cast<std::size_t>(l)];
            }
            return k;
        };
        std::size_t k = fitting(static_cast<double>(kPackedTextSize) * 0.98 / share);
        std::size_t good = 0;  // the largest end known to fit
        std::size_t bad = cuts.size() + 1;  // the smallest end known not to
        BuiltBook best;
        for (int attempt = 0; attempt < 8 && k > at && k < bad && k != good; ++attempt) {
            Diagnostics d;
            BuiltBook built = assembleBook(volumeSource(whole, start, endAt(k)), d, options);
            const double raw = static_cast<double>(rawBefore[endAt(k)] - rawBefore[start.line]);
            if (built.ok) {
                share = std::max(0.05, static_cast<double>(built.stats.packedBytes) / std::max(raw, 1.0));
                good = k;
                best = std::move(built);
                if (k >= cuts.size()) break;
                // Room left: try to take more, by the share this volume packed to.
                const std::size_t more = fitting(static_cast<double>(kPackedTextSize) * 0.995 / share);
                if (more <= k || more >= bad) break;
                k = more;
            } else if (built.tooLarge) {
                bad = k;
                if (built.stats.packedBytes > 0) {
                    share = static_cast<double>(built.stats.packedBytes) / std::max(raw, 1.0);
                }
                std::size_t less = fitting(static_cast<double>(kPackedTextSize) * 0.99 / share);
                if (less >= k) less = k - 1;
                if (less <= good) less = good;
                k = std::max(less, at + 1);
                if (k == bad) break;
            } else {
                // A fault of the text itself (a line too long): reported as
                // it stands, at its own source line.
                for (const Diagnostic& item : d.items) diagnostics.items.push_back(item);
                return made;
            }
        }
        if (good == 0) {
            // Even the smallest piece from here, one line (with the menu
            // picture every volume carries), does not fit.
            Diagnostics d;
            assembleBook(volumeSource(whole, start, endAt(at + 1)), d, options);
            for (const Diagnostic& item : d.items) diagnostics.items.push_back(item);
            diagnostics.error(whole.lines[start.line].pos,
                              "the text is too large for a book: the line that starts here does not fit in a "
                              "volume of its own");
            return made;
        }
        // A volume keeps its image and figures, not a copy of its lines' text.
        std::vector<std::string>().swap(best.expected);
        made.volumes.push_back(std::move(best));
        at = good;
    }
    const int count = static_cast<int>(made.volumes.size());
    const std::string title = whole.settings.shortTitle.value_or("");
    for (int v = 0; v < count; ++v) {
        made.volumes[static_cast<std::size_t>(v)].image.setRecordString(rec::shortTitle, kShortTitleCapacity,
                                                                         volumeShortTitle(title, v + 1, count));
    }
    made.ok = true;
    return made;
}

}  // namespace quire::make
