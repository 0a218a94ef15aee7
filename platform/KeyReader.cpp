// Key sequences to PC keys: a longest match over the sequence table, then the
// ECMA-48 shapes of a control sequence (CSI parameters, intermediates, final
// byte) and of SS3 for what the table does not name.
#include "platform/KeyReader.h"

namespace quire {

namespace {

constexpr char kEsc = '\x1b';

KeyReader::Result key(DecodedKey k) { return {KeyReader::Status::Key, k}; }
// The bytes are used up but mean nothing; Status::Key sets this apart from Incomplete, so the
// caller need not wait.
KeyReader::Result ignored() { return {KeyReader::Status::Key, DecodedKey{}}; }

// Length of the control sequence at the start of `s` (ESC [ ...): 0 while it
// is incomplete.
std::size_t csiLength(std::string_view s) {
    std::size_t i = 2;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
    if (i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    // For ESC [ 1 ; ESC [ A the scan stops at index 4 and returns 4, so the second ESC stays to
    // start its own sequence.
    return (c >= 0x40 && c <= 0x7E) ? i + 1 : i;  // a stray byte ends a broken sequence before it
}

}  // namespace

KeyReader::KeyReader(std::vector<KeySequence> table) : table_(std::move(table)) {}

KeyReader::Result KeyReader::next(bool timedOut) {
    if (buffer_.empty()) return {Status::Empty, {}};
    const std::string_view b = buffer_;
    // `b` views buffer_, so the erase makes it stale; a call to take has to be the last step on
    // its path.
    auto take = [&](std::size_t n, Result r) {
        buffer_.erase(0, n);
        return r;
    };
    if (b[0] == kEsc) {
        const KeySequence* best = nullptr;
        bool longer = false;
        for (const KeySequence& s : table_) {
            if (b.substr(0, s.bytes.size()) == s.bytes) {
                if (best == nullptr || s.bytes.size() > best->bytes.size()) best = &s;
            } else if (s.bytes.size() > b.size() && std::string_view(s.bytes).substr(0, b.size()) == b) {
                longer = true;
            }
        }
        // An entry the buffer could still grow into holds back even a full match: with ESC [ A and
        // ESC [ A ESC [ B in the table, ESC [ A waits and gives the shorter entry's key only on
        // timeout.
        if (longer && !timedOut) return {Status::Incomplete, {}};
        if (best != nullptr) return take(best->bytes.size(), key({KeyAction::Key, best->key}));
        if (b.size() == 1) {
            if (!timedOut) return {Status::Incomplete, {}};
            return take(1, key({KeyAction::Key, PcKey{27, false}}));
        }
        if (b[1] == '[') {
            const std::size_t n = csiLength(b);
            if (n == 0) {
                if (!timedOut) return {Status::Incomplete, {}};
                // Length 0 means the unfinished sequence reaches the end of the buffer, so
                // clearing it all loses no later key.
                return take(b.size(), ignored());
            }
            return take(n, ignored());
        }
        if (b[1] == 'O') {
            if (b.size() == 2) {
                if (!timedOut) return {Status::Incomplete, {}};
                return take(2, key({KeyAction::Key, *altKey('O')}));
            }
            return take(3, ignored());
        }
        if (const auto alt = altKey(static_cast<unsigned char>(b[1]))) return take(2, key({KeyAction::Key, *alt}));
        // Only the ESC is taken; the byte after it stays buffered for the next call.
        return take(1, key({KeyAction::Key, PcKey{27, false}}));
    }
    // A UTF-8 character.
    const auto lead = static_cast<unsigned char>(b[0]);
    std::size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0x80) {
        // Continuation bytes, C0, C1 and F5 to FF cannot start a character; they are dropped
        // singly so that reading resumes at the very next byte.
        return take(1, ignored());
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= b.size()) {
            if (!timedOut) return {Status::Incomplete, {}};
            return take(b.size(), ignored());
        }
        const auto c = static_cast<unsigned char>(b[i]);
        // The byte that breaks the character is kept: C3 61 drops C3, and the next call reads 61
        // as 'a'.
        if ((c & 0xC0) != 0x80) return take(i, ignored());
        // For C3 A4, 0x03 shifted by six is 0xC0, and the low bits 0x24 make it 0xE4.
        code = (code << 6) | (c & 0x3F);
    }
    const DecodedKey decoded = decodeCharacter(code);
    return take(length, key(decoded));
}

}  // namespace quire
