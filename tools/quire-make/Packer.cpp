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
#include <bit>
#include <cstdint>
#include <numeric>
#include <thread>

#include "book/BookImage.h"

namespace quire::make {

bool groupByte(std::uint8_t b, std::uint8_t hiddenChar) { return b >= 0x20 && b < 0x7F && b != hiddenChar; }

namespace {

constexpr int kLengths = kMaxGroup - kMinGroup + 1;  // 5
constexpr std::size_t kPoolSize = 16384;
constexpr int kSwapCandidates = 8, kSwapVictims = 8;
// The first choice takes (room left) / kBatchDivisor entries a round.
constexpr std::size_t kBatchDivisor = 8;
// The parses run on at most this many threads.
constexpr std::size_t kMaxThreads = 4;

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

// A run of whole segments, [first, last) by index.
struct Chunk {
    std::size_t first = 0, last = 0;
};

class Chooser {
public:
    Chooser(const std::vector<std::string>& segments, const ChooseOptions& options) : options_(options) {
        for (const std::string& s : segments) {
            starts_.push_back(text_.size());
            text_.insert(text_.end(), s.begin(), s.end());
            text_.push_back(0);
        }
        n_ = text_.size();
        collectCandidates();
        collectOccurrences();
        divideIntoChunks();
        fwd_.assign(n_ + 1, 0);
        bwd_.assign(n_ + 1, 0);
    }

    Dictionary choose() {
        const std::size_t room = kDictionaryEntries;
        inDict_.assign(pool_.size(), 0);
        std::vector<double> gain;
        // First choice: the entries of best estimated gain, several a
        // round while much room is left (groups that could share letters
        // are never taken in one round: their gains are not additive).
        while (chosen_.size() < room) {
            parse();
            estimate(gain);
            const std::size_t batch = std::max<std::size_t>(1, (room - chosen_.size()) / kBatchDivisor);
            if (addBest(gain, batch) == 0) break;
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
        Dictionary d;
        for (int c : chosen_) d.entries.push_back(keyText(pool_[static_cast<std::size_t>(c)]));
        std::sort(d.entries.begin(), d.entries.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        return d;
    }

private:
    const ChooseOptions& options_;
    std::vector<std::uint8_t> text_;
    std::vector<std::size_t> starts_;
    std::size_t n_ = 0;
    std::vector<Key> pool_;              // candidate keys, sorted
    std::vector<std::int32_t> candAt_;   // kLengths per position
    std::vector<char> inDict_;
    std::vector<int> chosen_;
    std::vector<int> fwd_, bwd_;
    std::vector<std::uint32_t> occurrenceStart_, occurrences_;  // slots (position * kLengths + length - 2) by candidate
    std::vector<std::uint8_t> usable_;  // per position: bit length - 2 set when that group is an entry
    std::vector<Chunk> chunks_;

    // Segments parse on their own, so the parses are shared out among a
    // few threads in chunks of about equal size; the results do not depend
    // on how many there are.
    void divideIntoChunks() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // Small texts are not worth a thread.
        const std::size_t wanted = n_ < 16384 ? 1 : std::min<std::size_t>(kMaxThreads, cores);
        const std::size_t share = (n_ + wanted - 1) / wanted;
        std::size_t first = 0;
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] : n_;
            if (end - starts_[first] >= share || s + 1 == starts_.size()) {
                chunks_.push_back({first, s + 1});
                first = s + 1;
            }
        }
        if (chunks_.empty()) chunks_.push_back({0, 0});
    }

    template <class F>
    void inParallel(F f) {
        if (chunks_.size() == 1) {
            f(0);
            return;
        }
        std::vector<std::thread> threads;
        for (std::size_t c = 1; c < chunks_.size(); ++c) threads.emplace_back(f, c);
        f(0);
        for (std::thread& t : threads) t.join();
    }

    // The candidates: every group of each length, sorted with its
    // positions (the lengths on threads of their own for a large text), the
    // kPoolSize of the highest scores kept, and candAt_ filled from the
    // positions of each kept group.
    void collectCandidates() {
        struct Counted {
            Key key;
            long score;
            int length;
            std::size_t begin, end;  // its run in byLength[length - kMinGroup]
        };
        using Occurrence = std::pair<Key, std::uint32_t>;
        std::array<std::vector<Occurrence>, kLengths> byLength;
        const auto collect = [&](int length) {
            std::vector<Occurrence>& occ = byLength[static_cast<std::size_t>(length - kMinGroup)];
            std::size_t run = 0;  // group bytes ending at i
            for (std::size_t i = 0; i < n_; ++i) {
                run = groupByte(text_[i], options_.hiddenChar) ? run + 1 : 0;
                if (run >= static_cast<std::size_t>(length)) {
                    const std::size_t at = i + 1 - static_cast<std::size_t>(length);
                    occ.push_back({makeKey(&text_[at], length), static_cast<std::uint32_t>(at)});
                }
            }
            std::sort(occ.begin(), occ.end());
        };
        if (n_ < 16384) {
            for (int length = kMinGroup; length <= kMaxGroup; ++length) collect(length);
        } else {
            std::vector<std::thread> threads;
            for (int length = kMinGroup + 1; length <= kMaxGroup; ++length) threads.emplace_back(collect, length);
            collect(kMinGroup);
            for (std::thread& t : threads) t.join();
        }
        std::vector<Counted> all;
        for (int length = kMinGroup; length <= kMaxGroup; ++length) {
            const std::vector<Occurrence>& occ = byLength[static_cast<std::size_t>(length - kMinGroup)];
            for (std::size_t i = 0; i < occ.size();) {
                std::size_t j = i;
                while (j < occ.size() && occ[j].first == occ[i].first) ++j;
                all.push_back({occ[i].first, static_cast<long>(j - i) * (length - 1), length, i, j});
                i = j;
            }
        }
        if (all.size() > kPoolSize) {
            std::nth_element(all.begin(), all.begin() + kPoolSize, all.end(), [](const Counted& a, const Counted& b) {
                return a.score != b.score ? a.score > b.score : a.key < b.key;
            });
            all.resize(kPoolSize);
        }
        std::sort(all.begin(), all.end(), [](const Counted& a, const Counted& b) { return a.key < b.key; });
        candAt_.assign(n_ * kLengths, -1);
        for (std::size_t id = 0; id < all.size(); ++id) {
            const Counted& c = all[id];
            pool_.push_back(c.key);
            const std::vector<Occurrence>& occ = byLength[static_cast<std::size_t>(c.length - kMinGroup)];
            for (std::size_t k = c.begin; k < c.end; ++k) {
                candAt_[occ[k].second * kLengths + static_cast<std::size_t>(c.length - kMinGroup)] =
                    static_cast<std::int32_t>(id);
            }
        }
    }

    int cand(std::size_t i, int length) const {
        return candAt_[i * kLengths + static_cast<std::size_t>(length - kMinGroup)];
    }
    bool usable(std::size_t i, int length) const { return (usable_[i] >> (length - kMinGroup)) & 1; }

    // The occurrences of every candidate, found once: adding or removing an
    // entry then marks only its own positions usable.
    void collectOccurrences() {
        std::vector<std::uint32_t> count(pool_.size() + 1, 0);
        for (std::size_t i = 0; i < candAt_.size(); ++i) {
            if (candAt_[i] >= 0) ++count[static_cast<std::size_t>(candAt_[i]) + 1];
        }
        for (std::size_t c = 0; c < pool_.size(); ++c) count[c + 1] += count[c];
        occurrenceStart_ = count;
        occurrences_.assign(count.back(), 0);
        for (std::size_t i = 0; i < candAt_.size(); ++i) {
            if (candAt_[i] >= 0) occurrences_[count[static_cast<std::size_t>(candAt_[i])]++] = static_cast<std::uint32_t>(i);
        }
        usable_.assign(n_ + 1, 0);
    }
    void mark(int c, bool on) {
        const auto cu = static_cast<std::size_t>(c);
        for (std::uint32_t k = occurrenceStart_[cu]; k < occurrenceStart_[cu + 1]; ++k) {
            const std::uint32_t slot = occurrences_[k];
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (slot % kLengths));
            if (on) {
                usable_[slot / kLengths] |= bit;
            } else {
                usable_[slot / kLengths] &= static_cast<std::uint8_t>(~bit);
            }
        }
    }

    void add(int c) {
        inDict_[static_cast<std::size_t>(c)] = 1;
        chosen_.push_back(c);
        mark(c, true);
    }
    void remove(int c) {
        inDict_[static_cast<std::size_t>(c)] = 0;
        chosen_.erase(std::find(chosen_.begin(), chosen_.end(), c));
        mark(c, false);
    }

    // Backward costs only, for a trial.
    long totalCost() {
        std::vector<long> totals(chunks_.size(), 0);
        inParallel([&](std::size_t chunk) { totals[chunk] = costOf(chunks_[chunk]); });
        return std::accumulate(totals.begin(), totals.end(), 0L);
    }

    // The backward costs of the segments of one chunk; their total.
    long costOf(Chunk chunk) {
        long total = 0;
        for (std::size_t s = chunk.first; s < chunk.last; ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            // (A group never runs into the 00h that ends its segment, so
            // every usable group fits before `end`.)
            bwd_[end] = 0;
            for (std::size_t i = end; i-- > begin;) {
                int best = bwd_[i + 1] + 1;
                for (unsigned m = usable_[i]; m != 0; m &= m - 1) {
                    const auto length = static_cast<std::size_t>(std::countr_zero(m) + kMinGroup);
                    best = std::min(best, bwd_[i + length] + 1);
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
        inParallel([&](std::size_t chunk) { forwardCosts(chunks_[chunk]); });
        return total;
    }

    void forwardCosts(Chunk chunk) {
        for (std::size_t s = chunk.first; s < chunk.last; ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            for (std::size_t i = begin; i <= end; ++i) fwd_[i] = 1 << 30;
            fwd_[begin] = 0;
            for (std::size_t i = begin; i < end; ++i) {
                fwd_[i + 1] = std::min(fwd_[i + 1], fwd_[i] + 1);
                for (unsigned m = usable_[i]; m != 0; m &= m - 1) {
                    int& f = fwd_[i + static_cast<std::size_t>(std::countr_zero(m) + kMinGroup)];
                    f = std::min(f, fwd_[i] + 1);
                }
            }
        }
    }

    // The estimated gain of every candidate not in the dictionary (fwd_ and
    // bwd_ must be current); each chunk sums its own, then the sums are added.
    void estimate(std::vector<double>& gain) {
        std::vector<std::vector<double>> partial(chunks_.size());
        inParallel([&](std::size_t chunk) { estimateIn(chunks_[chunk], partial[chunk]); });
        gain.assign(pool_.size(), 0);
        for (const std::vector<double>& p : partial) {
            for (std::size_t c = 0; c < gain.size(); ++c) gain[c] += p[c];
        }
    }

    void estimateIn(Chunk chunk, std::vector<double>& gain) const {
        gain.assign(pool_.size(), 0);
        std::vector<std::size_t> lastEnd(pool_.size(), 0);
        for (std::size_t s = chunk.first; s < chunk.last; ++s) {
            const std::size_t begin = starts_[s];
            const std::size_t end = s + 1 < starts_.size() ? starts_[s + 1] - 1 : n_ - 1;
            const int whole = bwd_[begin];
            for (std::size_t i = begin; i < end; ++i) {
                // The gain needs only the costs, which lie in order in
                // memory: the candidate is looked up only where it is positive.
                const int budget = whole - fwd_[i] - 1;
                for (int length = kMinGroup; length <= kMaxGroup && i + static_cast<std::size_t>(length) <= end;
                     ++length) {
                    const int g = budget - bwd_[i + static_cast<std::size_t>(length)];
                    if (g <= 0) continue;
                    const int c = cand(i, length);
                    if (c < 0 || inDict_[static_cast<std::size_t>(c)]) continue;
                    const auto cu = static_cast<std::size_t>(c);
                    if (lastEnd[cu] > i) continue;
                    gain[cu] += g;
                    lastEnd[cu] = i + static_cast<std::size_t>(length);
                }
            }
        }
    }

    // Adds up to `count` candidates of the highest gains, no two of which
    // could overlap in the text; how many were added.
    std::size_t addBest(const std::vector<double>& gain, std::size_t count) {
        std::vector<int> ranked;
        for (std::size_t c = 0; c < gain.size(); ++c) {
            if (!inDict_[c] && gain[c] > 0) ranked.push_back(static_cast<int>(c));
        }
        const auto higher = [&](int a, int b) {
            const double ga = gain[static_cast<std::size_t>(a)], gb = gain[static_cast<std::size_t>(b)];
            return ga != gb ? ga > gb : a < b;
        };
        const std::size_t look = std::min(ranked.size(), count * 8);
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(look), ranked.end(), higher);
        std::vector<std::string> taken;
        for (std::size_t r = 0; r < look && taken.size() < count; ++r) {
            const std::string text = keyText(pool_[static_cast<std::size_t>(ranked[r])]);
            bool clash = false;
            for (const std::string& t : taken) clash = clash || mayOverlap(text, t);
            if (clash) continue;
            taken.push_back(text);
            add(ranked[r]);
        }
        return taken.size();
    }

    // True when the two groups can share letters where they occur: one
    // holds the other, or an end of one is a start of the other.
    static bool mayOverlap(const std::string& a, const std::string& b) {
        if (a.find(b) != std::string::npos || b.find(a) != std::string::npos) return true;
        for (std::size_t k = 1; k < a.size() && k < b.size(); ++k) {
            if (a.compare(a.size() - k, k, b, 0, k) == 0 || b.compare(b.size() - k, k, a, 0, k) == 0) return true;
        }
        return false;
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

std::string packSegment(std::string_view segment, const Dictionary& dictionary) {
    const std::size_t n = segment.size();
    // Entries by their first byte.
    std::array<std::vector<int>, 256> byFirst;
    for (std::size_t k = 0; k < dictionary.entries.size() && k < kDictionaryEntries; ++k) {
        const std::string& e = dictionary.entries[k];
        if (!e.empty()) byFirst[static_cast<std::uint8_t>(e[0])].push_back(static_cast<int>(k));
    }
    std::vector<int> cost(n + 1, 0);
    std::vector<int> choice(n, -1);  // entry used at i, or -1 for the plain byte
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = cost[i + 1] + 1;
        for (int k : byFirst[static_cast<std::uint8_t>(segment[i])]) {
            const std::string& e = dictionary.entries[static_cast<std::size_t>(k)];
            if (e.size() <= n - i && segment.compare(i, e.size(), e) == 0 && cost[i + e.size()] + 1 < cost[i]) {
                cost[i] = cost[i + e.size()] + 1;
                choice[i] = k;
            }
        }
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(cost[0]));
    for (std::size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            out.push_back(segment[i]);
            ++i;
        } else {
            out.push_back(static_cast<char>(kFirstDictionaryCode + choice[i]));
            i += dictionary.entries[static_cast<std::size_t>(choice[i])].size();
        }
    }
    return out;
}

std::size_t packedSize(const std::vector<std::string>& segments, const Dictionary& dictionary) {
    std::size_t total = 0;
    for (const std::string& s : segments) total += packSegment(s, dictionary).size();
    return total;
}

}  // namespace quire::make
