/* HTML reduction helpers for the Markdown reader. */
#include "tools/quire-make/Html.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "pc/Utf8.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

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
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string name(s.substr(i + 1, semi - i - 1));
        std::string value;
        if (name.size() > 1 && name[0] == '#') {
            char* end = nullptr;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            if (end && *end == '\0' && v > 0 && v <= 0x10FFFF) appendUtf8(value, static_cast<char32_t>(v));
        } else {
            for (const auto& [n, v] : named) {
                if (name == n) value = v;
            }
        }
        if (value.empty()) {
            out.push_back('&');
            continue;
        }
        out += value;
        i = semi;
    }
    return out;
}

HtmlTag parseTag(std::string_view t) {
    HtmlTag tag;
    if (t.substr(0, 4) == "<!--") {
        tag.comment = true;
        return tag;
    }
    std::size_t i = 1;
    if (i < t.size() && t[i] == '/') {
        tag.closing = true;
        ++i;
    }
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-')) {
        tag.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(t[i]))));
        ++i;
    }
    const std::string lowerTag = lower(std::string(t));
    const std::size_t alt = lowerTag.find("alt=");
    if (alt != std::string::npos && alt + 4 < t.size()) {
        const char q = t[alt + 4];
        if (q == '"' || q == '\'') {
            const std::size_t close = t.find(q, alt + 5);
            if (close != std::string_view::npos) tag.alt = std::string(t.substr(alt + 5, close - alt - 5));
        }
    }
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
