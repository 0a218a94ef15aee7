/* Front matter: finding its lines, then one setting a line. Positions are
 * 1-based lines of the whole text and character columns. */
#include "tools/quire-make/FrontMatter.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <type_traits>
#include <variant>

#include "book/BookImage.h"
#include "pc/Attributes.h"
#include "pc/CodePage437.h"
#include "pc/Utf8.h"
#include "tools/quire-make/Cells.h"
#include "tools/quire-make/Wrap.h"

namespace quire::make {

namespace {

// Splits an opening block of settings off a text and turns its lines into typed values.
// readFrontMatter first scans to the closing line and only then passes the key lines to setting(),
// which finds the row in kSettings; the row's kind chooses the reader and its field the target. A
// value that a reader refuses is reported and leaves its field as it was. applyFrontMatterTexts is
// a later step for when the character set is known, and it appends, so a second call would repeat
// the title lines.
constexpr int kMaxMargin = 40;
constexpr int kMinWidth = 10, kMaxWidth = 255;

// The carriage return is stripped too, so "---\r" from a file with CRLF line ends still equals
// "---".
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

std::string lowerCase(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of 80h and up may be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Uses the low eight bits only: 31 gives "1Fh".
std::string hex2(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    return std::string{digits[(v >> 4) & 15], digits[v & 15]} + "h";
}

// Counts decoded characters, not bytes, so a multi-byte character before the index adds one
// column. In "title: x" the value at byte 7 is column 8.
int columnOf(std::string_view line, std::size_t byteIndex) {
    int column = 1;
    for (std::size_t i = 0; i < byteIndex && i < line.size();) {
        i += utf8Step(decodeUtf8(line, i));
        ++column;
    }
    return column;
}

// The text is a view into the caller's text and holds only as long as that does.
struct Line {
    std::string_view text;
    int number = 0;
};

// The name must run straight into its colon: "title: x" is a key line, while "bar colour: x" is
// not, because the blank stops the scan.
bool isKeyLine(std::string_view t) {
    std::size_t i = 0;
    // The first character must be a letter, so a line such as "12:30" is no key.
    if (i >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i]))) return false;
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-' || t[i] == '_')) ++i;
    return i < t.size() && t[i] == ':';
}

// Compares exactly, so the caller must fold case and blanks first.
std::optional<int> colourNumber(const std::string& name) {
    static const std::pair<const char*, int> names[] = {
        {"black", kBlack},          {"blue", kBlue},           {"green", kGreen},
        {"cyan", kCyan},            {"red", kRed},             {"magenta", kMagenta},
        {"brown", kBrown},          {"light grey", kLightGrey}, {"light gray", kLightGrey},
        {"grey", kLightGrey},       {"gray", kLightGrey},       {"dark grey", kDarkGrey},
        {"dark gray", kDarkGrey},   {"light blue", kLightBlue}, {"light green", kLightGreen},
        {"light cyan", kLightCyan}, {"light red", kLightRed},   {"light magenta", kLightMagenta},
        {"yellow", kYellow},        {"white", kWhite},
    };
    for (const auto& [n, v] : names) {
        if (name == n) return v;
    }
    return std::nullopt;
}

// An attribute byte is tried first, then the words. "White  on Blue" becomes "white on blue"; " on
// " is found at 5, which gives "white" before it and "blue" from 9.
std::optional<std::uint8_t> colourValue(const std::string& value, SourcePos pos, Diagnostics& diag) {
    if (const std::optional<int> v = hexByte(value)) return static_cast<std::uint8_t>(*v);
    std::string words;
    for (char c : lowerCase(value)) {
        if (c == ' ' || c == '\t') {
            // Leading blanks are dropped and a run becomes one space, as "light  grey" must match
            // the table's "light grey".
            if (!words.empty() && words.back() != ' ') words.push_back(' ');
        } else {
            words.push_back(c);
        }
    }
    const std::size_t on = words.find(" on ");
    if (on != std::string::npos) {
        const std::optional<int> fg = colourNumber(words.substr(0, on));
        const std::optional<int> bg = colourNumber(words.substr(on + 4));
        // An unknown name on either side falls through to the same error as a missing " on ".
        if (fg && bg) return composeAttribute(*fg, *bg);
    }
    diag.error(pos, "a colour is \"FOREGROUND on BACKGROUND\" with the PC colour names (black, blue, green, cyan, "
                    "red, magenta, brown, light grey, dark grey, light blue, light green, light cyan, light red, "
                    "light magenta, yellow, white) or an attribute byte such as 1Fh, not \"" + value + "\"");
    return std::nullopt;
}

// Takes plain digits only, so a sign or a blank is refused. Leading zeros are accepted: "0012" is
// 12.
std::optional<int> numberValue(const std::string& value, SourcePos pos, int low, int high, const std::string& key,
                               Diagnostics& diag) {
    // At most four characters keeps stoi below from overflowing; "12345" is refused before it gets
    // there.
    bool digits = !value.empty() && value.size() <= 4;
    for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    // The -1 is never returned, because the test below refuses the value when digits is false.
    const int n = digits ? std::stoi(value) : -1;
    if (!digits || n < low || n > high) {
        diag.error(pos, key + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                            ", not \"" + value + "\"");
        return std::nullopt;
    }
    return n;
}

// The value without the quotes YAML allows around it.
std::string unquoted(std::string v) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Escapes inside the quotes are left as written.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// ---- The settings ----------------------------------------------------------------
// Every setting a front matter knows, one row each: its name, the kind of
// value it takes, the bounds of a number (or the most lines of a repeated
// text), and the field the value goes to. Names are read after folding case,
// "color" to "colour" and "_" to "-"; the table's order is the order the
// messages list them in.
enum class Kind {
    Text,         // a UTF-8 text, converted once the character set is known
    RepeatedText, // one more line of a text that may be given several times
    Number,       // a number within the bounds
    Colour,       // "FOREGROUND on BACKGROUND" or an attribute byte
    Output,       // none, print or print-and-file
    YesNo,        // yes or no
    Character,    // one character of code page 437 or its code
    Replacement,  // a UTF-8 text kept as it is
};

using Field = std::variant<std::uint8_t BookSettings::*, int BookSettings::*, bool BookSettings::*,
                           std::optional<std::string> BookSettings::*,
                           std::optional<std::pair<std::string, SourcePos>> FrontMatter::*,
                           std::vector<std::pair<std::string, SourcePos>> FrontMatter::*>;

// Kind and field must agree. For the text kinds a wrong pairing makes std::get throw; for the
// others it may store a converted value or nothing at all.
struct Setting {
    const char* key;
    Kind kind;
    int low, high;  // a number's bounds; of a repeated text, high is its most lines
    Field field;
    const char* lines = nullptr;  // a repeated text: what its lines are called
};

// A key must be spelled as settingKey returns it (lower case, "-" and "colour"), or no front
// matter can reach its row.
const Setting kSettings[] = {
    {"short-title", Kind::Text, 0, 0, &FrontMatter::shortTitle},
    {"title", Kind::RepeatedText, 0, kMaxTitleLines, &FrontMatter::titles, "title"},
    {"info", Kind::RepeatedText, 0, kMaxInfoLines, &FrontMatter::infos, "information"},
    {"margin", Kind::Number, 0, kMaxMargin, &BookSettings::margin},
    {"width", Kind::Number, kMinWidth, kMaxWidth, &BookSettings::width},
    {"scheme", Kind::Number, 0, 18, &BookSettings::scheme},
    {"bar-colour", Kind::Colour, 0, 0, &BookSettings::barAttr},
    {"text-colour", Kind::Colour, 0, 0, &BookSettings::normalAttr},
    {"bold-colour", Kind::Colour, 0, 0, &BookSettings::boldAttr},
    {"italic-colour", Kind::Colour, 0, 0, &BookSettings::italicAttr},
    {"underline-colour", Kind::Colour, 0, 0, &BookSettings::underlineAttr},
    {"menu-colour", Kind::Colour, 0, 0, &BookSettings::menuWindowAttr},
    {"menu-highlight", Kind::Colour, 0, 0, &BookSettings::menuHighlightAttr},
    {"menu-style", Kind::Number, 0, 50, &BookSettings::menuStyle},
    {"output", Kind::Output, 0, 0, &BookSettings::output},
    {"hidden-char", Kind::Character, 0, 0, &BookSettings::hiddenChar},
    {"packed", Kind::YesNo, 0, 0, &BookSettings::packed},
    {"replacement", Kind::Replacement, 0, 0, &BookSettings::replacement},
};

// "a, b and c" of the settings' names.
std::string listOfSettings() {
    std::string out;
    const std::size_t n = std::size(kSettings);
    for (std::size_t k = 0; k < n; ++k) {
        // The last name is joined by " and ", the others by commas.
        if (k > 0) out += k + 1 == n ? " and " : ", ";
        out += kSettings[k].key;
    }
    return out;
}

// The readers of the other kinds: the value, or nothing (after an error)
// when the value is not one the kind takes.
std::optional<std::uint8_t> outputValue(const std::string& value, SourcePos valuePos, Diagnostics& diag) {
    // Compares a lower-case copy, so the message can still quote the value as written.
    const std::string v = lowerCase(value);
    if (v == "none" || v == "0") return 0;
    if (v == "print" || v == "1") return 1;
    if (v == "print-and-file" || v == "print and file" || v == "2") return 2;
    diag.error(valuePos, "output is none, print or print-and-file, not \"" + value + "\"");
    return std::nullopt;
}

std::optional<bool> yesNoValue(const Setting& s, const std::string& value, SourcePos valuePos, Diagnostics& diag) {
    const std::string v = lowerCase(value);
    if (v == "yes" || v == "true") return true;
    if (v == "no" || v == "false") return false;
    diag.error(valuePos, std::string(s.key) + " is yes or no, not \"" + value + "\"");
    return std::nullopt;
}

std::optional<std::uint8_t> characterValue(const std::string& value, SourcePos valuePos, Diagnostics& diag) {
    std::optional<std::uint8_t> code;
    // A value that hexByte accepts is taken as a code and never as text.
    if (const std::optional<int> h = hexByte(value)) {
        code = static_cast<std::uint8_t>(*h);
    } else {
        const Utf8Char c = decodeUtf8(value);
        // The one character must fill the whole value, so two characters are refused rather than
        // cut to the first.
        if (c.status == Utf8Status::Valid && static_cast<std::size_t>(c.length) == value.size()) {
            code = glyphToCp437(c.value);
        }
    }
    if (!code) {
        diag.error(valuePos, "hidden-char must be one character of code page 437 or a code such as 1Fh, not \"" +
                                 value + "\"");
        return std::nullopt;
    }
    // Dictionary codes are not tested here, because "packed" may stand on a later line;
    // readFrontMatter tests them once every line is read.
    if (*code == 0x00 || *code == kLiteralMarker || *code == kCellLineWithAttributes || *code == ' ' ||
        *code == kCR || *code == kTab || *code == kFormFeed || isToggleByte(*code)) {
        diag.error(valuePos, "the hidden character cannot be " + hex2(*code) +
                                 ": a line holding only it would not read as a hidden line");
        return std::nullopt;
    }
    return code;
}

// A key as the table spells it: lower case, "color" as "colour", "_" as "-".
std::string settingKey(std::string_view rawKey) {
    std::string key = lowerCase(std::string(rawKey));
    // "text_color" becomes "text_colour" here and "text-colour" below. "colour" does not contain
    // "color", so the full spelling passes through unchanged.
    if (const std::size_t at = key.find("color"); at != std::string::npos) key.replace(at, 5, "colour");
    std::replace(key.begin(), key.end(), '_', '-');
    return key;
}

// The one setting `rawKey: value`; `seen` holds the settings given so far.
void setting(const std::string& rawKey, const std::string& value, SourcePos keyPos, SourcePos valuePos,
             std::vector<std::string>& seen, BookSettings& settings, FrontMatter& front, Diagnostics& diag) {
    const std::string key = settingKey(rawKey);
    const auto row = std::find_if(std::begin(kSettings), std::end(kSettings),
                                  [&key](const Setting& s) { return key == s.key; });
    if (row == std::end(kSettings)) {
        // The message quotes the key as written, so the writer can find it in the text.
        diag.warning(keyPos, "unknown setting \"" + rawKey + "\" left out (the settings are " + listOfSettings() + ")");
        return;
    }
    const Setting& s = *row;
    // Repeated texts may come again by design. The others are compared in folded form, so
    // "text-color" after "text_colour" counts as given twice.
    if (s.kind != Kind::RepeatedText) {
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            diag.error(keyPos, "the setting \"" + key + "\" is given twice");
            return;
        }
        // Noted before the value is read, so a second line is an error even if the first had a bad
        // value.
        seen.push_back(key);
    }
    // Stores a value in the row's field of `settings`.
    auto store = [&](auto v) {
        // The lambda is compiled for every alternative of the variant, and "if constexpr" drops
        // the assignments that would not fit. Text fields match no branch; the switch below writes
        // those itself.
        std::visit(
            [&](auto field) {
                using Member = decltype(field);
                if constexpr (std::is_same_v<Member, std::uint8_t BookSettings::*>) {
                    settings.*field = static_cast<std::uint8_t>(v);
                } else if constexpr (std::is_same_v<Member, int BookSettings::*>) {
                    settings.*field = static_cast<int>(v);
                } else if constexpr (std::is_same_v<Member, bool BookSettings::*>) {
                    settings.*field = static_cast<bool>(v);
                }
            },
            s.field);
    };
    switch (s.kind) {
    case Kind::Text:
        front.*std::get<std::optional<std::pair<std::string, SourcePos>> FrontMatter::*>(s.field) =
            std::pair{value, valuePos};
        break;
    case Kind::RepeatedText: {
        auto& lines = front.*std::get<std::vector<std::pair<std::string, SourcePos>> FrontMatter::*>(s.field);
        // Once the limit is reached, the lines already held stay and the new one is dropped.
        if (lines.size() >= static_cast<std::size_t>(s.high)) {
            diag.warning(keyPos, "more than " + std::to_string(s.high) + " " + s.lines +
                                     " lines: this one is left out");
            return;
        }
        lines.push_back({value, valuePos});
        break;
    }
    case Kind::Number:
        // On a bad number the reader has already reported the error, and the field keeps its
        // earlier value.
        if (const std::optional<int> n = numberValue(value, valuePos, s.low, s.high, s.key, diag)) store(*n);
        break;
    case Kind::Colour:
        if (const std::optional<std::uint8_t> attr = colourValue(value, valuePos, diag)) store(*attr);
        break;
    case Kind::Output:
        if (const std::optional<std::uint8_t> v = outputValue(value, valuePos, diag)) store(*v);
        break;
    case Kind::YesNo:
        if (const std::optional<bool> v = yesNoValue(s, value, valuePos, diag)) store(*v);
        break;
    case Kind::Character:
        if (const std::optional<std::uint8_t> code = characterValue(value, valuePos, diag)) store(*code);
        break;
    case Kind::Replacement:
        settings.*std::get<std::optional<std::string> BookSettings::*>(s.field) = value;
        break;
    }
}

}  // namespace

// Folds the key just as setting() does, so both agree on what a setting is.
bool isSettingName(std::string_view rawKey) {
    const std::string key = settingKey(rawKey);
    return std::any_of(std::begin(kSettings), std::end(kSettings), [&key](const Setting& s) { return key == s.key; });
}

// With capacity 10, "The quick brown fox" has room for 7, finds the space at 3 and gives "The...".
std::string shortenAtWord(std::string_view text, std::size_t capacity) {
    if (text.size() <= capacity) return std::string(text);
    // Three places are set aside for the dots.
    const std::size_t room = capacity >= 3 ? capacity - 3 : 0;
    // One character past the room is searched too, so a word that ends exactly there stays whole:
    // "Shorter text" at capacity 10 gives "Shorter...".
    std::size_t cut = text.substr(0, room + 1).rfind(' ');
    // Without a space in the later half the cut falls inside a word, as backing up would lose too
    // much: "A wonderful" at capacity 10 gives "A wonde...".
    if (cut == std::string_view::npos || cut < room / 2) cut = room;
    std::string out(text.substr(0, cut));
    // Avoids endings such as "one,...".
    while (!out.empty() && (out.back() == ' ' || out.back() == ',' || out.back() == ';' || out.back() == ':')) {
        out.pop_back();
    }
    return out + "...";
}

FrontMatter readFrontMatter(std::string_view text, BookSettings& settings, Diagnostics& diag) {
    FrontMatter front;
    std::size_t start = 0;
    // A byte order mark would keep the first line from equalling "---". Offsets still count from
    // the start of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    std::vector<Line> lines;
    std::size_t at = start;
    std::size_t end = std::string_view::npos;
    int number = 1;
    bool closed = false;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view l = text.substr(at, lineEnd - at);
        const std::string t = trim(l);
        if (number == 1) {
            if (t != "---") return front;
        } else if (t == "---" || t == "...") {
            // The body begins after the newline, or is empty when the closing line ends the text.
            end = nl == std::string_view::npos ? text.size() : nl + 1;
            closed = true;
            break;
        } else {
            // Looks at the untrimmed line, since the indent is what marks a continuation.
            const bool continuation = !l.empty() && (l[0] == ' ' || l[0] == '\t' || l[0] == '-');
            // One line of ordinary prose makes the whole text body, as when a rule opens it.
            if (!t.empty() && t[0] != '#' && t.substr(0, 2) != "%%" && !continuation && !isKeyLine(t)) return front;
            // Lines are only collected here, so a block that proves to be text has changed no
            // setting.
            lines.push_back({l, number});
        }
        ++number;
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    if (!closed) return front;
    front.bodyOffset = end;
    front.bodyLine = number + 1;
    std::vector<std::string> seen;
    for (const Line& line : lines) {
        const std::string_view l = line.text;
        // The indent is tested apart from isKeyLine, because the trimmed form of a nested "  name:
        // x" would pass as a key. Comments and list items fail isKeyLine by their first character.
        if (l.empty() || !isKeyLine(trim(l)) || l[0] == ' ' || l[0] == '\t') continue;
        // The first colon ends the key, so "title: Part 1: Start" keeps "Part 1: Start" as its
        // value.
        const std::size_t colon = l.find(':');
        // Blanks are stepped over so that the reported column is where the value begins, at its
        // quote if it has one.
        std::size_t v = colon + 1;
        while (v < l.size() && (l[v] == ' ' || l[v] == '\t')) ++v;
        setting(trim(l.substr(0, colon)), unquoted(trim(l.substr(v))), {line.number, 1},
                {line.number, columnOf(l, v)}, seen, settings, front, diag);
    }
    // Settings come in any order, so this pair can only be judged after the loop. The error points
    // to the top because no single line need be at fault.
    if (settings.packed && isDictionaryCode(settings.hiddenChar)) {
        diag.error({1, 1}, "in a packed book the hidden character cannot be " + hex2(settings.hiddenChar) +
                               ", which stands for a dictionary entry (choose one below 7Fh or \"packed: no\")");
    }
    return front;
}

void applyFrontMatterTexts(const FrontMatter& front, BookSettings& s, Charset& charset, Diagnostics& diag) {
    auto convert = [&](const std::pair<std::string, SourcePos>& v, std::size_t capacity, const char* what) {
        // Converted before it is measured, since the capacity counts code page bytes and one
        // character may take three bytes in UTF-8.
        std::string text = expandTabs(charset.text(v.first, v.second));
        for (char& c : text) {
            // These texts are single lines, so a form feed or a leftover tab becomes a space.
            if (c == '\f' || c == '\t') c = ' ';
        }
        const std::string shortened = shortenAtWord(text, capacity);
        // The two differ only if something was cut, so a text that fits gives no warning.
        if (shortened != text) {
            diag.warning(v.second, std::string(what) + " is " + std::to_string(text.size()) +
                                       " characters long, more than " + std::to_string(capacity) + "; shortened to \"" +
                                       glyphsToUtf8(shortened) + "\"");
        }
        return shortened;
    };
    if (front.shortTitle) s.shortTitle = convert(*front.shortTitle, kShortTitleCapacity, "the short title");
    for (const auto& t : front.titles) s.titleLines.push_back(convert(t, kTitleCapacity, "the title line"));
    for (const auto& t : front.infos) s.infoLines.push_back(convert(t, kInfoCapacity, "the information line"));
}

}  // namespace quire::make
