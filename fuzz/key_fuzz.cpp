/* libFuzzer target for the key decoder: the input is a run of reads, each a
 * header byte (low four bits: the read's length less one; high four bits:
 * the time since the last read, in steps of 5 ms) and that many bytes, fed
 * to a decoder with the linux console's key strings.
 * Nothing may crash, and the bytes held back for an unfinished sequence
 * stay within the longest sequence the decoder takes. */
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/KeyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<quire::TerminfoKey> keys = {
        {"kf1", "\x1b[[A"}, {"kcbt", "\x1b\t"}, {"kf13", "\x1b[25~"}, {"khome", "\x1b[1~"}, {"kb2", "\x1b[G"}};
    quire::KeyDecoder decoder = quire::makeKeyDecoder(keys);
    std::vector<quire::TerminalKey> out;
    std::int64_t now = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t header = data[i++];
        const std::size_t length = std::min<std::size_t>((header & 15) + 1, size - i);
        now += (header >> 4) * 5;
        quire::decodeInput(decoder, std::string_view(reinterpret_cast<const char*>(data + i), length), now, out);
        i += length;
        if (decoder.pending.size() > 80) __builtin_trap();
    }
    quire::decodeInput(decoder, {}, now + quire::kEscapeDelayMs, out);
    if (!decoder.pending.empty()) __builtin_trap();
    return 0;
}
