// HTML as a Markdown text holds it, reduced to text: its entities decoded
// and its tags read for what the book can show (a break, emphasis, an
// image's alt text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quire::make {

// The entities HTML text uses most, decoded (named ones and &#...;); others
// stay as written. UTF-8.
std::string decodeEntities(std::string_view s);

// One tag: its lower-case name, whether it closes, whether it is a comment,
// and its alt text and source (of an image).
struct HtmlTag {
    std::string name;
    bool closing = false;
    bool comment = false;
    std::string alt;
    std::string src;
};

// `t` runs from "<" to ">".
HtmlTag parseTag(std::string_view t);

// Tags that begin a new line of text (p, div, br, li, h1, ...).
bool isBlockTag(const std::string& name);

// The emphasis (Emphasis bits of Wrap.h) a tag stands for: b and strong
// bold, i and em italic, u, code and kbd underlined; 0 for others.
std::uint8_t emphasisOfTag(const std::string& name);

}  // namespace quire::make
