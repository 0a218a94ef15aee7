/* HTML reduction helpers for the Markdown reader. */
#include "tools/quire-make/Html.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "pc/Utf8.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

// Reduces pieces of HTML to what a text can use: entities become UTF-8 characters, and a tag
// becomes its name, flags, alt text and source. parseTag gives names in lower case, and isBlockTag
// and emphasisOfTag compare exactly, so they expect names in that form. The functions share no
// changing state.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string decodeEntities(std::string_view s) {
    static const std::pair<const char*, const char*> named[] = {
        {"amp", "&"},          {"lt", "<"},           {"gt", ">"},           {"quot", "\""},
        {"apos", "'"},         {"nbsp", "\xC2\xA0"},  {"copy", "\xC2\xA9"},  {"reg", "\xC2\xAE"},
        {"trade", "\xE2\x84\xA2"}, {"mdash", "\xE2\x80\x94"}, {"ndash", "\xE2\x80\x93"},
        {"hellip", "\xE2\x80\xA6"}, {"laquo", "\xC2\xAB"}, {"raquo", "\xC2\xBB"}, {"middot", "\xC2\xB7"},
        {"bull", "\xE2\x80\xA2"}, {"times", "\xC3\x97"}, {"rarr", "\xE2\x86\x92"}, {"larr", "\xE2\x86\x90"},
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        const std::size_t semi = s.find(';', i);
        // A semicolon more than ten bytes on is taken as ordinary punctuation, and the ampersand
        // stands for itself.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string name(s.substr(i + 1, semi - i - 1));
        std::string value;
        // "&#65;" and "&#x41;" both reach 65 and give "A".
        if (name.size() > 1 && name[0] == '#') {
            char* end = nullptr;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            // The whole name must be digits, so "&#12z;" is refused, as are zero and values past
            // the Unicode range.
            if (end && *end == '\0' && v > 0 && v <= 0x10FFFF) appendUtf8(value, static_cast<char32_t>(v));
        } else {
            for (const auto& [n, v] : named) {
                if (name == n) value = v;
            }
        }
        if (value.empty()) {
            // Only the ampersand is written; the rest of the unknown entity is copied by the next
            // turns.
            out.push_back('&');
            continue;
        }
        out += value;
        // Decoded text is not read again, so "&amp;lt;" gives "&lt;" and not "<".
        i = semi;
    }
    return out;
}

namespace {

// The quoted value of an attribute ("alt=" and the like) of a tag.
std::string attribute(std::string_view t, const std::string& lowerTag, const char* name) {
    // Searched in the lower-case copy but cut from the original, so ALT= is found and its value
    // keeps its capitals.
    std::size_t at = lowerTag.find(name);
    // A whole attribute name, not the end of another ("data-src=").
    while (at != std::string::npos && at > 0 && lowerTag[at - 1] != ' ' && lowerTag[at - 1] != '\t' &&
           lowerTag[at - 1] != '\n') {
        at = lowerTag.find(name, at + 1);
    }
    const std::size_t value = at == std::string::npos ? at : at + std::string_view(name).size();
    if (value == std::string::npos || value >= t.size()) return {};
    const char q = t[value];
    // A value without quotes counts as empty.
    if (q != '"' && q != '\'') return {};
    const std::size_t close = t.find(q, value + 1);
    return close == std::string_view::npos ? std::string() : std::string(t.substr(value + 1, close - value - 1));
}

}  // namespace

HtmlTag parseTag(std::string_view t) {
    HtmlTag tag;
    if (t.substr(0, 4) == "<!--") {
        // A comment returns at once, with an empty name and no attributes.
        tag.comment = true;
        return tag;
    }
    // Starts past the "<", which is taken as given.
    std::size_t i = 1;
    if (i < t.size() && t[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // The name ends at the first other character, so "<br/>" gives "br".
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-')) {
        tag.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(t[i]))));
        ++i;
    }
    // Lower-casing keeps the length, so a position in one string fits the other.
    const std::string lowerTag = lower(std::string(t));
    tag.alt = attribute(t, lowerTag, "alt=");
    tag.src = attribute(t, lowerTag, "src=");
    return tag;
}

bool isBlockTag(const std::string& name) {
    static const char* names[] = {"p",  "div", "br", "hr", "li", "ul", "ol", "tr", "table", "h1", "h2",
                                  "h3", "h4",  "h5", "h6", "blockquote", "pre", "details", "summary", "dd", "dt"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::uint8_t emphasisOfTag(const std::string& name) {
    if (name == "b" || name == "strong") return kBold;
    if (name == "i" || name == "em" || name == "cite") return kItalic;
    if (name == "u" || name == "ins" || name == "code" || name == "kbd" || name == "tt" || name == "samp") {
        return kUnderline;
    }
    return 0;
}

}  // namespace quire::make
