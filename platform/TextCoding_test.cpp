// Tests of the text-file coding: a text file read as UTF-8 or as code page
// 437 bytes.
#include "platform/TextCoding.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// One malformed sequence makes the whole input count as code page 437: after the overlong C0 AF,
// even the valid C3 A9 stays two bytes instead of becoming 82. The end_mark_kept literals are
// split after 1A because the hex escape would otherwise take in the next letter.
TEST(TextCoding, TextFileToCp437) {
    for (const Case& c : {
             // With no byte above 7Fh the input comes back as it is, CR LF included.
             Case{"ascii_unchanged", "Up: one line\r\n", "Up: one line\r\n"},
             Case{"utf8_converted", "caf\u00E9 \u2500\u2502\n", "caf\x82 \xC4\xB3\n"},
             Case{"missing_becomes_question_mark", "\u20AC5 \U0001F600", "?5 ?"},
             Case{"byte_order_mark_dropped", "\xEF\xBB\xBF\u00E9", "\x82"},
             Case{"cp437_bytes_unchanged", "caf\x82 \xC4\xB3", "caf\x82 \xC4\xB3"},
             Case{"overlong_is_no_utf8", "\xC0\xAF\u00E9", "\xC0\xAF\xC3\xA9"},
             Case{"surrogate_is_no_utf8", "\xED\xA0\x80", "\xED\xA0\x80"},
             Case{"cut_sequence_is_no_utf8", "ok \xE2\x94", "ok \xE2\x94"},
             Case{"end_mark_kept", "\u00E9\x1A" "after", "\x82\x1A" "after"},
         }) {
        EXPECT_EQ(textFileToCp437(c.in), c.out) << c.name;
    }
}

}  // namespace
}  // namespace quire
