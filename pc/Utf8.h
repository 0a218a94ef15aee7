// UTF-8, the one encoder and the one decoder that every layer uses: the
// terminal's key decoder and text files in platform/, quire-make's readers
// of Markdown and plain text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quire {

// Appends the UTF-8 form of one Unicode character (up to U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

// What the bytes at the start of a string hold.
enum class Utf8Status {
    Valid,       // one well-formed character, `value` and `length` set
    Invalid,     // no character starts here; `length` is the bytes to skip (1)
    Incomplete,  // a well-formed start that the string ends before finishing
};

struct Utf8Char {
    char32_t value = 0;
    int length = 0;
    Utf8Status status = Utf8Status::Invalid;
};

// Decodes the character at the start of `s`. Overlong forms, surrogates and
// values above U+10FFFF are Invalid, with a length of 1; an empty string is
// Incomplete with a length of 0.
Utf8Char decodeUtf8(std::string_view s);

// The same at offset `i` of `s`.
inline Utf8Char decodeUtf8(std::string_view s, std::size_t i) {
    return decodeUtf8(s.substr(i < s.size() ? i : s.size()));
}

// The bytes a reader that goes on past bad bytes steps over: the length of
// a character, one byte where none is (an Incomplete prefix included).
inline std::size_t utf8Step(const Utf8Char& c) {
    return c.status == Utf8Status::Valid ? static_cast<std::size_t>(c.length) : 1;
}

// True when all of `s` is well-formed UTF-8 (an empty string is).
bool isValidUtf8(std::string_view s);

}  // namespace quire
