// Inflating gzip sources through zlib, and telling text from other bytes
// (see SourceBytes.h).
#include "tools/quire-make/SourceBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quire::make {

// Decides what a source's bytes are before they are read as text: whether they are gzip data, what
// they inflate to, and why they cannot be text. The three functions share no state and none calls
// another, so the caller sets the order. Inflating has to come before the text check, because that
// check judges the bytes exactly as given, compressed or not.
bool isGzip(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

// The size is tested before each piece is appended, so `out` never grows past `limit`; a stream of
// exactly `limit` bytes passes.
bool inflateGzip(const std::vector<std::uint8_t>& in, std::size_t limit, std::vector<std::uint8_t>& out,
                 std::string& error) {
    out.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // 16 + MAX_WBITS: a gzip header and trailer, not a bare zlib stream.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot start the gzip decompression";
        return false;
    }
    std::size_t used = 0;
    std::uint8_t chunk[65536];
    bool ok = true;
    while (ok) {
        const std::size_t left = in.size() - used;
        zs.next_in = const_cast<Bytef*>(in.data() + used);
        // avail_in is narrower than size_t on 64-bit builds, so input goes in by at most 1 GiB a
        // turn and `used` keeps the true offset.
        zs.avail_in = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        const uInt before = zs.avail_in;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        used += before - zs.avail_in;
        const std::size_t produced = sizeof chunk - zs.avail_out;
        if (out.size() + produced > limit) {
            error = "the decompressed text is larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_STREAM_END) {
            // Another member may follow (concatenated gzip files); trailing
            // zero bytes, which some tools pad with, end the stream.
            while (used < in.size() && in[used] == 0) ++used;
            if (used >= in.size()) break;
            // The reset keeps the gzip setting and starts the next member at `used`. If it fails,
            // the continue still ends the loop, since `ok` is tested first.
            if (inflateReset(&zs) != Z_OK) {
                error = "the gzip data is damaged";
                ok = false;
            }
            continue;
        }
        // Z_BUF_ERROR means no progress was possible. It is fatal here only when the input is used
        // up and nothing came out.
        if (rc == Z_BUF_ERROR && produced == 0 && used >= in.size()) {
            error = "the gzip data ends too soon";
            ok = false;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error = "the gzip data is damaged";
            ok = false;
        }
    }
    inflateEnd(&zs);
    if (!ok) out.clear();
    return ok;
}

std::string notTextReason(const std::vector<std::uint8_t>& bytes) {
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) {
        return "it holds NUL bytes, so it is not text";
    }
    const std::size_t head = std::min<std::size_t>(bytes.size(), 64 * 1024);
    std::size_t controls = 0;
    for (std::size_t i = 0; i < head; ++i) {
        const std::uint8_t b = bytes[i];
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f') || b == 0x7F) ++controls;
    }
    // Exactly 5% still passes: in a full 65,536-byte head, 3,276 control bytes are accepted and
    // 3,277 refused.
    if (head > 0 && controls * 20 > head) {
        return "more than 5% of its first 64 KB are control bytes, so it is not text";
    }
    return {};
}

}  // namespace quire::make
