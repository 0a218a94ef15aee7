// Text files quire reads: UTF-8 back to code page 437, through the one
// decoder and the typed-character rule of the code page.
#include "platform/TextCoding.h"

#include <algorithm>
#include <cstdint>

#include "pc/CodePage437.h"
#include "pc/Utf8.h"

namespace quire {

bool isUtf8BeyondAscii(std::string_view bytes) {
    const bool beyond =
        std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<std::uint8_t>(b) >= 0x80; });
    return beyond && isValidUtf8(bytes);
}

std::string textFileToCp437(std::string_view bytes) {
    if (!isUtf8BeyondAscii(bytes)) return std::string(bytes);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char c = decodeUtf8(bytes, i);
        const auto code = typedCharToCp437(c.value);
        out.push_back(code ? static_cast<char>(*code) : '?');
        i += static_cast<std::size_t>(c.length);
    }
    return out;
}

}  // namespace quire
