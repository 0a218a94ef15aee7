/* Dictionary choice and optimal parse for the packed text.
 *
 * The text of all segments is laid out back to back, each segment ended by
 * a 00h separator (never a group byte, so no group crosses segments).
 * Positions are 0-based byte offsets into that text. Candidate groups are
 * the most promising substrings of 2..6 group bytes; candidate ids index a
 * table sorted by key, and candAt gives for every position and length the
 * candidate that starts there (or -1).
 *
 * For a dictionary D the cost of a segment is the least number of bytes of
 * its parse: each byte is one, each code covers its group for one. fwd[i]
 * is the least cost of the segment's text before i, bwd[i] that of the text
 * from i on. The gain of a candidate c at an occurrence [i, i + L) is then
 * bwd[start] - (fwd[i] + 1 + bwd[i + L]): what the segment's best parse
 * saves when it may use c there. Summing it over non-overlapping
 * occurrences estimates what adding c saves. */
#include "tools/quire-make/Packer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "book/BookImage.h"

namespace quire::make {

bool groupByte(std::uint8_t b, std::uint8_t hiddenChar) { return b >= 0x20 && b < 0x7F && b != hiddenChar; }

namespace {

constexpr int kLengths = kMaxGroup - kMinGroup + 1;  // 5
constexpr std::size_t kPoolSize = 16384;
constexpr std::size_t kQuickSample = 4096;
constexpr int kSwapCandidates = 8, kSwapVictims = 8;

using Key = std::uint64_t;

Key makeKey(const std::uint8_t* p, int length) {
    Key k = static_cast<Key>(length) << 56;
    for (int i = 0; i < length; ++i) k |= static_cast<Key>(p[i]) << (8 * i);
    return k;
}

int keyLength(Key k) { return static_cast<int>(k >> 56); }

std::string keyText(Key k) {
    std::string s;
    for (int i = 0; i < keyLength(k); ++i) s.push_back(static_cast<char>((k >> (8 * i)) & 0xFF));
    return s;
}

class Chooser {
public:
    Chooser(const std::vector<std::string>& segments, const ChooseOptions& options) : options_(options) {
        for (const std::string& s : segments) {
            // The quick choice counts only the text's first kQuickSample bytes.
            if (options.quick && text_.size() >= kQuickSample) break;
            starts_.push_back(text_.size());
            text_.insert(text_.end(), s.begin(), s.end());
            text_.push_back(0);
        }
        n_ = text_.size();
        collectCandidates();
        if (options.quick) return;
        fwd_.assign(n_ + 1, 0);
        bwd_.assign(n_ + 1, 0);
    }

    Dictionary choose() {
        const std::size_t room = kDictionaryEntries;
        inDict_.assign(pool_.size(), 0);
        if (options_.quick) return dictionaryOf(bestCounted_);
        std::vector<double> gain;
        // First choice: one entry at a time, the best estimated gain.
        while (chosen_.size() < room) {
            parse();
            estimate(gain);
            const int best = bestCandidate(gain, {});
            if (best < 0 || gain[static_cast<std::size_t>(best)] <= 0) break;
            add(best);
        }
        long cost = parse();
        // Swaps: the least useful entry out, the most promising group in,
        // kept when the real packed size shrinks.
        int trials = options_.swapTrials;
        while (trials > 0 && chosen_.size() == room) {
            estimate(gain);
            const std::vector<long> savings = entrySavings();
            // The entries that save least, least first.
            std::vector<std::size_t> order(chosen_.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return savings[a] != savings[b] ? savings[a] < savings[b] : a < b;
            });
            std::vector<int> tried;
            bool improved = false;
            for (int c = 0; c < kSwapCandidates && !improved && trials > 0; ++c) {
                const int candidate = bestCandidate(gain, tried);
                if (candidate < 0) break;
                tried.push_back(candidate);
                for (int v = 0; v < kSwapVictims && !improved && trials > 0; ++v) {
                    const int victim = chosen_[order[static_cast<std::size_t>(v)]];
                    --trials;
                    remove(victim);
                    add(candidate);
                    const long newCost = totalCost();
                    if (newCost < cost) {
                        cost = newCost;
                        improved = true;
                        break;
                    }
                    remove(candidate);
                    add(victim);
                    // chosen_ keeps its order apart from the swapped pair:
                    // put the victim back where the ranking expects it.
                    std::rotate(chosen_.begin() + static_cast<std::ptrdiff_t>(order[static_cast<std::size_t>(v)]),
                                chosen_.end() - 1, chosen_.end());
                }
            }
            if (!improved) break;
            parse();
        }
        std::vector<Key> keys;
        for (int c : chosen_) keys.push_back(pool_[static_cast<std::size_t>(c)]);
        return dictionaryOf(keys);
    }

private:
    static Dictionary dictionaryOf(const std::vector<Key>& keys) {
        Dictionary d;
        for (Key k : keys) d.entries.push_back(keyText(k));
        std::sort(d.entries.begin(), d.entries.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        return d;
    }

    const ChooseOptions& options_;
    std::vector<Key> bestCounted_;  // the quick choice: the best scores of the count
    std::vector<std::uint8_t> text_;
    std::vector<std::size_t> starts_;
    std::size_t n_ = 0;
    std::vector<Key> pool_;              // candidate keys, sorted
    std::vector<std::int32_t> candAt_;   // kLengths per position
    std::vector<char> inDict_;
    std::vector<int> chosen_;
    std::vector<int> fwd_, bwd_;

    void collectCandidates() {
        struct Counted {
            Key key;
            long score;
        };
        std::vector<Counted> all;
        std::vector<Key> keys;
        for (int length = kMinGroup; length <= kMaxGroup; ++length) {
            keys.clear();
            std::size_t run = 0;  // group bytes ending at i
            for (std::size_t i = 0; i < n_; ++i) {
                run = groupByte(text_[i], options_.hiddenChar) ? run + 1 : 0;
                if (run >= static_cast<std::size_t>(length)) {
                    keys.push_back(makeKey(&text_[i + 1 - static_cast<std::size_t>(length)], length));
                }
            }
            std::sort(keys.begin(), keys.end());
            for (std::size_t i = 0; i < keys.size();) {
                std::size_t j = i;
                while (j < keys.size() && keys[j] == keys[i]) ++j;
                all.push_back({keys[i], static_cast<long>(j - i) * (length - 1)});
                i = j;
            }
        }
        const auto byScore = [](const Counted& a, const Counted& b) {
            return a.score != b.score ? a.score > b.score : a.key < b.key;
        };
        if (options_.quick) {
            const std::size_t keep = std::min(all.size(), kDictionaryEntries);
            std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(), byScore);
            for (std::size_t i = 0; i < keep; ++i) bestCounted_.push_back(all[i].key);
            return;
        }
        if (all.size() > kPoolSize) {
            std::nth_element(all.begin(), all.begin() + kPoolSize, all.end(), byScore);
            all.resize(kPoolSize);
        }
        for (const Counted& c : all) pool_.push_back(c.key);
        std::sort(pool_.begin(), pool_.end());
        candAt_.assign(n_ * kLengths, -1);
        for (std::size_t i = 0; i < n_; ++i) {
            for (int length = kMinGroup; length <= kMaxGroup && i + static_cast<std::size_t>(length) <= n_; ++length) {
                if (!groupByte(text_[i + static_cast<std::size_t>(length) - 1], options_.hiddenChar)) break;
                if (length == kMinGroup && !groupByte(text_[i], options_.hiddenChar)) break;
                const Key k = makeKey(&text_[i], length);
                const auto it = std::lower_bound(pool_.begin(), pool_.end(), k);
                if (it != pool_.end() && *it == k) {
                    candAt_[i * kLengths + static_cast<std::size_t>(length - kMinGroup)] =
                        static_cast<std::int32_t>(it - pool_.begin());
                }
            }
        }
    }

    int cand(std::size_t i, int length) const {
        return candAt_[i * kLengths + static_cast<std::size_t>(length - kMinGroup)];
    }
    bool usable(std::size_t i, int length) const {
        const int c = cand(i, length);
        return c >= 0 && inDict_[static_cast<std::size_t>(c)];
    }

    void add(int c) {
        inDict_[static_cast<std::size_t>(c)] = 1;
        chosen_.push_back(c);
    }
    void remove(int c) {
        inDict_[static_cast<std::size_t>(c)] = 0;
        chosen_.erase(std::find(chosen_.begin(), chosen_.end(), c));
    }

    // Backward costs only, for a trial.
    long totalCost() {
        long total = 0;
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            bwd_[end] = 0;
            for (std::size_t i = end; i-- > begin;) {
                int best = bwd_[i + 1] + 1;
                for (int length = kMinGroup; length <= kMaxGroup && i + static_cast<std::size_t>(length) <= end;
                     ++length) {
                    if (usable(i, length)) best = std::min(best, bwd_[i + static_cast<std::size_t>(length)] + 1);
                }
                bwd_[i] = best;
            }
            total += bwd_[begin];
        }
        return total;
    }

    // Forward and backward costs; the total cost.
    long parse() {
        const long total = totalCost();
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            for (std::size_t i = begin; i <= end; ++i) fwd_[i] = 1 << 30;
            fwd_[begin] = 0;
            for (std::size_t i = begin; i < end; ++i) {
                fwd_[i + 1] = std::min(fwd_[i + 1], fwd_[i] + 1);
                for (int length = kMinGroup; length <= kMaxGroup && i + static_cast<std::size_t>(length) <= end;
                     ++length) {
                    if (usable(i, length)) {
                        int& f = fwd_[i + static_cast<std::size_t>(length)];
                        f = std::min(f, fwd_[i] + 1);
                    }
                }
            }
        }
        return total;
    }

    void estimate(std::vector<double>& gain) {
        gain.assign(pool_.size(), 0);
        std::vector<std::size_t> lastEnd(pool_.size(), 0);
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            const int whole = bwd_[begin];
            for (std::size_t i = begin; i < end; ++i) {
                for (int length = kMinGroup; length <= kMaxGroup && i + static_cast<std::size_t>(length) <= end;
                     ++length) {
                    const int c = cand(i, length);
                    if (c < 0 || inDict_[static_cast<std::size_t>(c)]) continue;
                    const auto cu = static_cast<std::size_t>(c);
                    if (lastEnd[cu] > i) continue;
                    const int g = whole - (fwd_[i] + 1 + bwd_[i + static_cast<std::size_t>(length)]);
                    if (g > 0) {
                        gain[cu] += g;
                        lastEnd[cu] = i + static_cast<std::size_t>(length);
                    }
                }
            }
        }
    }

    int bestCandidate(const std::vector<double>& gain, const std::vector<int>& rejected) const {
        int best = -1;
        for (std::size_t c = 0; c < gain.size(); ++c) {
            if (inDict_[c] || gain[c] <= 0) continue;
            if (std::find(rejected.begin(), rejected.end(), static_cast<int>(c)) != rejected.end()) continue;
            if (best < 0 || gain[c] > gain[static_cast<std::size_t>(best)]) best = static_cast<int>(c);
        }
        return best;
    }

    // Bytes each chosen entry saves in the current optimal parse (bwd_ must be current).
    std::vector<long> entrySavings() const {
        std::vector<long> saved(pool_.size(), 0);
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            std::size_t i = begin;
            while (i < end) {
                int step = 1;
                for (int length = kMaxGroup; length >= kMinGroup; --length) {
                    if (i + static_cast<std::size_t>(length) <= end && usable(i, length) &&
                        bwd_[i] == bwd_[i + static_cast<std::size_t>(length)] + 1) {
                        saved[static_cast<std::size_t>(cand(i, length))] += length - 1;
                        step = length;
                        break;
                    }
                }
                i += static_cast<std::size_t>(step);
            }
        }
        std::vector<long> out;
        for (int c : chosen_) out.push_back(saved[static_cast<std::size_t>(c)]);
        return out;
    }
};

}  // namespace

Dictionary chooseDictionary(const std::vector<std::string>& segments, const ChooseOptions& options) {
    Chooser chooser(segments, options);
    return chooser.choose();
}

SegmentPacker::SegmentPacker(const Dictionary& dictionary) {
    for (std::size_t k = 0; k < dictionary.entries.size() && k < kDictionaryEntries; ++k) {
        const std::string& e = dictionary.entries[k];
        if (e.empty() || e.size() > static_cast<std::size_t>(kMaxGroup)) continue;
        Entry entry;
        entry.length = static_cast<std::uint8_t>(e.size());
        entry.code = static_cast<std::uint8_t>(kFirstDictionaryCode + k);
        for (std::size_t i = 0; i < e.size(); ++i) {
            entry.key |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(e[i])) << (8 * i);
            entry.mask |= std::uint64_t{0xFF} << (8 * i);
        }
        byFirst_[static_cast<std::uint8_t>(e[0])].push_back(entry);
    }
}

std::string SegmentPacker::pack(std::string_view segment) const {
    const std::size_t n = segment.size();
    std::vector<int> cost(n + 1, 0);
    std::vector<const Entry*> choice(n, nullptr);  // entry used at i, or none for the plain byte
    // window: the bytes from i on, the first in the lowest byte, as many as
    // the longest group (those past the end are 0; an entry's length keeps
    // it from matching them).
    constexpr std::uint64_t kWindowMask = (std::uint64_t{1} << (8 * kMaxGroup)) - 1;
    std::uint64_t window = 0;
    for (std::size_t i = n; i-- > 0;) {
        window = ((window << 8) | static_cast<std::uint8_t>(segment[i])) & kWindowMask;
        cost[i] = cost[i + 1] + 1;
        for (const Entry& e : byFirst_[static_cast<std::uint8_t>(segment[i])]) {
            if (e.length <= n - i && (window & e.mask) == e.key && cost[i + e.length] + 1 < cost[i]) {
                cost[i] = cost[i + e.length] + 1;
                choice[i] = &e;
            }
        }
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(cost[0]));
    for (std::size_t i = 0; i < n;) {
        if (!choice[i]) {
            out.push_back(segment[i]);
            ++i;
        } else {
            out.push_back(static_cast<char>(choice[i]->code));
            i += choice[i]->length;
        }
    }
    return out;
}

std::string packSegment(std::string_view segment, const Dictionary& dictionary) {
    return SegmentPacker(dictionary).pack(segment);
}

std::size_t packedSize(const std::vector<std::string>& segments, const Dictionary& dictionary) {
    const SegmentPacker packer(dictionary);
    std::size_t total = 0;
    for (const std::string& s : segments) total += packer.pack(s).size();
    return total;
}

}  // namespace quire::make
