/* Character conversion for the readers. The code page's glyph rule
 * (pc/CodePage437.h) is tried first (it knows the PC glyphs of 01h..1Fh, which glibc's code page
 * maps to control characters); iconv is asked only for characters outside
 * it, one character at a time, and its answers are kept. */
#include "tools/quire-make/Charset.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "book/BookImage.h"
#include "pc/CodePage437.h"
#include "pc/Utf8.h"

namespace quire::make {

namespace {

iconv_t handle(void* p) { return static_cast<iconv_t>(p); }

// "U+00E9" for messages.
std::string codePointName(char32_t ch) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
    return buf;
}

std::string shown(char32_t ch, bool invisible) {
    if (invisible) return codePointName(ch);
    std::string s;
    appendUtf8(s, ch);
    return s;
}

}  // namespace

Charset::Charset(std::uint8_t hiddenChar, std::string_view replacement) : hidden_(hiddenChar) {
    // glibc transliterates by the tables of the character-type locale; a
    // UTF-8 locale of its own makes the result the same whatever the
    // user's locale (the plain C locale knows few transliterations).
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
    iconv_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    // The replacement itself goes through the table and the transliteration;
    // what it cannot hold becomes '?'.
    for (std::size_t i = 0; i < replacement.size();) {
        const Utf8Char c = decodeUtf8(replacement, i);
        i += utf8Step(c);
        if (c.status != Utf8Status::Valid) continue;
        const std::optional<std::uint8_t> code = glyphToCp437(c.value);
        if (code && allowedInText(*code) && *code != 0x09 && *code != 0x0C) {
            replacement_.push_back(static_cast<char>(*code));
        } else if (const std::optional<std::string> t = transliterate(c.value)) {
            replacement_ += *t;
        } else {
            replacement_.push_back('?');
        }
    }
}

Charset::~Charset() {
    if (iconv_) iconv_close(handle(iconv_));
    if (locale_) freelocale(static_cast<locale_t>(locale_));
}

bool Charset::allowedInText(std::uint8_t code) const {
    return !isToggleByte(code) && code != kCR && code != hidden_ && code != 0x00;
}

std::optional<std::uint8_t> Charset::cellCode(char32_t ch) {
    if (ch == U' ') return 0x20;
    return glyphToCp437(ch);
}

std::optional<std::string> Charset::transliterate(char32_t ch) {
    const auto cached = cache_.find(ch);
    if (cached != cache_.end()) return cached->second;
    std::optional<std::string> result;
    if (iconv_) {
        std::string in;
        appendUtf8(in, ch);
        char out[64];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        const locale_t previous = locale_ ? uselocale(static_cast<locale_t>(locale_)) : nullptr;
        iconv(handle(iconv_), nullptr, nullptr, nullptr, nullptr);
        const std::size_t n = iconv(handle(iconv_), &inPtr, &inLeft, &outPtr, &outLeft);
        if (previous) uselocale(previous);
        if (n != static_cast<std::size_t>(-1) && inLeft == 0) {
            std::string t(out, static_cast<std::size_t>(outPtr - out));
            // glibc writes '?' for what it cannot transliterate; the result
            // must be text the book can hold.
            bool ok = t.find('?') == std::string::npos;
            for (char b : t) ok = ok && static_cast<std::uint8_t>(b) >= 0x20 && b != 0x7F &&
                                  allowedInText(static_cast<std::uint8_t>(b));
            if (ok) result = t;
        }
    }
    cache_.emplace(ch, result);
    return result;
}

std::string Charset::text(std::string_view utf8, SourcePos pos, bool counted) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {  // the common case
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(utf8, i);
        i += utf8Step(c);
        const char32_t ch = c.status == Utf8Status::Valid ? c.value : U'\uFFFD';
        if (ch == U'\t' || ch == U'\f') {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
            if (counted && controlCount_++ == 0) firstControl_ = pos;
            continue;
        }
        const std::optional<std::uint8_t> code = glyphToCp437(ch);
        if (code && allowedInText(*code)) {
            out.push_back(static_cast<char>(*code));
            continue;
        }
        if (const std::optional<std::string> t = transliterate(ch)) {
            out += *t;
            if (!counted) continue;
            Seen& s = transliteratedChars_[ch];
            if (s.count++ == 0) s.first = pos;
            if (transliteratedCount_++ == 0) firstTransliterated_ = pos;
            continue;
        }
        out += replacement_;
        if (!counted) continue;
        Seen& s = replacedChars_[ch];
        if (s.count++ == 0) s.first = pos;
        if (replacedCount_++ == 0) firstReplaced_ = pos;
    }
    return out;
}

void Charset::report(Diagnostics& diagnostics) const {
    auto list = [&](const std::map<char32_t, Seen>& chars, bool withTransliteration) {
        // The most frequent first, at most a dozen.
        std::vector<std::pair<char32_t, std::size_t>> order;
        for (const auto& [ch, seen] : chars) order.push_back({ch, seen.count});
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string out;
        const std::size_t shownCount = std::min<std::size_t>(order.size(), 12);
        for (std::size_t k = 0; k < shownCount; ++k) {
            const char32_t ch = order[k].first;
            std::string to;
            if (withTransliteration) {
                const auto t = cache_.find(ch);
                if (t != cache_.end() && t->second) to = glyphsToUtf8(*t->second);
            }
            if (k > 0) out += ", ";
            out += shown(ch, withTransliteration && to.empty());
            if (withTransliteration) out += " as \"" + to + "\"";
            if (!withTransliteration) out += " (" + codePointName(ch) + ")";
            out.append(" ").append(std::to_string(order[k].second)).append(order[k].second == 1 ? " time" : " times");
        }
        if (order.size() > shownCount) out += ", and " + std::to_string(order.size() - shownCount) + " more";
        return out;
    };
    if (transliteratedCount_ > 0) {
        diagnostics.warning(firstTransliterated_,
                            std::to_string(transliteratedCount_) + " character" +
                                (transliteratedCount_ == 1 ? "" : "s") +
                                " outside code page 437 transliterated (the first here): " +
                                list(transliteratedChars_, true));
    }
    if (replacedCount_ > 0) {
        diagnostics.warning(firstReplaced_, std::to_string(replacedCount_) + " character" +
                                                (replacedCount_ == 1 ? " has" : "s have") +
                                                " no transliteration to code page 437 and became \"" +
                                                glyphsToUtf8(replacement_) + "\" (the first here; set another "
                                                "with --replace): " + list(replacedChars_, false));
    }
    if (controlCount_ > 0) {
        diagnostics.warning(firstControl_, std::to_string(controlCount_) + " control character" +
                                               (controlCount_ == 1 ? "" : "s") + " left out (the first here)");
    }
}

}  // namespace quire::make
