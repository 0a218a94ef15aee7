// The bytes of a source before they are read as text: a gzip-compressed
// source is inflated (with the same size bound as a plain one), and a source
// that is not text at all is refused before it can become a garbage book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quire::make {

// True when the bytes start with the gzip magic number (1Fh 8Bh).
bool isGzip(const std::vector<std::uint8_t>& bytes);

// Inflates a gzip stream (one member or several, as `cat a.gz b.gz` makes)
// into `out`. Refuses, with `error` set, a damaged or truncated stream and
// one whose inflated size passes `limit` bytes, as soon as it passes it.
bool inflateGzip(const std::vector<std::uint8_t>& in, std::size_t limit, std::vector<std::uint8_t>& out,
                 std::string& error);

// Empty when the bytes look like text; otherwise why not. The rule: a NUL
// byte anywhere, or more than 5% of the first 64 KB in control bytes other
// than tab, CR, LF and form feed.
std::string notTextReason(const std::vector<std::uint8_t>& bytes);

}  // namespace quire::make
