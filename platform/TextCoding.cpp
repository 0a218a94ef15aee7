// UTF-8 encoding and decoding for the text files quire reads and writes,
// over the code page 437 glyph table of the terminal maps.
#include "platform/TextCoding.h"

#include <cstdint>

#include "platform/TerminalMaps.h"

namespace quire {

namespace {

// Decodes one character at `i`; false (and `i` unchanged) when the bytes
// there are no well-formed UTF-8.
bool decodeUtf8(std::string_view s, std::size_t& i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        out = b0;
        ++i;
        return true;
    }
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out = c;
    i += length;
    return true;
}

}  // namespace

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char ch : cp437) {
        const std::uint8_t b = static_cast<std::uint8_t>(ch);
        if (b < 0x7F && (b >= 0x20 || b == '\t' || b == '\r' || b == '\n')) {
            out.push_back(ch);
        } else {
            appendUtf8(out, cp437ToUnicode(b));
        }
    }
    return out;
}

bool isUtf8BeyondAscii(std::string_view bytes) {
    bool beyond = false;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < bytes.size()) {
        if (!decodeUtf8(bytes, i, c)) return false;
        if (c >= 0x80) beyond = true;
    }
    return beyond;
}

std::string textFileToCp437(std::string_view bytes) {
    if (!isUtf8BeyondAscii(bytes)) return std::string(bytes);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    char32_t c = 0;
    while (i < bytes.size() && decodeUtf8(bytes, i, c)) {
        const auto code = unicodeToCp437(c);
        out.push_back(code ? static_cast<char>(*code) : '?');
    }
    return out;
}

}  // namespace quire
