/* Reads cell runs. Columns in messages count characters from `pos`. */
#include "tools/quire-make/Cells.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "book/LineDecoder.h"
#include "pc/Utf8.h"
#include "tools/quire-make/Charset.h"

namespace quire::make {

// Cuts a line of text into blank-separated tokens and turns them into the runs of one cell line.
// From a token the attribute is taken off the front and the count off the back, and what remains
// is read as a code or as one character. A bad token is reported and the scan goes on, so one pass
// can name several. The checks on the whole line follow the scan, and a line with an error gives
// no result.
std::optional<int> hexByte(std::string_view s) {
    if (s.size() == 3 && (s[2] == 'h' || s[2] == 'H')) {
        s = s.substr(0, 2);
    } else if (s.size() == 4 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s = s.substr(2);
    } else {
        return std::nullopt;
    }
    // Two characters are left here, so the value fits a byte: "1Fh" gives 1 * 16 + 15 = 31.
    int v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return v;
}

namespace {

// Walks by decoding steps, so a character of several bytes counts once: in "═ bad" the token at
// byte 4 gives 2, column 3 when the text starts at column 1.
int columnOf(std::string_view text, std::size_t byteIndex) {
    int column = 0;
    for (std::size_t i = 0; i < byteIndex && i < text.size();) {
        i += utf8Step(decodeUtf8(text, i));
        ++column;
    }
    return column;
}

}  // namespace

std::optional<BookLine> readCellLine(std::string_view text, SourcePos pos, Diagnostics& diag) {
    BookLine l;
    l.kind = LineKind::Cells;
    l.pos = pos;
    int withAttrs = 0, withoutAttrs = 0, total = 0;
    bool ok = true;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        // A quoted character may be a blank: the token runs past its quotes.
        std::size_t j = i;
        // The attribute has to be stepped over first, or the quote in 1Fh:' ' would not be found
        // and the token would end at the blank.
        if (j + 4 <= text.size() && text[j + 3] == ':' && hexByte(text.substr(j, 3))) j += 4;
        if (j < text.size() && text[j] == '\'') {
            const Utf8Char q = decodeUtf8(text, j + 1);
            const std::size_t close = j + 1 + utf8Step(q);
            if (q.status == Utf8Status::Valid && close < text.size() && text[close] == '\'') j = close + 1;
        }
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        const std::string token(text.substr(i, j - i));
        const SourcePos at{pos.line, pos.column + columnOf(text, i)};
        CellRunSpec run;
        std::string rest = token;
        bool attr = false;
        if (rest.size() >= 4 && rest[3] == ':') {
            if (const std::optional<int> a = hexByte(std::string_view(rest).substr(0, 3))) {
                run.attr = static_cast<std::uint8_t>(*a);
                attr = true;
                rest = rest.substr(4);
            }
        }
        int count = 1;
        const std::size_t star = rest.rfind('*');
        // The last star is the one tried, and not at the very front, so the star can be the
        // character too: "**3" is three stars, and '*' in quotes has no digits after its star.
        if (star != std::string::npos && star > 0 && star + 1 < rest.size() &&
            std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(star) + 1, rest.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const std::string digits = rest.substr(star + 1);
            // Four digits or more become 1000, which the limit of 255 refuses, so std::stoi does
            // not meet a number too large for an int.
            count = digits.size() > 3 ? 1000 : std::stoi(digits);
            rest = rest.substr(0, star);
        }
        std::optional<std::uint8_t> ch;
        if (const std::optional<int> h = hexByte(rest)) {
            ch = static_cast<std::uint8_t>(*h);
        } else {
            std::string_view c = rest;
            // With fewer than three bytes nothing is unquoted, so a lone quote stands for itself.
            if (c.size() >= 3 && c.front() == '\'' && c.back() == '\'') c = c.substr(1, c.size() - 2);
            const Utf8Char u = decodeUtf8(c);
            // The length must cover the whole rest: "ab" decodes to one byte of two and is
            // refused.
            if (!c.empty() && u.status == Utf8Status::Valid && static_cast<std::size_t>(u.length) == c.size()) ch = Charset::cellCode(u.value);
        }
        if (!ch) {
            diag.error(at, "\"" + token +
                               "\" is not a cell run: a run is [ATTRIBUTE:]CHARACTER[*COUNT] with a character of "
                               "code page 437, e.g. 1Fh:\xE2\x95\x90*40 or '-'*10");
            ok = false;
        } else if (count > 255) {
            diag.error(at, "a run repeats its character at most 255 times, not " + std::to_string(count));
            ok = false;
        } else {
            run.ch = *ch;
            run.count = static_cast<std::uint8_t>(count);
            total += count;
            (attr ? withAttrs : withoutAttrs) += 1;
            l.runs.push_back(run);
        }
        i = j;
    }
    // A line whose runs were all refused already has its errors and gets no second one here.
    if (ok && l.runs.empty()) {
        diag.error(pos, "a cell line needs at least one run");
        ok = false;
    }
    if (withAttrs > 0 && withoutAttrs > 0) {
        diag.error(pos, "either every run of a cell line has an attribute or none has");
        ok = false;
    }
    if (total > static_cast<int>(kDisplayLineCapacity)) {
        diag.error(pos, "the cell line is " + std::to_string(total) + " characters long, more than " +
                            std::to_string(kDisplayLineCapacity));
        ok = false;
    }
    if (!ok) return std::nullopt;
    // Mixed lines are refused above, so one run with an attribute speaks for the line.
    l.withAttributes = withAttrs > 0;
    return l;
}

}  // namespace quire::make
