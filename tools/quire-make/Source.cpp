/* Parses a quire-make source into book lines, sections and settings.
 * The text is read line by line; a source line is one of: front matter
 * (only at the top, between "---" lines), blank, comment ("%%"), heading
 * ("# " titled section, "## " untitled), directive ("@page", "@cells"),
 * program tag ("[X"), screen-only line ("-C-"), fence ("```", "```raw",
 * "```menu") or paragraph text. Paragraphs are joined and wrapped to the
 * wrap width; block lines keep their breaks. Inline text is converted
 * from UTF-8 to code page 437 character by character, with the markup
 * characters * ~ ^ turned into the emphasis toggles. Positions are 1-based
 * source lines and character columns. */
#include "tools/quire-make/Source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "book/BookImage.h"
#include "book/LineDecoder.h"
#include "tools/quire-make/Cp437.h"

namespace quire::make {

// Turns a source text into a BookSource in one pass, noting problems in Diagnostics instead of
// stopping at them. parseSource makes a Parser, whose run splits the text, reads the front matter
// and then the body; that order matters because the settings decide how text is converted and
// wrapped. The body sends each line to a method that appends to book_, and inline text goes
// through convert, which yields atoms. Paragraph atoms wait in para_ until flushParagraph wraps
// them, while other lines are written at once. The open emphasis in spans_ is shared by these
// methods, so closeSpans ends each unit.
void Diagnostics::error(SourcePos pos, std::string message) { items.push_back({false, pos, std::move(message)}); }

void Diagnostics::warning(SourcePos pos, std::string message) { items.push_back({true, pos, std::move(message)}); }

// Warnings alone leave this false. After an error the returned book may lack the lines or settings
// that were refused, so this is what tells a whole book from a partial one.
bool Diagnostics::hasErrors() const {
    return std::any_of(items.begin(), items.end(), [](const Diagnostic& d) { return !d.warning; });
}

// Writes one line per item, such as "a.txt:3:7: error: ...", in the order reported. That need not
// be source order, since frontMatter takes some settings ahead of the others.
std::string Diagnostics::format() const {
    std::string out;
    for (const Diagnostic& d : items) {
        out += fileName + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) + ": " +
               (d.warning ? "warning: " : "error: ") + d.message + "\n";
    }
    return out;
}

// A width set in the front matter wins and is not reduced by the margin. Without one, a margin of
// 8 gives 80 - 8 = 72.
int wrapWidth(const BookSettings& settings) { return settings.width > 0 ? settings.width : 80 - settings.margin; }

std::size_t hiddenPrefixLength(std::string_view bytes) { return storedPrefixLength(bytes); }

namespace {

constexpr int kMaxMenuLines = 255;
// With the margin at this bound, wrapWidth still gives 80 - 40 = 40 columns.
constexpr int kMaxMargin = 40;
constexpr int kMinWidth = 10, kMaxWidth = 255;

// The three emphases in the order the toggles are written at line ends.
constexpr std::array<char, 3> kMarks = {'*', '~', '^'};
// Index k means the same emphasis in kMarks, kOn, kOff, kSpanNames and Spans::open: 0 bold, 1
// italic, 2 underline. A change of order has to be made in all of them together.
constexpr std::array<std::uint8_t, 3> kOn = {kBoldOn, kItalicOn, kUnderlineOn};
constexpr std::array<std::uint8_t, 3> kOff = {kBoldOff, kItalicOff, kUnderlineOff};
constexpr std::array<const char*, 3> kSpanNames = {"bold", "italic", "underline"};

// Shows the low byte as two digits and an "h", so 10 becomes "0Ah"; higher bits are ignored.
std::string hex2(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    return std::string{digits[(v >> 4) & 15], digits[v & 15]} + "h";
}

// What a code that the viewer reads as a control byte in an ordinary line does.
const char* controlMeaning(std::uint8_t code) {
    switch (code) {
        case 0x03: return "underline on";
        case 0x04: return "underline off";
        case 0x05: return "bold off";
        case 0x06: return "bold on";
        case 0x09: return "a tab";
        case 0x0C: return "a form feed";
        case 0x0D: return "the end of the line";
        case 0x10: return "italic on";
        case 0x11: return "italic off";
        // Null means that the code has no special meaning in a text line, which characterCode
        // takes as leave to use it.
        default: return nullptr;
    }
}

// Blanks are the space and the tab. A form feed is kept, and body relies on that to tell a page
// break from an empty line.
std::string trimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return trimRight(s.substr(b));
}

// A text shorter than the prefix gives false, since substr clips at the end instead of failing.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// One source line with its number.
struct SourceLine {
    std::string text;  // without the line end
    int number = 0;
};

std::vector<SourceLine> splitLines(std::string_view text) {
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    int number = 1;
    // A line end at the very end of the text opens no further line: "a\n" gives one line, and
    // "a\n\nb" gives three with an empty second.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view l = text.substr(start, end - start);
        // Lets CRLF text give the same lines as LF text; one carriage return at most is taken from
        // each line.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back({std::string(l), number++});
        start = last ? text.size() : end + 1;
    }
    return lines;
}

// Turns a byte offset into the 1-based column used in messages by stepping over whole characters.
// In "é*" the star is at byte 2 and column 2. A tab counts as one column.
int columnOf(std::string_view line, std::size_t byteIndex) {
    int column = 1;
    std::size_t i = 0;
    while (i < byteIndex && i < line.size()) {
        i += static_cast<std::size_t>(readUtf8(line, i).length);
        ++column;
    }
    return column;
}

// An item of converted inline text.
struct Atom {
    // Space marks a place where a paragraph may break. An escaped space is stored as a Char, so it
    // stays inside its word and counts towards its width.
    enum Kind { Char, Space, Toggle } kind = Char;
    // The byte as it goes into the book: a code page 437 code, the blank itself (space or tab), or
    // the on or off code of a toggle.
    std::uint8_t byte = 0;
};

// The emphases open at some point of a paragraph or block.
struct Spans {
    std::array<bool, 3> open{};
    // Also overwritten when a span closes, so an entry is meaningful just while its open flag is
    // set.
    std::array<SourcePos, 3> openedAt{};

    bool any() const { return open[0] || open[1] || open[2]; }
    // With offBytes this makes each book line complete in itself: a line starts by switching on
    // what is still open and ends by switching it off.
    std::string onBytes() const {
        std::string s;
        for (std::size_t i = 0; i < 3; ++i) {
            if (open[i]) s.push_back(static_cast<char>(kOn[i]));
        }
        return s;
    }
    std::string offBytes() const {
        std::string s;
        for (std::size_t i = 0; i < 3; ++i) {
            if (open[i]) s.push_back(static_cast<char>(kOff[i]));
        }
        return s;
    }
};

// Marked text obeys backslash escapes and the emphasis marks; Raw text keeps those characters as
// they are.
enum class Mode { Marked, Raw };

// Holds the state of one parse. The section counts, the warning line and book_ are not reset by
// run, so each text needs its own Parser. The options and diagnostics are held by reference and
// must outlive it.
class Parser {
public:
    Parser(const ParseOptions& options, Diagnostics& diagnostics) : options_(options), diag_(diagnostics) {}

    BookSource run(std::string_view text);

private:
    const ParseOptions& options_;
    Diagnostics& diag_;
    // Filled step by step and moved out at the end of run, which leaves the parser spent.
    BookSource book_;
    // Counted apart from the untitled ones because titles have their own limit; the two added
    // together are checked against the limit on sections.
    int titledSections_ = 0;
    int untitledSections_ = 0;
    int warnedLine_ = 0;  // the last source line that got a replacement warning
    // The last accepted heading. It is read just for the error about a titled section after an
    // untitled one, and by then it names an untitled heading.
    SourcePos lastHeading_;

    // The paragraph being collected.
    struct Paragraph {
        bool active = false;
        // The text of the source lines read so far, with one Space atom where two lines were
        // joined.
        std::vector<Atom> atoms;
        // Kept out of atoms, so wrapping can neither break inside a list marker nor squeeze the
        // indent.
        std::string firstPrefix;  // indent (and list marker) of the first line
        std::string hangPrefix;   // indent of the lines after it
        SourcePos pos;
        // Where each source line's atoms begin: (atom index, source line),
        // so that a book line names the source line of its first word.
        std::vector<std::pair<std::size_t, int>> lineStarts;
    } para_;
    Spans spans_;  // emphasis state of the open paragraph or block

    // Front matter.
    std::size_t frontMatter(const std::vector<SourceLine>& lines);
    void setting(const SourceLine& line, const std::string& key, const std::string& value, SourcePos valuePos,
                 std::vector<std::string>& seen);
    // Converts a front matter value to code page 437 without markup: *, ~, ^ and the backslash are
    // ordinary characters here.
    std::optional<std::string> plainText(std::string_view text, SourcePos pos);
    std::optional<std::uint8_t> colourValue(const std::string& value, SourcePos pos);
    std::optional<int> numberValue(const std::string& value, SourcePos pos, int low, int high, const std::string& key);
    std::optional<std::uint8_t> characterValue(const std::string& value, SourcePos pos, const std::string& key);

    // Body.
    void body(const std::vector<SourceLine>& lines, std::size_t from);
    std::size_t block(const std::vector<SourceLine>& lines, std::size_t open, const std::string& kind);
    void heading(const SourceLine& line, bool titled);
    void directive(const SourceLine& line, std::vector<BookLine>& into);
    void cells(const SourceLine& line, std::size_t from, std::vector<BookLine>& into);
    std::string blockLine(const SourceLine& line, Mode mode);
    std::string markerLine(const SourceLine& line);
    void paragraphLine(const SourceLine& line);
    void flushParagraph();
    void closeSpans(const char* where);
    void addLine(std::vector<BookLine>& into, std::string bytes, SourcePos pos);
    void checkUnmeantMarker(std::string_view bytes, SourcePos pos, bool isHeading);

    // Inline conversion of line.text[from, to) appended to out.
    void convert(const SourceLine& line, std::size_t from, std::size_t to, Mode mode, std::vector<Atom>& out);
    // Gives the book's code for one character, or nothing after reporting an error. The
    // replacement, where one is set, turns an unknown character from an error into a warning.
    std::optional<std::uint8_t> characterCode(char32_t ch, SourcePos pos, bool inCells);
};

// ---------------------------------------------------------------------------
// Inline text

std::optional<std::uint8_t> Parser::characterCode(char32_t ch, SourcePos pos, bool inCells) {
    std::string shown;
    appendUtf8(shown, ch);
    // Tested before the code page lookup, so that a raw control character is refused by its own
    // message. Convert takes tabs and form feeds out before it calls this.
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
        diag_.error(pos, "control character " + codePointName(ch) + " in the text");
        return std::nullopt;
    }
    const std::optional<std::uint8_t> code = cp437Code(ch);
    if (!code) {
        // A replacement in the options goes before the one in the front matter.
        const std::optional<std::uint8_t> replacement =
            options_.replacement ? options_.replacement : book_.settings.replacement;
        if (replacement) {
            // One warning per source line keeps a line in a foreign script from giving a message
            // for each character; the others on it are replaced silently.
            if (warnedLine_ != pos.line) {
                diag_.warning(pos, "\"" + shown + "\" (" + codePointName(ch) +
                                       ") is not in code page 437; replaced (and any others on this line)");
                warnedLine_ = pos.line;
            }
            return replacement;
        }
        diag_.error(pos, "\"" + shown + "\" (" + codePointName(ch) +
                             ") is not in code page 437 (a replacement character can be set with "
                             "\"replacement:\" or --replace)");
        return std::nullopt;
    }
    // A cell line may hold codes that would be control bytes in text, so the two checks below are
    // skipped. The heart, code 03h, is accepted here but refused in a text line as "underline on".
    if (inCells) return code;
    if (const char* meaning = controlMeaning(*code)) {
        diag_.error(pos, "\"" + shown + "\" is code " + hex2(*code) + ", which the viewer reads as " + meaning +
                             " in a text line; it can stand only in a cell line");
        return std::nullopt;
    }
    // The viewer leaves this code out, so a character with it would vanish from the text without a
    // trace.
    if (*code == book_.settings.hiddenChar) {
        diag_.error(pos, "\"" + shown + "\" is the book's hidden character (" + hex2(*code) +
                             "), which the viewer never shows");
        return std::nullopt;
    }
    return code;
}

// Appends the atoms of a byte range of the line. Emphasis marks flip spans_, which persists
// between calls, so a span may run over several source lines until the caller closes it.
// Characters that are refused are reported and add no atom.
void Parser::convert(const SourceLine& line, std::size_t from, std::size_t to, Mode mode, std::vector<Atom>& out) {
    const std::string_view text = line.text;
    int column = columnOf(text, from);
    std::size_t i = from;
    while (i < to) {
        const SourcePos pos{line.number, column};
        Utf8Char c = readUtf8(text, i);
        if (!c.ok) {
            diag_.error(pos, "the text is not valid UTF-8 here");
            // Moves on by one byte, so the loop makes progress and the characters after the bad
            // byte are still checked.
            i += 1;
            ++column;
            continue;
        }
        i += static_cast<std::size_t>(c.length);
        ++column;
        if (c.value == U' ' || c.value == U'\t') {
            // The blank's own byte is kept, since a block writes tabs out as they are; in a
            // paragraph it matters just as a gap.
            out.push_back({Atom::Space, static_cast<std::uint8_t>(c.value)});
            continue;
        }
        if (c.value == U'\f') {
            // Passed straight on, because characterCode would refuse it as a control character.
            out.push_back({Atom::Char, kFormFeed});
            continue;
        }
        if (mode == Mode::Marked) {
            // An escape needs a character after it inside the range. A backslash at the end, or
            // before a letter or digit, falls through and stands for itself.
            if (c.value == U'\\' && i < to) {
                const auto next = static_cast<unsigned char>(text[i]);
                if (next == ' ') {  // a space that does not break the line
                    out.push_back({Atom::Char, ' '});
                    ++i;
                    ++column;
                    continue;
                }
                // ASCII punctuation after a backslash loses its markup meaning: "\*" gives a star
                // and leaves spans_ alone. The character still passes characterCode, since it
                // could be the hidden character.
                if (next < 0x80 && std::ispunct(next)) {
                    const std::optional<std::uint8_t> code = characterCode(next, {line.number, column}, false);
                    if (code) out.push_back({Atom::Char, *code});
                    ++i;
                    ++column;
                    continue;
                }
            }
            const auto mark = std::find(kMarks.begin(), kMarks.end(), static_cast<char>(c.value));
            // The bound matters because the cast above keeps just the low byte: U+012A would
            // otherwise look like 2Ah, the star.
            if (c.value < 0x80 && mark != kMarks.end()) {
                const auto k = static_cast<std::size_t>(mark - kMarks.begin());
                // The same mark opens and closes, so whether it yields an on or an off code
                // depends on the state so far.
                spans_.open[k] = !spans_.open[k];
                spans_.openedAt[k] = pos;
                out.push_back({Atom::Toggle, spans_.open[k] ? kOn[k] : kOff[k]});
                continue;
            }
        }
        const std::optional<std::uint8_t> code = characterCode(c.value, pos, false);
        if (code) out.push_back({Atom::Char, *code});
    }
}

std::string bytesOf(const std::vector<Atom>& atoms) {
    std::string s;
    for (const Atom& a : atoms) s.push_back(static_cast<char>(a.byte));
    return s;
}

// Ends a paragraph, heading, block or marker line. Each span still open is reported where it was
// opened, which is more use than the place where the text ran out.
void Parser::closeSpans(const char* where) {
    for (std::size_t k = 0; k < 3; ++k) {
        if (spans_.open[k]) {
            diag_.error(spans_.openedAt[k], std::string("the ") + kSpanNames[k] + " span opened here (" + kMarks[k] +
                                                ") is not closed by the end of the " + where);
        }
    }
    // Without this reset, one forgotten mark would carry its emphasis into the text that follows
    // and turn the next marks round.
    spans_ = Spans{};
}

// ---------------------------------------------------------------------------
// Front matter

std::optional<std::string> Parser::plainText(std::string_view text, SourcePos pos) {
    std::string out;
    // A bad character does not end the loop, so one run reports the others in the value too; the
    // result is then empty as a whole.
    bool ok = true;
    int column = pos.column;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = readUtf8(text, i);
        const SourcePos here{pos.line, column};
        if (!c.ok) {
            diag_.error(here, "the text is not valid UTF-8 here");
            ok = false;
            i += 1;
        } else {
            i += static_cast<std::size_t>(c.length);
            // A tab becomes a space because characterCode would refuse it as a control character.
            const std::optional<std::uint8_t> code =
                c.value == U'\t' ? std::optional<std::uint8_t>(' ') : characterCode(c.value, here, false);
            if (code) {
                out.push_back(static_cast<char>(*code));
            } else {
                ok = false;
            }
        }
        ++column;
    }
    if (!ok) return std::nullopt;
    return out;
}

// Accepts plain decimal digits within low and high, both included. A sign, a blank or an empty
// value is an error, and the setting keeps the value it had.
std::optional<int> Parser::numberValue(const std::string& value, SourcePos pos, int low, int high,
                                       const std::string& key) {
    // Four digits at most keep std::stoi from overflowing, and "0008" still reads as 8.
    bool digits = !value.empty() && value.size() <= 4;
    for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    const int n = digits ? std::stoi(value) : -1;
    if (!digits || n < low || n > high) {
        diag_.error(pos, key + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                             ", not \"" + value + "\"");
        return std::nullopt;
    }
    return n;
}

// Reads the two spellings of a byte, "1Fh" and "0x1F", both as 31. It needs exactly two digits, so
// "Fh" and "1F" give nothing and the caller can try the value as something else.
std::optional<int> hexByte(std::string_view s) {
    if (s.size() == 3 && (s[2] == 'h' || s[2] == 'H')) {
        s = s.substr(0, 2);
    } else if (s.size() == 4 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s = s.substr(2);
    } else {
        return std::nullopt;
    }
    int v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return v;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares the whole name, so the caller must pass it in lower case with single spaces inside, as
// colourValue does.
std::optional<int> colourNumber(const std::string& name) {
    static const std::pair<const char*, int> names[] = {
        {"black", 0},        {"blue", 1},        {"green", 2},          {"cyan", 3},
        {"red", 4},          {"magenta", 5},     {"brown", 6},          {"light grey", 7},
        {"light gray", 7},   {"grey", 7},        {"gray", 7},           {"dark grey", 8},
        {"dark gray", 8},    {"light blue", 9},  {"light green", 10},   {"light cyan", 11},
        {"light red", 12},   {"light magenta", 13}, {"yellow", 14},     {"white", 15},
    };
    for (const auto& [n, v] : names) {
        if (name == n) return v;
    }
    return std::nullopt;
}

// Tries an attribute byte first and then the two names. "Yellow  on BLUE" becomes "yellow on
// blue", which gives 14 on 1 and so 1Eh.
std::optional<std::uint8_t> Parser::colourValue(const std::string& value, SourcePos pos) {
    if (const std::optional<int> v = hexByte(value)) return static_cast<std::uint8_t>(*v);
    std::string words;  // the value with single spaces
    for (char c : lowerCase(value)) {
        if (c == ' ' || c == '\t') {
            if (!words.empty() && words.back() != ' ') words.push_back(' ');
        } else {
            words.push_back(c);
        }
    }
    const std::size_t on = words.find(" on ");
    // The blanks on both sides belong to the search, so the letters "on" inside a word do not
    // divide the value.
    if (on != std::string::npos) {
        const std::optional<int> fg = colourNumber(words.substr(0, on));
        const std::optional<int> bg = colourNumber(words.substr(on + 4));
        // The background goes into the high four bits and the foreground into the low four. Both
        // numbers are at most 15, so they fit without overlap.
        if (fg && bg) return static_cast<std::uint8_t>(*bg << 4 | *fg);
    }
    diag_.error(pos, "a colour is \"FOREGROUND on BACKGROUND\" with the PC colour names (black, blue, green, cyan, "
                     "red, magenta, brown, light grey, dark grey, light blue, light green, light cyan, light red, "
                     "light magenta, yellow, white) or an attribute byte such as 1Fh, not \"" + value + "\"");
    return std::nullopt;
}

// A value in the hex form is taken as a code, so "41h" means the letter A. Other values must be a
// single character of the code page. The check of which codes suit a setting is left to the
// caller.
std::optional<std::uint8_t> Parser::characterValue(const std::string& value, SourcePos pos, const std::string& key) {
    if (const std::optional<int> v = hexByte(value)) return static_cast<std::uint8_t>(*v);
    const Utf8Char c = readUtf8(value, 0);
    // The character's bytes have to make up the whole value, which refuses "ab" while letting a
    // multi-byte "é" through.
    if (c.ok && static_cast<std::size_t>(c.length) == value.size()) {
        if (const std::optional<std::uint8_t> code = cp437Code(c.value)) return code;
    }
    diag_.error(pos, key + " must be one character of code page 437 or a code such as 1Fh, not \"" + value + "\"");
    return std::nullopt;
}

// Stores one setting in book_.settings. A refused value is reported at valuePos and leaves the old
// setting, except that a text that is too long is reported and stored cut.
void Parser::setting(const SourceLine& line, const std::string& rawKey, const std::string& value, SourcePos valuePos,
                     std::vector<std::string>& seen) {
    std::string key = lowerCase(rawKey);
    // Done before the search for repeats, so "bar-color" and "bar-colour" count as the same
    // setting.
    if (const std::size_t at = key.find("color"); at != std::string::npos) key.replace(at, 5, "colour");
    const SourcePos keyPos{line.number, 1};
    BookSettings& s = book_.settings;
    const bool repeatable = key == "title" || key == "info";
    if (!repeatable) {
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            diag_.error(keyPos, "the setting \"" + key + "\" is given twice");
            return;
        }
        // Noted before the value is checked, so a second line for the key is an error even when
        // the first had a bad value.
        seen.push_back(key);
    }
    if (key == "short-title" || key == "title" || key == "info") {
        const std::optional<std::string> text = plainText(value, valuePos);
        if (!text) return;
        if (key == "short-title") {
            if (text->size() > static_cast<std::size_t>(kShortTitleCapacity)) {
                diag_.error(valuePos, "the short title is " + std::to_string(text->size()) +
                                          " characters long, more than " + std::to_string(kShortTitleCapacity));
            }
            // The text is already in code page 437, one byte per character, so the cut cannot
            // split a character.
            s.shortTitle = text->substr(0, kShortTitleCapacity);
        } else if (key == "title") {
            if (s.titleLines.size() >= static_cast<std::size_t>(kMaxTitleLines)) {
                diag_.error(keyPos, "more than " + std::to_string(kMaxTitleLines) + " title lines");
                return;
            }
            if (text->size() > static_cast<std::size_t>(kTitleCapacity)) {
                diag_.error(valuePos, "title line " + std::to_string(s.titleLines.size() + 1) + " is " +
                                          std::to_string(text->size()) + " characters long, more than " +
                                          std::to_string(kTitleCapacity));
            }
            s.titleLines.push_back(text->substr(0, kTitleCapacity));
        } else {
            if (s.infoLines.size() >= static_cast<std::size_t>(kMaxInfoLines)) {
                diag_.error(keyPos, "more than " + std::to_string(kMaxInfoLines) + " information lines");
                return;
            }
            if (text->size() > static_cast<std::size_t>(kInfoCapacity)) {
                diag_.error(valuePos, "information line " + std::to_string(s.infoLines.size() + 1) + " is " +
                                          std::to_string(text->size()) + " characters long, more than " +
                                          std::to_string(kInfoCapacity));
            }
            s.infoLines.push_back(text->substr(0, kInfoCapacity));
        }
    } else if (key == "margin") {
        if (auto n = numberValue(value, valuePos, 0, kMaxMargin, key)) s.margin = static_cast<std::uint8_t>(*n);
    } else if (key == "width") {
        if (auto n = numberValue(value, valuePos, kMinWidth, kMaxWidth, key)) s.width = *n;
    } else if (key == "scheme") {
        if (auto n = numberValue(value, valuePos, 0, 18, key)) s.scheme = static_cast<std::uint8_t>(*n);
    } else if (key == "menu-style") {
        if (auto n = numberValue(value, valuePos, 0, 50, key)) s.menuStyle = static_cast<std::uint8_t>(*n);
    } else if (key == "bar-colour" || key == "text-colour" || key == "bold-colour" || key == "italic-colour" ||
               key == "underline-colour" || key == "menu-colour" || key == "menu-highlight") {
        const std::optional<std::uint8_t> attr = colourValue(value, valuePos);
        if (!attr) return;
        // The condition around this admits seven keys, so the last branch can stand for
        // menu-highlight without a test. A new colour key has to be added in both places.
        std::uint8_t* field = key == "bar-colour"         ? &s.barAttr
                              : key == "text-colour"      ? &s.normalAttr
                              : key == "bold-colour"      ? &s.boldAttr
                              : key == "italic-colour"    ? &s.italicAttr
                              : key == "underline-colour" ? &s.underlineAttr
                              : key == "menu-colour"      ? &s.menuWindowAttr
                                                          : &s.menuHighlightAttr;
        *field = *attr;
    } else if (key == "output") {
        const std::string v = lowerCase(value);
        if (v == "none" || v == "0") {
            s.output = 0;
        } else if (v == "print" || v == "1") {
            s.output = 1;
        } else if (v == "print-and-file" || v == "print and file" || v == "2") {
            s.output = 2;
        } else {
            diag_.error(valuePos, "output is none, print or print-and-file, not \"" + value + "\"");
        }
    } else if (key == "packed") {
        const std::string v = lowerCase(value);
        if (v == "yes" || v == "no") {
            s.packed = v == "yes";
        } else {
            diag_.error(valuePos, "packed is yes or no, not \"" + value + "\"");
        }
    } else if (key == "hidden-char") {
        const std::optional<std::uint8_t> code = characterValue(value, valuePos, key);
        if (!code) return;
        // A heading writes a line that holds just this character, so codes that mean something
        // else at the start of a line, or that act as controls, are ruled out.
        if (*code == 0x00 || *code == kLiteralMarker || *code == kCellLineWithAttributes || *code == ' ' ||
            controlMeaning(*code)) {
            diag_.error(valuePos, "the hidden character cannot be " + hex2(*code) +
                                      ": a line holding only it would not read as a hidden line");
            return;
        }
        s.hiddenChar = *code;
    } else if (key == "replacement") {
        const std::optional<std::uint8_t> code = characterValue(value, valuePos, key);
        if (!code) return;
        // The replacement is put into text without a further check for control bytes, so the codes
        // below 20h are refused here.
        if (*code < 0x20 || *code == 0x7F) {
            diag_.error(valuePos, "the replacement character must be a printable character, not " + hex2(*code));
            return;
        }
        s.replacement = code;
    } else {
        diag_.error(keyPos, "unknown setting \"" + rawKey +
                                "\" (the settings are short-title, title, info, margin, width, scheme, bar-colour, "
                                "text-colour, bold-colour, italic-colour, underline-colour, menu-colour, "
                                "menu-highlight, menu-style, output, hidden-char, packed and replacement)");
    }
}

// Reads the front matter, if the text has one; returns the index of the first body line.
std::size_t Parser::frontMatter(const std::vector<SourceLine>& lines) {
    if (lines.empty() || trimRight(lines[0].text) != "---") return 0;
    std::vector<std::string> seen;
    // The hidden character and the replacement must be known before any
    // text is converted, whatever their place in the front matter.
    std::vector<std::size_t> order;
    std::size_t end = 1;
    for (; end < lines.size() && trimRight(lines[end].text) != "---"; ++end) order.push_back(end);
    if (end == lines.size()) {
        diag_.error({1, 1}, "the front matter that starts here has no closing \"---\" line");
        // Returns the end of the text, so body finds nothing to read and does not report the
        // unclosed settings as text.
        return lines.size();
    }
    auto keyOf = [&](std::size_t i) {
        const std::string& t = lines[i].text;
        // On a line without a colon find gives npos and the whole line becomes the key; the loop
        // below reports such a line.
        return lowerCase(trim(t.substr(0, t.find(':'))));
    };
    // The stable form keeps the other settings in source order, which title and info lines need,
    // since they are stored in the order they arrive.
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) {
        const std::string k = keyOf(i);
        return k == "hidden-char" || k == "replacement";
    });
    for (std::size_t i : order) {
        const SourceLine& line = lines[i];
        const std::string t = trimRight(line.text);
        if (trim(t).empty() || startsWith(trim(t), "%%")) continue;
        // The first colon divides name and value, so "title: Part 1: Start" has the value "Part 1:
        // Start".
        const std::size_t colon = t.find(':');
        if (colon == std::string::npos) {
            diag_.error({line.number, 1}, "a setting is \"name: value\"");
            continue;
        }
        std::size_t v = colon + 1;
        while (v < t.size() && (t[v] == ' ' || t[v] == '\t')) ++v;
        // The position points at the value after its leading blanks: in "margin:  8" that is
        // column 10.
        setting(line, trim(t.substr(0, colon)), t.substr(v), {line.number, columnOf(t, v)}, seen);
    }
    return end + 1;
}

// ---------------------------------------------------------------------------
// Body

// A line whose bytes begin with "[X" or "-C-" is a program tag or a
// screen-only line to the viewer, however the source wrote it. Only a source
// line that begins with the marker as written is meant so: an escaped one
// (\[X, \-C-, -C\-) or a heading that begins with one is an error rather
// than a tag or a marker the writer did not ask for.
void Parser::checkUnmeantMarker(std::string_view bytes, SourcePos pos, bool isHeading) {
    // Tests the finished bytes instead of the source. A line that begins with emphasis starts with
    // a toggle code, so it does not match.
    const bool tag = startsWith(bytes, "[X");
    if (!tag && !startsWith(bytes, "-C-")) return;
    const std::string marker = tag ? "[X" : "-C-";
    const std::string reading = tag ? "a program tag" : "a screen-only line";
    if (isHeading) {
        diag_.error(pos, "a heading cannot begin with \"" + marker + "\": the viewer would read the heading line as " +
                             reading + "; put \"\\ \" before it");
    } else {
        diag_.error(pos, "\"" + marker + "\" at the start of a line is read by the viewer as " + reading +
                             ", escaped or not; put \"\\ \" before it to show it as text (without the escape "
                             "the line is " + reading + ")");
    }
}

void Parser::addLine(std::vector<BookLine>& into, std::string bytes, SourcePos pos) {
    BookLine l;
    l.kind = LineKind::Text;
    l.bytes = std::move(bytes);
    l.pos = pos;
    into.push_back(std::move(l));
}

// A line that starts with "[X" or "-C-": the marker (and a tag up to its
// "]") stays as written, the rest is inline text.
std::string Parser::markerLine(const SourceLine& line) {
    const std::string text = trimRight(line.text);
    // Text is cut just at its right end, so offsets into it are also valid in line.text, which
    // convert reads.
    const std::size_t prefix = hiddenPrefixLength(text);
    if (startsWith(text, "[X") && text.find(']', 2) == std::string::npos) {
        diag_.error({line.number, 1}, "the program tag has no closing \"]\": the whole line would be hidden");
    }
    std::vector<Atom> atoms;
    const Spans saved = spans_;
    // A marker line is a unit of its own: it begins with no emphasis open, and its marks do not
    // touch the state it found.
    spans_ = Spans{};
    // Raw mode keeps the tag as typed, so the star in "[X:prog *.txt]" stays a star and does not
    // switch bold on.
    convert(line, 0, prefix, Mode::Raw, atoms);
    convert(line, prefix, text.size(), Mode::Marked, atoms);
    // The off codes have to be taken before closeSpans, which clears the state they come from.
    std::string bytes = bytesOf(atoms) + spans_.offBytes();
    closeSpans("line");
    spans_ = saved;
    return bytes;
}

// Makes the book bytes of one line in a block. A span may stay open over several lines: each line
// switches the open emphases on again at its start and off at its end, while spans_ remembers them
// for the next line.
std::string Parser::blockLine(const SourceLine& line, Mode mode) {
    // Raw lines keep their trailing blanks; in the other blocks those are dropped.
    const std::string text = mode == Mode::Raw ? line.text : trimRight(line.text);
    std::vector<Atom> atoms;
    const std::size_t prefix = hiddenPrefixLength(text);
    std::string bytes;
    if (mode == Mode::Marked && prefix > 0) {
        convert(line, 0, prefix, Mode::Raw, atoms);
        bytes = bytesOf(atoms);
        atoms.clear();
    }
    // Written after the hidden prefix, because a toggle byte in front would keep a tag or marker
    // from standing at the start of the line. It has to come before convert, which may change
    // spans_.
    bytes += spans_.onBytes();
    convert(line, prefix > 0 && mode == Mode::Marked ? prefix : 0, text.size(), mode, atoms);
    bytes += bytesOf(atoms) + spans_.offBytes();
    return bytes;
}

// Parses blank-separated runs into one cell line. A bad run does not end the loop, so the others
// are checked as well, but the line is added just when no error was found. "1Fh:A*3" is attribute
// 1Fh, the letter A, three times.
void Parser::cells(const SourceLine& line, std::size_t from, std::vector<BookLine>& into) {
    const std::string& text = line.text;
    BookLine l;
    l.kind = LineKind::Cells;
    l.pos = {line.number, 1};
    int withAttrs = 0, withoutAttrs = 0;
    int total = 0;
    bool ok = true;
    std::size_t i = from;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        // A quoted character may be a blank: the token runs past its quotes.
        std::size_t j = i;
        // Steps over an attribute such as "1Fh:" first, so that the quote test below looks at the
        // character that follows it.
        if (j + 4 <= text.size() && text[j + 3] == ':' && hexByte(std::string_view(text).substr(j, 3))) j += 4;
        if (j < text.size() && text[j] == '\'') {
            const Utf8Char q = readUtf8(text, j + 1);
            // The closing quote is sought right after one whole character, which may have several
            // bytes. In "' '*10" this passes the blank, and the token then runs on through "*10".
            const std::size_t close = j + 1 + static_cast<std::size_t>(q.length);
            if (q.ok && close < text.size() && text[close] == '\'') j = close + 1;
        }
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        const std::string token = text.substr(i, j - i);
        const SourcePos pos{line.number, columnOf(text, i)};
        const std::string form = "a run is [ATTRIBUTE:]CHARACTER[*COUNT], e.g. 1Fh:\xE2\x95\x90*40 or '-'*10";
        CellRunSpec run;
        std::string rest = token;
        bool attr = false;
        if (rest.size() >= 4 && rest[3] == ':') {
            if (const std::optional<int> a = hexByte(rest.substr(0, 3))) {
                run.attr = static_cast<std::uint8_t>(*a);
                attr = true;
                rest = rest.substr(4);
            }
        }
        int count = 1;
        const std::size_t star = rest.rfind('*');
        // The last star is a count just when digits alone follow it and something stands before
        // it. "**5" is five stars, and the quoted star in "'*'" stays a character.
        if (star != std::string::npos && star > 0 && star + 1 < rest.size() &&
            std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(star) + 1, rest.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            const std::string digits = rest.substr(star + 1);
            // More than three digits are not converted, which avoids an overflow in std::stoi;
            // 1000 lies above the limit of 255 and leads to the error below.
            count = digits.size() > 3 ? 1000 : std::stoi(digits);
            rest = rest.substr(0, star);
        }
        std::optional<std::uint8_t> ch;
        // The hex form goes first, so "41h" is one letter A and not a text of three characters.
        if (const std::optional<int> h = hexByte(rest)) {
            ch = static_cast<std::uint8_t>(*h);
        } else {
            std::string_view c = rest;
            // A lone quote is too short to be taken as a pair and stands for itself, and ''' is a
            // quoted quote.
            if (c.size() >= 3 && c.front() == '\'' && c.back() == '\'') c = c.substr(1, c.size() - 2);
            const Utf8Char u = readUtf8(c, 0);
            if (!c.empty() && u.ok && static_cast<std::size_t>(u.length) == c.size()) {
                ch = characterCode(u.value, pos, true);
                if (!ch) {
                    ok = false;
                    // Needed before continue, or the loop would read the same token again without
                    // end. The error is already reported by characterCode, so none is added here.
                    i = j;
                    continue;
                }
            }
        }
        if (!ch) {
            diag_.error(pos, "\"" + token + "\" is not a cell run: " + form);
            ok = false;
        } else if (count > 255) {
            diag_.error(pos, "a run repeats its character at most 255 times, not " + std::to_string(count));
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
    // Asked just while ok holds, since a line whose runs were refused has had its errors.
    if (ok && l.runs.empty()) {
        diag_.error(l.pos, "a cell line needs at least one run");
        ok = false;
    }
    // The line has a single withAttributes flag for its runs, so a mixture could not be
    // represented.
    if (withAttrs > 0 && withoutAttrs > 0) {
        diag_.error(l.pos, "either every run of a cell line has an attribute or none has");
        ok = false;
    }
    if (total > static_cast<int>(kDisplayLineCapacity)) {
        diag_.error(l.pos, "the cell line is " + std::to_string(total) + " characters long, more than " +
                               std::to_string(kDisplayLineCapacity));
        ok = false;
    }
    if (!ok) return;
    l.withAttributes = withAttrs > 0;
    into.push_back(std::move(l));
}

// The name is the run of letters after the "@", so "@cells" and "@cells 41h*3" both give "cells".
void Parser::directive(const SourceLine& line, std::vector<BookLine>& into) {
    const std::string text = trimRight(line.text);
    std::size_t nameEnd = 1;
    while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
    const std::string name = text.substr(1, nameEnd - 1);
    // Text after @page is not ignored: "@page 2" falls through to the error below.
    if (name == "page" && trim(text.substr(nameEnd)).empty()) {
        addLine(into, std::string(1, static_cast<char>(kFormFeed)), {line.number, 1});
    } else if (name == "cells" && (nameEnd == text.size() || text[nameEnd] == ' ' || text[nameEnd] == '\t')) {
        cells(line, nameEnd, into);
    } else {
        diag_.error({line.number, 1}, "unknown directive \"@" + name +
                                          "\" (the directives are @page and @cells; write \\@ for an @ at the start "
                                          "of a line)");
    }
}

// Adds one section: a separator line, the SectionStart and, if there is heading text, its line.
// The limits and titles are checked before anything is added, so a refused heading leaves the
// section list and the counts unchanged.
void Parser::heading(const SourceLine& line, bool titled) {
    const std::string text = trimRight(line.text);
    const std::size_t hashes = titled ? 1 : 2;
    std::size_t start = hashes;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    // The first unescaped "|" divides the heading from its menu title.
    std::size_t bar = std::string::npos;
    // Skips the character after a backslash, so "\|" stays in the heading and convert later turns
    // it into a plain bar.
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '|') {
            bar = i;
            break;
        }
    }
    const SourcePos pos{line.number, 1};
    // Without a bar the heading serves as the menu title too. In "# Long name | Short" the book
    // shows "Long name" and the menu "Short".
    const std::size_t shownEnd = bar == std::string::npos ? text.size() : bar;
    std::vector<Atom> shown;
    spans_ = Spans{};
    convert(line, start, shownEnd, Mode::Marked, shown);
    closeSpans("heading");
    checkUnmeantMarker(bytesOf(shown), {line.number, columnOf(text, start)}, true);
    // Trailing blanks before the "|".
    while (!shown.empty() && shown.back().kind == Atom::Space) shown.pop_back();
    std::string title;
    SourcePos titlePos{line.number, columnOf(text, start)};
    if (bar == std::string::npos) {
        for (const Atom& a : shown) {
            // Titles are plain text, so toggle codes are left out and a tab becomes a space.
            if (a.kind != Atom::Toggle) title.push_back(static_cast<char>(a.byte == '\t' ? ' ' : a.byte));
        }
    } else {
        if (!titled) {
            diag_.error({line.number, columnOf(text, bar)}, "an untitled section (##) has no menu title");
            return;
        }
        std::size_t t = bar + 1;
        while (t < text.size() && (text[t] == ' ' || text[t] == '\t')) ++t;
        titlePos = {line.number, columnOf(text, t)};
        std::vector<Atom> atoms;
        convert(line, t, text.size(), Mode::Marked, atoms);
        spans_ = Spans{};  // the menu shows no emphasis: its toggles are dropped
        for (const Atom& a : atoms) {
            if (a.kind != Atom::Toggle) title.push_back(static_cast<char>(a.byte == '\t' ? ' ' : a.byte));
        }
    }
    title = trim(title);
    if (titled && title.empty()) {
        diag_.error(pos, "a section heading (#) needs a title; \"##\" starts a section without one");
        return;
    }
    // An untitled section is accepted after titled ones, but from then on no title can follow.
    // This keeps the titled sections together at the front of the list.
    if (titled && untitledSections_ > 0) {
        diag_.error(pos, "a titled section (#) cannot follow an untitled one (##): the section menu lists the "
                         "first sections of the book (the untitled one is at line " +
                             std::to_string(lastHeading_.line) + ")");
        return;
    }
    const int sections = titledSections_ + untitledSections_;
    if (sections >= kMaxSections) {
        diag_.error(pos, "section " + std::to_string(sections + 1) + " is one more than the " +
                             std::to_string(kMaxSections) + " sections a book can hold");
        return;
    }
    if (titled && titledSections_ >= kMaxSectionTitles) {
        diag_.error(pos, "section title " + std::to_string(titledSections_ + 1) + " is one more than the " +
                             std::to_string(kMaxSectionTitles) +
                             " section titles the menu can hold (\"##\" starts a section without a title)");
        return;
    }
    if (titled && title.size() > static_cast<std::size_t>(kTitleCapacity)) {
        diag_.error(titlePos, "the section title is " + std::to_string(title.size()) + " characters long, more than " +
                                  std::to_string(kTitleCapacity) + " (a shorter menu title can follow a \"|\")");
        return;
    }
    // Asked before the separator is added, because that line would count as content of the
    // previous section. A heading with text brings its own line, so this concerns sections such as
    // a bare "##".
    if (!book_.sections.empty() && book_.sections.back().firstLine == book_.lines.size()) {
        diag_.error(book_.sections.back().pos, "this section has no lines before the next section starts");
    }
    (titled ? titledSections_ : untitledSections_) += 1;
    lastHeading_ = pos;
    // The separator holds just the hidden character and belongs to no section's start: with ten
    // lines in the book it becomes index 10 and the section begins at index 11.
    addLine(book_.lines, std::string(1, static_cast<char>(book_.settings.hiddenChar)), pos);
    SectionStart section;
    section.firstLine = book_.lines.size();
    if (titled) section.title = title;
    section.pos = pos;
    book_.sections.push_back(section);
    // In "# | Short" there is nothing to show, so the section gets its title but no heading line
    // of its own.
    if (!shown.empty()) addLine(book_.lines, bytesOf(shown), pos);
}

// The length of a list marker ("- ", "+ ", "12. ", "3) ") and its spaces at `at`, or 0.
std::size_t listMarker(std::string_view text, std::size_t at) {
    // Counts from the given offset, which lets paragraphLine pass the end of the indent. "12. "
    // gives 4 and "-   x" also gives 4, as the spaces are part of the marker.
    std::size_t i = at;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    } else {
        while (i < text.size() && i - at < 3 && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // The digit loop stops after three, so "1234. " finds a digit where the dot should be and
        // stays ordinary text, as does a year at the start of a line.
        if (i == at || i >= text.size() || (text[i] != '.' && text[i] != ')')) return 0;
        ++i;
    }
    // A space is required after the sign or number; "-5" and "3.14" are therefore text.
    if (i >= text.size() || text[i] != ' ') return 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return i - at;
}

// Adds a source line to the open paragraph or starts a new one. Nothing is wrapped here, because a
// word's place depends on the lines still to come.
void Parser::paragraphLine(const SourceLine& line) {
    const std::string text = trimRight(line.text);
    std::size_t indentEnd = 0;
    int indent = 0;
    while (indentEnd < text.size() && (text[indentEnd] == ' ' || text[indentEnd] == '\t')) {
        // A tab adds eight columns wherever it stands; it is not moved to a tab stop.
        indent += text[indentEnd] == '\t' ? 8 : 1;
        ++indentEnd;
    }
    const std::size_t marker = listMarker(text, indentEnd);
    // A continuation line loses its own indent, as the hang prefix of the first line applies. A
    // list marker starts a new paragraph instead, so items need no blank line between them.
    if (para_.active && marker == 0) {
        para_.atoms.push_back({Atom::Space, ' '});
        // Noted after the joining Space was added, so the index is that of the first atom of the
        // new line.
        para_.lineStarts.push_back({para_.atoms.size(), line.number});
        convert(line, indentEnd, text.size(), Mode::Marked, para_.atoms);
        return;
    }
    flushParagraph();
    para_.active = true;
    para_.pos = {line.number, 1};
    // For "  12. text" the first prefix is "  12. " and the hang prefix is six spaces, which sets
    // later rows under the text and not under the number.
    para_.firstPrefix = std::string(static_cast<std::size_t>(indent), ' ') + text.substr(indentEnd, marker);
    para_.hangPrefix = std::string(static_cast<std::size_t>(indent) + marker, ' ');
    para_.lineStarts.push_back({0, line.number});
    convert(line, indentEnd + marker, text.size(), Mode::Marked, para_.atoms);
}

// Whether a line that begins with `word` would be misread by the viewer: as
// a program tag, as the screen-only marker, or (a first byte 1Bh, the glyph
// "←") as a cell line, which the text window takes it for even behind a
// literal marker.
bool beginsMarker(std::string_view word) {
    return startsWith(word, "[X") || startsWith(word, "-C-") ||
           (!word.empty() && static_cast<std::uint8_t>(word[0]) == kCellLineWithAttributes);
}

// Wraps the collected paragraph and adds its lines: atoms become words, words become ranges that
// fit the width, and each range becomes a book line. Without an open paragraph it does nothing, so
// body calls it freely before each other kind of line.
void Parser::flushParagraph() {
    if (!para_.active) return;
    struct Word {
        std::string bytes;
        int width = 0;
        Spans before;  // emphasis open before the word
        Spans after;
        int sourceLine = 0;
    };
    // The emphasis walk is redone here from the toggles: spans_ already
    // holds the state at the paragraph's end, for the error below.
    std::vector<Word> words;
    Spans state;
    bool inWord = false;
    std::size_t nextStart = 0;
    int sourceLine = para_.pos.line;
    for (std::size_t ai = 0; ai < para_.atoms.size(); ++ai) {
        const Atom& a = para_.atoms[ai];
        while (nextStart < para_.lineStarts.size() && para_.lineStarts[nextStart].first <= ai) {
            sourceLine = para_.lineStarts[nextStart++].second;
        }
        // Blanks just end a word, so a run of them in the source becomes one space or one line
        // break in the book.
        if (a.kind == Atom::Space) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            words.push_back({});
            // Taken before the word's own toggles are applied, since those are already in its
            // bytes and would otherwise be switched on twice at a line start.
            words.back().before = state;
            words.back().sourceLine = sourceLine;
            inWord = true;
        }
        Word& w = words.back();
        w.bytes.push_back(static_cast<char>(a.byte));
        if (a.kind == Atom::Toggle) {
            for (std::size_t k = 0; k < 3; ++k) {
                if (a.byte == kOn[k]) state.open[k] = true;
                if (a.byte == kOff[k]) state.open[k] = false;
            }
        } else {
            // Toggles take no room on the screen: "*bold*" is six bytes with a width of 4.
            ++w.width;
        }
        w.after = state;
    }
    const int width = wrapWidth(book_.settings);
    // Lines as ranges of words.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t first = 0;
    int lineWidth = static_cast<int>(para_.firstPrefix.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first word of a line is placed without a test, so a word wider than the line stands
        // whole and is not cut.
        if (i == first) {
            lineWidth += words[i].width;
            continue;
        }
        // The 1 is the space between words. At width 72, a line of 66 takes a word of 5, as 66 + 1
        // + 5 = 72, but not one of 6.
        if (lineWidth + 1 + words[i].width <= width) {
            lineWidth += 1 + words[i].width;
            continue;
        }
        // A line must not begin with "[X", "-C-" or 1Bh, which the viewer
        // would take for a program tag, the screen-only marker or a cell
        // line: the word before comes along, or the word stays on this line
        // when it stands alone.
        std::size_t breakAt = i;
        auto startsMarker = [&](std::size_t k) {
            // An indent or an on code in front already keeps the marker away from the first byte,
            // so just an empty hang prefix with no open emphasis is at risk.
            return para_.hangPrefix.empty() && !words[k].before.any() && beginsMarker(words[k].bytes);
        };
        while (breakAt > first && startsMarker(breakAt)) --breakAt;
        // No earlier break is possible, because going back further would leave this line empty.
        // The word is kept here although the line passes the width.
        if (breakAt == first) {
            lineWidth += 1 + words[i].width;
            continue;
        }
        // The range ends before breakAt, so words that were moved along with a marker leave this
        // line.
        ranges.push_back({first, breakAt});
        first = breakAt;
        lineWidth = static_cast<int>(para_.hangPrefix.size());
        // Counts again from the new first word, since more than one may have moved down. "see" and
        // "[X:1]" make 3 + 1 + 5 = 9.
        for (std::size_t k = first; k <= i; ++k) lineWidth += (k > first ? 1 : 0) + words[k].width;
    }
    if (first < words.size()) ranges.push_back({first, words.size()});
    // Reached when every character after an indent or list marker was refused: the prefix still
    // gives a line, and the empty range tells the loop below to add no words.
    if (words.empty() && !para_.firstPrefix.empty()) ranges.push_back({0, 0});
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const auto [b, e] = ranges[r];
        std::string bytes = r == 0 ? para_.firstPrefix : para_.hangPrefix;
        if (b < e) {
            // If "*a b*" is split after "a", the first line is on, a, off and the second is on, b,
            // off. The on code of the second line comes from here and the off code of the first
            // from the end of its range.
            bytes += words[b].before.onBytes();
            for (std::size_t k = b; k < e; ++k) {
                if (k > b) bytes.push_back(' ');
                bytes += words[k].bytes;
            }
            bytes += words[e - 1].after.offBytes();
        }
        // Wrapping keeps markers off the later lines; the first line begins
        // with one only through an escape, the source line beginning there.
        if (r == 0) checkUnmeantMarker(bytes, {para_.pos.line, 1}, false);
        // Each line names the source line of its own first word, so later messages about a wrapped
        // line point near its text and not at the start of the paragraph.
        addLine(book_.lines, std::move(bytes), {b < e ? words[b].sourceLine : para_.pos.line, 1});
    }
    // Uses the spans_ that convert left at the end of the paragraph, not the local state of the
    // walk above.
    closeSpans("paragraph");
    para_ = Paragraph{};
}

// Reads a fenced block from the line after `open`; returns the index of its closing line.
std::size_t Parser::block(const std::vector<SourceLine>& lines, std::size_t open, const std::string& kind) {
    // A kind that is not known has been reported by body and is read as a marked block, so that
    // its lines are not taken for headings or directives.
    const Mode mode = kind == "raw" ? Mode::Raw : Mode::Marked;
    // Menu lines go to a list of their own and do not count as content of the section around them.
    std::vector<BookLine>& into = kind == "menu" ? book_.menuLines : book_.lines;
    spans_ = Spans{};
    std::size_t i = open + 1;
    for (; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        // Only the bare fence closes the block. An indented fence, or one with text after it, is
        // content.
        if (trimRight(line.text) == "```") break;
        // Works in plain and menu blocks. In a raw block "@cells" is text like the rest.
        if (mode == Mode::Marked && startsWith(line.text, "@cells") &&
            (line.text.size() == 6 || line.text[6] == ' ' || line.text[6] == '\t')) {
            cells(line, 6, into);
        } else {
            std::string bytes = blockLine(line, mode);
            // The menu's background lines are drawn as they stand.
            if (kind != "menu" && !startsWith(line.text, "[X") && !startsWith(line.text, "-C-")) {
                checkUnmeantMarker(bytes, {line.number, 1}, false);
            }
            addLine(into, std::move(bytes), {line.number, 1});
        }
        if (kind == "menu" && into.size() == static_cast<std::size_t>(kMaxMenuLines) + 1) {
            diag_.error({line.number, 1}, "menu background line " + std::to_string(into.size()) +
                                              " is one more than the " + std::to_string(kMaxMenuLines) +
                                              " a book can hold");
        }
    }
    if (i == lines.size()) {
        diag_.error({lines[open].number, 1}, "the block that starts here is not closed by a \"```\" line");
    }
    closeSpans("block");
    // The index of the closing fence, which the loop in body then steps past. For an unclosed
    // block it is the number of lines, so body ends as well.
    return i;
}

// Sorts each line by its first characters and hands it on. A branch that writes to the book
// flushes the open paragraph first, or its text would come out after the line that ended it.
void Parser::body(const std::vector<SourceLine>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::string text = trimRight(line.text);
        // Each blank source line gives one empty book line, so several in a row are kept as a
        // wider gap.
        if (trim(text).empty() && text.find('\f') == std::string::npos) {
            flushParagraph();
            addLine(book_.lines, "", {line.number, 1});
        } else if (startsWith(text, "%%")) {
            // a comment
        } else if (startsWith(text, "```")) {
            flushParagraph();
            const std::string kind = trim(text.substr(3));
            if (kind != "" && kind != "raw" && kind != "menu") {
                diag_.error({line.number, 4}, "unknown block \"" + kind + "\" (the blocks are ```, ```raw and "
                                              "```menu)");
            }
            // Takes the index of the closing fence, so the lines inside the block are not read a
            // second time here.
            i = block(lines, i, kind);
        } else if (startsWith(text, "# ") || startsWith(text, "#\t") || text == "#" || startsWith(text, "## ") ||
                   startsWith(text, "##\t") || text == "##") {
            flushParagraph();
            // The branch above asks for a blank or the line end after one or two hashes, so "#tag"
            // and "### x" are paragraph text and do not come here.
            heading(line, !startsWith(text, "##"));
        } else if (text.size() > 1 && text[0] == '@' && std::isalpha(static_cast<unsigned char>(text[1]))) {
            flushParagraph();
            directive(line, book_.lines);
        } else if (startsWith(text, "[X") || startsWith(text, "-C-")) {
            flushParagraph();
            addLine(book_.lines, markerLine(line), {line.number, 1});
        } else if (trim(text) == "\f") {
            flushParagraph();
            addLine(book_.lines, std::string(1, static_cast<char>(kFormFeed)), {line.number, 1});
        } else {
            paragraphLine(line);
        }
    }
    // The text may end without a blank line, and the last paragraph would otherwise be lost. It
    // also has to be done before the section check below, which counts its lines.
    flushParagraph();
    // Heading makes this check when the next section starts, so the last section needs it here.
    if (!book_.sections.empty() && book_.sections.back().firstLine == book_.lines.size()) {
        diag_.error(book_.sections.back().pos, "this section has no lines");
    }
}

BookSource Parser::run(std::string_view text) {
    const std::vector<SourceLine> lines = splitLines(text);
    const std::size_t bodyStart = frontMatter(lines);
    const std::uint8_t hidden = book_.settings.hiddenChar;
    // Waits until the whole front matter is read, because the two settings may stand in either
    // order and the clash depends on both.
    if (book_.settings.packed && isDictionaryCode(hidden)) {
        diag_.error({1, 1}, "in a packed book the hidden character cannot be " + hex2(hidden) +
                                ", which stands for a dictionary entry (choose one below 7Fh or \"packed: no\")");
    }
    body(lines, bodyStart);
    return std::move(book_);
}

}  // namespace

// Returns a book even when there were errors, with what could be read. The parser lives just for
// this call, so its counts start at zero for each text and its references do not outlast their
// objects.
BookSource parseSource(std::string_view text, const ParseOptions& options, Diagnostics& diagnostics) {
    Parser parser(options, diagnostics);
    return parser.run(text);
}

}  // namespace quire::make
