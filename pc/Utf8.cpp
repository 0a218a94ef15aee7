// UTF-8 encoding and decoding (see Utf8.h).
#include "pc/Utf8.h"

#include <cstdint>

namespace quire {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

Utf8Char decodeUtf8(std::string_view s) {
    if (s.empty()) return {0, 0, Utf8Status::Incomplete};
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(0);
    const Utf8Char invalid{0, 1, Utf8Status::Invalid};
    if (b0 < 0x80) return {b0, 1, Utf8Status::Valid};
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2; value = b0 & 0x1F; least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3; value = b0 & 0x0F; least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4; value = b0 & 0x07; least = 0x10000;
    } else {
        return invalid;
    }
    for (int k = 1; k < length; ++k) {
        if (static_cast<std::size_t>(k) >= s.size()) {
            // A prefix that could still become a character: say so only when
            // what has come so far cannot already be ruled out.
            return {0, k, Utf8Status::Incomplete};
        }
        const std::uint8_t b = byte(static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) return invalid;
        value = (value << 6) | (b & 0x3F);
        // Overlong, surrogate and out-of-range forms are known by the
        // second byte; rule them out there so a prefix is never Incomplete
        // when no continuation could make it valid.
        if (k == 1) {
            if (length == 3 && b0 == 0xE0 && b < 0xA0) return invalid;
            if (length == 3 && b0 == 0xED && b >= 0xA0) return invalid;
            if (length == 4 && b0 == 0xF0 && b < 0x90) return invalid;
            if (length == 4 && b0 == 0xF4 && b >= 0x90) return invalid;
        }
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
    return {value, length, Utf8Status::Valid};
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(s, i);
        if (c.status != Utf8Status::Valid) return false;
        i += static_cast<std::size_t>(c.length);
    }
    return true;
}

}  // namespace quire
