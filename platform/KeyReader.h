// Turns the bytes a terminal sends into keys: its key sequences (from the
// terminfo entry and the usual forms) as PC keys, Esc with a character as
// Alt, a lone Esc told apart by the caller's escape delay, UTF-8 characters
// through the code page 437 map, and any other complete escape sequence
// dropped whole. No I/O: bytes are fed in, keys taken out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/TerminalMaps.h"

namespace quire {

struct KeySequence {
    std::string bytes;
    PcKey key;
};

class KeyReader {
public:
    // The first sequence of equal bytes wins.
    explicit KeyReader(std::vector<KeySequence> table = {});

    void feed(std::string_view bytes) { buffer_.append(bytes); }
    bool empty() const { return buffer_.empty(); }

    enum class Status { Key, Incomplete, Empty };
    struct Result {
        Status status = Status::Empty;
        DecodedKey key;  // for Key: what the bytes mean (KeyAction::Ignore for a dropped sequence)
    };
    // The next key in the bytes fed so far. Incomplete: the bytes may be the
    // start of a longer sequence; with `timedOut` (the escape delay passed
    // without more bytes) they are taken as they stand.
    Result next(bool timedOut);

private:
    std::vector<KeySequence> table_;
    std::string buffer_;
};

}  // namespace quire
