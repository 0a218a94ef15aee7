/* Character conversion for the readers. The code page's glyph rule
 * (pc/CodePage437.h) is tried first (it knows the PC glyphs of 01h..1Fh,
 * which glibc's code page maps to control characters), then the
 * look-alikes; text in the code page meets nothing else. A character
 * outside both (and not an emoji, an invisible one or a lone accent, which
 * are left out) starts a run: it and the
 * characters after it that need the same (with the code page's Greek
 * letters beside them, so that a Greek word is transliterated whole, and
 * short stretches of ASCII between, which the transliteration leaves as
 * they are) go to ICU's transliterator in one call. ICU's transliterator is
 * made when the first run comes; iconv is asked only for characters the
 * transliteration leaves outside the code page, one at a time, and its
 * answers are kept. */
#include "tools/quire-make/Charset.h"

#include <iconv.h>
#include <locale.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "book/BookImage.h"
#include "pc/CodePage437.h"
#include "pc/Utf8.h"
#include "tools/quire-make/LookAlike.h"

namespace quire::make {

namespace {

// Converts UTF-8 text to code page 437 bytes and tallies what had to be changed. The text goes
// through a ladder from cheap to costly: bytes that can be copied, glyphs of the page,
// look-alikes, characters to leave out, accents, and at last a run for ICU, whose answer is fitted
// to the page piece by piece. The answer for a character alone is cached; the tallies use it to
// sort characters into classes and the report to show them. Caches and tallies live in the object
// across calls, so the report covers the text converted before it.
iconv_t handle(void* p) { return static_cast<iconv_t>(p); }

// The transliterator is held as a void pointer, and delete needs the real type to run its
// destructor.
void deleteTransliterator(void* p) { delete static_cast<icu::Transliterator*>(p); }

// "U+00E9" for messages.
std::string codePointName(char32_t ch) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
    return buf;
}

// An invisible character would print as nothing in a message, so its code point stands in for it.
std::string shown(char32_t ch, bool invisible) {
    if (invisible) return codePointName(ch);
    std::string s;
    appendUtf8(s, ch);
    return s;
}

// The basic Greek block; the accented letters from U+1F00 on lie outside it and do not count here.
bool isGreek(char32_t ch) { return ch >= 0x370 && ch < 0x400; }

// The most ASCII a run carries between two of its characters.
constexpr std::size_t kRunGap = 16;

}  // namespace

Charset::Charset(std::uint8_t hiddenChar, std::string_view replacement)
    : hidden_(hiddenChar), transliterator_(nullptr, deleteTransliterator) {
    // glibc transliterates by the tables of the character-type locale; a
    // UTF-8 locale of its own makes the result the same whatever the
    // user's locale (the plain C locale knows few transliterations).
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // The descriptor and the locale must exist before the replacement is converted below, since
    // that may already ask iconv.
    iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
    // iconv_open reports failure as -1 and not as null. Turned into null, it lets the later code
    // test the member simply, and conversion goes on without iconv.
    iconv_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    // The replacement itself goes through the table and the transliteration;
    // what it cannot hold becomes '?'.
    for (std::size_t i = 0; i < replacement.size();) {
        const Utf8Char c = decodeUtf8(replacement, i);
        i += utf8Step(c);
        // Malformed bytes in the replacement are skipped and get no '?'.
        if (c.status != Utf8Status::Valid) continue;
        const std::optional<std::uint8_t> code = glyphToCp437(c.value);
        // A glyph of the page goes in as its byte, é as 82h, unless text may not hold that byte;
        // then it takes the same way as a character outside the page.
        if (code && glyphAllowed(*code)) {
            replacement_.push_back(static_cast<char>(*code));
        } else if (const std::optional<std::string>& t = single(c.value)) {
            replacement_ += *t;
        } else if (!vanishes(c.value)) {
            replacement_.push_back('?');
        }
    }
}

Charset::~Charset() {
    if (iconv_) iconv_close(handle(iconv_));
    if (locale_) freelocale(static_cast<locale_t>(locale_));
}

// These bytes mean something else in a line: the emphasis toggles, the line's end, the hidden
// character and zero. The hidden one depends on the settings: with 1Fh there, the glyph ▼ cannot
// be written by its code.
bool Charset::allowedInText(std::uint8_t code) const {
    return !isToggleByte(code) && code != kCR && code != hidden_ && code != 0x00;
}

// 09h, 0Ah and 0Ch have glyphs in the page (○, ◙ and ♀), but as text bytes they are tab, line feed
// and form feed. Such a glyph must find another form; real tabs and form feeds are passed through
// by append() before this test.
bool Charset::glyphAllowed(std::uint8_t code) const {
    return allowedInText(code) && code != 0x09 && code != 0x0A && code != 0x0C;
}

// Codes that text must avoid are let through here, as a run keeps its character in a field of its
// own. Nothing is transliterated, since a run has room for one byte.
std::optional<std::uint8_t> Charset::cellCode(char32_t ch) {
    if (ch == U' ') return 0x20;
    if (const std::optional<std::uint8_t> code = glyphToCp437(ch)) return code;
    // A look-alike of one glyph stands too (━ for ═, ✔ for √).
    const std::optional<LookAlikeGlyph> l = lookAlike(ch);
    // A look-alike of several glyphs cannot fill a single cell and gives none.
    if (l && l->glyph.size() == 1) return static_cast<std::uint8_t>(l->glyph[0]);
    return std::nullopt;
}

std::optional<std::string> Charset::lookAlikeText(char32_t ch) const {
    const std::optional<LookAlikeGlyph> l = lookAlike(ch);
    if (!l) return std::nullopt;
    // One forbidden byte rules out the whole glyph form, and the plain form is used if there is
    // one. With neither, the caller goes on to its next step.
    if (std::all_of(l->glyph.begin(), l->glyph.end(),
                    [&](char b) { return glyphAllowed(static_cast<std::uint8_t>(b)); })) {
        return std::string(l->glyph);
    }
    if (l->plain) return std::string(*l->plain);
    return std::nullopt;
}

std::optional<std::string> Charset::iconvText(char32_t ch) {
    const auto cached = iconvCache_.find(ch);
    // Failures are kept as well, as an empty optional, so a character iconv cannot do is asked for
    // once.
    if (cached != iconvCache_.end()) return cached->second;
    std::optional<std::string> result;
    if (iconv_) {
        std::string in;
        appendUtf8(in, ch);
        char out[64];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        // uselocale changes the locale of this thread alone and returns the one before, which is
        // put back right after the conversion.
        const locale_t previous = locale_ ? uselocale(static_cast<locale_t>(locale_)) : nullptr;
        // Null arguments put the descriptor back to its initial state, so a conversion that failed
        // earlier does not affect this one.
        iconv(handle(iconv_), nullptr, nullptr, nullptr, nullptr);
        const std::size_t n = iconv(handle(iconv_), &inPtr, &inLeft, &outPtr, &outLeft);
        if (previous) uselocale(previous);
        // The return value counts inexact conversions, so a value above zero is a success; -1 is
        // the error.
        if (n != static_cast<std::size_t>(-1) && inLeft == 0) {
            std::string t(out, static_cast<std::size_t>(outPtr - out));
            // glibc writes '?' for what it cannot transliterate; the result
            // must be text the book can hold.
            bool ok = !t.empty() && t.find('?') == std::string::npos;
            // Low bytes are refused even where the page has glyphs for them, because from iconv
            // they are control characters.
            for (char b : t) ok = ok && static_cast<std::uint8_t>(b) >= 0x20 && b != 0x7F &&
                                  glyphAllowed(static_cast<std::uint8_t>(b));
            if (ok) result = t;
        }
    }
    iconvCache_.emplace(ch, result);
    return result;
}

// Any-Latin brings other scripts to Latin letters and Latin-ASCII then reduces those, so "Москва"
// becomes "Moskva". The result may still hold characters outside the page, which appendResult()
// deals with. None means ICU is not available, and the callers go on with the original text.
std::optional<std::string> Charset::icuText(std::string_view utf8) {
    if (!transliteratorTried_) {
        // Set before the attempt, so that a failure is not tried again for the next run.
        transliteratorTried_ = true;
        UErrorCode status = U_ZERO_ERROR;
        icu::Transliterator* t =
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status);
        if (U_SUCCESS(status) && t) {
            transliterator_.reset(t);
        } else {
            delete t;
        }
    }
    if (!transliterator_) return std::nullopt;
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    static_cast<icu::Transliterator*>(transliterator_.get())->transliterate(s);
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Fits transliterated text to the page without going back to ICU, so it cannot loop. With a
// replacement the output is complete, and false tells that the replacement was used. Without one
// it stops at the first character that has no form, leaving the output partly filled; single()
// uses this as a test.
bool Charset::appendResult(std::string_view utf8, std::string& out, const std::string* replacement) {
    bool all = true;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(utf8, i);
        i += utf8Step(c);
        const char32_t ch = c.status == Utf8Status::Valid ? c.value : U'\uFFFD';
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) continue;
        const std::optional<std::uint8_t> code = glyphToCp437(ch);
        if (code && glyphAllowed(*code)) {
            out.push_back(static_cast<char>(*code));
        } else if (std::optional<std::string> l = lookAlikeText(ch)) {
            // The order follows append(): a look-alike goes before the characters left out, and
            // iconv comes after both.
            out += *l;
        } else if (vanishes(ch)) {
            continue;
        } else if (std::optional<std::string> t = iconvText(ch)) {
            // iconv is asked before pictographs and marks are dropped, so one that it can write as
            // text is kept.
            out += *t;
        } else if (isPictograph(ch) || isMark(ch)) {
            continue;
        } else if (replacement) {
            out += *replacement;
            all = false;
        } else {
            return false;
        }
    }
    return all;
}

// Tells what a character becomes by itself, or none when it is left out or needs the replacement.
// Callers have already ruled out a glyph the page can give.
const std::optional<std::string>& Charset::single(char32_t ch) {
    const auto cached = cache_.find(ch);
    if (cached != cache_.end()) return cached->second;
    std::optional<std::string> result = lookAlikeText(ch);
    if (!result && !vanishes(ch)) {
        std::string in;
        appendUtf8(in, ch);
        const std::optional<std::string> t = icuText(in);
        std::string out;
        // A result that came out empty, as for a dropped emoji, counts as none, so that count()
        // puts it among those left out and not among the transliterated.
        if (appendResult(t ? *t : in, out, nullptr) && !out.empty()) result = out;
    }
    return cache_.emplace(ch, result).first->second;
}

// The class comes from the character alone, though its text may come from a whole run. With a
// result from single() it is transliterated; without one it is left out if it is invisible, an
// emoji or an accent, and replaced otherwise.
void Charset::count(char32_t ch, SourcePos pos) {
    const std::optional<std::string>& t = single(ch);
    std::map<char32_t, Seen>* chars = &replacedChars_;
    std::size_t* total = &replacedCount_;
    SourcePos* first = &firstReplaced_;
    if (t) {
        chars = &transliteratedChars_, total = &transliteratedCount_, first = &firstTransliterated_;
    } else if (vanishes(ch) || isPictograph(ch) || isMark(ch)) {
        chars = &leftOutChars_, total = &leftOutCount_, first = &firstLeftOut_;
    }
    Seen& s = (*chars)[ch];
    // Two first places are kept, one for this character and one for its class; the class's place
    // is where the warning points.
    if (s.count++ == 0) s.first = pos;
    if ((*total)++ == 0) *first = pos;
}

std::string Charset::text(std::string_view utf8, SourcePos pos, bool counted) {
    std::string out;
    out.reserve(utf8.size());
    append(utf8, pos, counted, false, out);
    return out;
}

// Appends to what is already there and may take bytes back from its end, for accents and Greek
// words. The composed flag marks the inner call for a letter joined with its accents, and keeps
// that from going deeper than one level.
void Charset::append(std::string_view utf8, SourcePos pos, bool counted, bool composed, std::string& out) {
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {  // the common case
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(utf8, i);
        const std::size_t start = i;
        i += utf8Step(c);
        // Malformed bytes go on as U+FFFD and take the same steps as a real character.
        const char32_t ch = c.status == Utf8Status::Valid ? c.value : U'\uFFFD';
        // Must come before the control test, which would drop both.
        if (ch == U'\t' || ch == U'\f') {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        // The controls below 20h, 7Fh and those of 80h..9Fh are dropped, a line break in the text
        // among them. They have a counter of their own, as there is no glyph to list.
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
            if (counted && controlCount_++ == 0) firstControl_ = pos;
            continue;
        }
        const std::optional<std::uint8_t> code = glyphToCp437(ch);
        if (code && glyphAllowed(*code)) {
            out.push_back(static_cast<char>(*code));
            continue;
        }
        if (const std::optional<std::string> l = lookAlikeText(ch)) {
            out += *l;
            if (counted) count(ch, pos);
            continue;
        }
        if (vanishes(ch)) {
            if (counted) count(ch, pos);
            continue;
        }
        if (isMark(ch)) {
            // An accent written apart from its letter: the two composed (é
            // is in the code page, ą is transliterated), or, with no letter
            // before it, left out.
            std::size_t end = i;
            // Accents that follow one another are gathered, so that the letter is composed with
            // all of them at once.
            for (Utf8Char m = decodeUtf8(utf8, end); end < utf8.size() && m.status == Utf8Status::Valid && isMark(m.value);
                 m = decodeUtf8(utf8, end)) {
                end += utf8Step(m);
            }
            // In the inner call an accent still apart means that no composed form took it; it is
            // dropped here, where another try would repeat without end.
            if (composed || out.empty()) {
                if (counted) count(ch, pos);
                i = end;
                continue;
            }
            // The letter has already been written as a page byte, so it is taken back and turned
            // into Unicode again: e with U+0301 becomes é and is written as 82h.
            const auto base = static_cast<std::uint8_t>(out.back());
            out.pop_back();
            std::string cluster;
            appendUtf8(cluster, base < 0x80 ? char32_t{base} : cp437Glyph(base));
            cluster += utf8.substr(start, end - start);
            UErrorCode status = U_ZERO_ERROR;
            // NFC joins letter and accents where Unicode has one character for them. If ICU fails,
            // the cluster stays as it is, and the inner call writes the letter and drops the
            // accents.
            const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString u = nfc->normalize(
                    icu::UnicodeString::fromUTF8(icu::StringPiece(cluster.data(), static_cast<std::int32_t>(cluster.size()))),
                    status);
                if (U_SUCCESS(status)) {
                    cluster.clear();
                    u.toUTF8String(cluster);
                }
            }
            append(cluster, pos, counted, true, out);
            i = end;
            continue;
        }
        // A run: the code page's Greek letters just before it, and what
        // follows that needs the transliteration too.
        std::string run;
        // In "πή" the π was written as E3h before ή turned out to need ICU; it is taken back so
        // that the word goes over whole. Letters come off the end, so each is put at the front of
        // the run.
        while (!out.empty() && isGreek(cp437Glyph(static_cast<std::uint8_t>(out.back()))) &&
               static_cast<std::uint8_t>(out.back()) >= 0x80) {
            std::string letter;
            appendUtf8(letter, cp437Glyph(static_cast<std::uint8_t>(out.back())));
            run.insert(0, letter);
            out.pop_back();
        }
        std::size_t end = i;
        bool adjacent = true;
        // The scan runs ahead with k, while end stays behind the last character that needs the
        // run. ASCII is carried only if such a character follows: in "Привет, мир!" the comma and
        // blank go along and the final mark is left to the outer loop.
        for (std::size_t k = i; k < utf8.size();) {
            const auto kb = static_cast<unsigned char>(utf8[k]);
            if (kb >= 0x20 && kb < 0x7F) {
                // Sixteen ASCII bytes may stand between two characters of a run; a seventeenth
                // ends it.
                if (k - end >= kRunGap) break;
                ++k;
                adjacent = false;
                continue;
            }
            const Utf8Char d = decodeUtf8(utf8, k);
            // Malformed bytes and controls end the run, and the outer loop handles them by its own
            // rules.
            if (d.status != Utf8Status::Valid || d.value < 0xA0) break;
            const std::optional<std::uint8_t> dcode = glyphToCp437(d.value);
            if (dcode && glyphAllowed(*dcode)) {
                // A Greek letter of the page joins only directly after a character of the run. In
                // "ή α" the α follows a blank, so it ends the run and keeps its own glyph.
                if (!(adjacent && isGreek(d.value))) break;
            } else if (lookAlike(d.value) || vanishes(d.value)) {
                break;
            }
            k += utf8Step(d);
            end = k;
            adjacent = true;
        }
        const std::string_view source = utf8.substr(start, end - start);
        run += source;
        if (counted) {
            for (std::size_t k = 0; k < source.size();) {
                const Utf8Char d = decodeUtf8(source, k);
                k += utf8Step(d);
                if (d.status != Utf8Status::Valid || d.value < 0x80) continue;
                const std::optional<std::uint8_t> dcode = glyphToCp437(d.value);
                // ASCII and the page's Greek letters travel in the run without needing it, so they
                // are not counted.
                if (!dcode || !glyphAllowed(*dcode)) count(d.value, pos);
            }
        }
        const std::optional<std::string> t = icuText(run);
        // Without ICU the run goes in as it was, and iconv or the replacement serves its
        // characters one by one. The return value is not needed: with a replacement given, the
        // output is complete.
        appendResult(t ? *t : run, out, &replacement_);
        i = end;
    }
}

void Charset::report(Diagnostics& diagnostics) const {
    enum class Listing { Transliterated, Replaced, LeftOut };
    auto list = [&](const std::map<char32_t, Seen>& chars, Listing how) {
        // The most frequent first, at most a dozen.
        std::vector<std::pair<char32_t, std::size_t>> order;
        for (const auto& [ch, seen] : chars) order.push_back({ch, seen.count});
        // The map gives the characters by code point, and the stable sort keeps that order among
        // equal counts, so the message is the same from run to run.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string out;
        const std::size_t shownCount = std::min<std::size_t>(order.size(), 12);
        for (std::size_t k = 0; k < shownCount; ++k) {
            const char32_t ch = order[k].first;
            std::string to;
            if (how == Listing::Transliterated) {
                // This method is const and cannot call single(), but count() has called it for the
                // characters listed here, so the cache holds the answer.
                const auto t = cache_.find(ch);
                // The cached text is page bytes; for the message it is turned back into UTF-8.
                if (t != cache_.end() && t->second) to = glyphsToUtf8(*t->second);
            }
            if (k > 0) out += ", ";
            if (how == Listing::Transliterated) {
                // A character that became empty text is named by its code point.
                out += shown(ch, to.empty()) + " as \"" + to + "\"";
            } else if (how == Listing::Replaced) {
                out += shown(ch, false) + " (" + codePointName(ch) + ")";
            } else {
                out += codePointName(ch);
            }
            out.append(" ").append(std::to_string(order[k].second)).append(order[k].second == 1 ? " time" : " times");
        }
        // With 15 different characters, 12 are listed and ", and 3 more" follows.
        if (order.size() > shownCount) out += ", and " + std::to_string(order.size() - shownCount) + " more";
        return out;
    };
    if (transliteratedCount_ > 0) {
        diagnostics.warning(firstTransliterated_,
                            std::to_string(transliteratedCount_) + " character" +
                                (transliteratedCount_ == 1 ? "" : "s") +
                                " outside code page 437 transliterated (the first here): " +
                                list(transliteratedChars_, Listing::Transliterated));
    }
    if (replacedCount_ > 0) {
        // The replacement is shown as it was converted in the constructor, which may differ from
        // what the user typed.
        diagnostics.warning(firstReplaced_, std::to_string(replacedCount_) + " character" +
                                                (replacedCount_ == 1 ? " has" : "s have") +
                                                " no transliteration to code page 437 and became \"" +
                                                glyphsToUtf8(replacement_) + "\" (the first here; set another "
                                                "with --replace): " + list(replacedChars_, Listing::Replaced));
    }
    if (leftOutCount_ > 0) {
        diagnostics.warning(firstLeftOut_, std::to_string(leftOutCount_) + " emoji, accent" + (leftOutCount_ == 1 ? "" : "s") +
                                               " without a letter and invisible character" +
                                               (leftOutCount_ == 1 ? "" : "s") + " left out (the first here): " +
                                               list(leftOutChars_, Listing::LeftOut));
    }
    // Only a number and a place are kept for controls, so this warning has no list.
    if (controlCount_ > 0) {
        diagnostics.warning(firstControl_, std::to_string(controlCount_) + " control character" +
                                               (controlCount_ == 1 ? "" : "s") + " left out (the first here)");
    }
}

}  // namespace quire::make
