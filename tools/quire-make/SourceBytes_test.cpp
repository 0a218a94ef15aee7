// gzip sources and the text-or-not rule.
#include "tools/quire-make/SourceBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace quire::make {
namespace {

// Exercises the gzip and text checks on data built in memory, so no fixture files are needed. One
// helper turns a string into bytes and another compresses it with zlib, and the tests then join,
// cut or alter the result before inflating it.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> gzip(const std::string& text) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The room must hold the whole stream, because the single Z_FINISH call below has to end it.
    std::vector<std::uint8_t> out(deflateBound(&zs, text.size()) + 64);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(SourceBytes, InflatesGzipOneOrSeveralMembers) {
    const std::string text = "# Title\n\nSome words, repeated. Some words, repeated.\n";
    std::vector<std::uint8_t> in = gzip(text);
    ASSERT_TRUE(isGzip(in));
    std::vector<std::uint8_t> out;
    std::string error;
    ASSERT_TRUE(inflateGzip(in, 1 << 20, out, error)) << error;
    EXPECT_EQ(out, bytesOf(text));

    // The second call reuses `out`, so it also shows that earlier contents are dropped rather than
    // added to.
    const std::vector<std::uint8_t> second = gzip("more\n");
    in.insert(in.end(), second.begin(), second.end());
    ASSERT_TRUE(inflateGzip(in, 1 << 20, out, error)) << error;
    EXPECT_EQ(out, bytesOf(text + "more\n"));
}

TEST(SourceBytes, RefusesDamagedTruncatedAndOversizedGzip) {
    const std::vector<std::uint8_t> good = gzip(std::string(200000, 'a'));
    std::vector<std::uint8_t> out;
    std::string error;

    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_FALSE(inflateGzip(truncated, 1 << 20, out, error));
    EXPECT_NE(error.find("ends too soon"), std::string::npos) << error;

    std::vector<std::uint8_t> damaged = good;
    // The 10-byte header and the 8-byte trailer stay intact, so the header is still accepted and
    // the damage lies in the compressed data.
    for (std::size_t i = 10; i < damaged.size() - 8; ++i) damaged[i] ^= 0x5A;
    error.clear();
    EXPECT_FALSE(inflateGzip(damaged, 1 << 20, out, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;

    // 200,000 bytes inflated against a bound of 100,000: refused, and the
    // bound is what stops it, not the end of the stream.
    error.clear();
    // The first 65,536-byte piece fits; the second would make 131,072 and is refused. `out` must
    // then be empty, not left holding the first piece.
    EXPECT_FALSE(inflateGzip(good, 100000, out, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

TEST(SourceBytes, TellsTextFromOtherBytes) {
    struct Case {
        std::string bytes;
        bool text;
    };
    std::string manyEscapes;
    // Each round adds 13 bytes with 2 escapes, so 200 of 1,300 bytes are controls, about 15%.
    for (int i = 0; i < 100; ++i) manyEscapes += "\x1b[1mword\x1b[0m ";
    std::string fewEscapes(2000, 'x');
    // One escape in 2,004 bytes is far below the 5% bound, so a stray code does not condemn a
    // text.
    fewEscapes += "\x1b[1m";
    const Case cases[] = {
        {"plain text\twith tabs\r\nand lines\n\fand a form feed\n", true},
        {"", true},
        {std::string("nul\0byte", 8), false},
        {manyEscapes, false},
        {fewEscapes, true},
        {"\x7f\x7f\x7f ab", false},
        {"caf\xc3\xa9 and code page \x82 bytes\n", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notTextReason(bytesOf(c.bytes)).empty(), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace quire::make
