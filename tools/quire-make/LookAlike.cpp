/* Look-alike and shortcode tables. A look-alike names its code page 437
 * glyph and, for where the glyph's code cannot stand in a text line (the
 * codes the viewer reads as emphasis toggles, as the hidden character or as
 * blanks), a plain ASCII form. Both tables are sorted, as the build checks. The emoji properties come from ICU's character
 * database; looking them up creates nothing. */
#include "tools/quire-make/LookAlike.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quire::make {

namespace {

// Helps fit characters from outside code page 437 into a book, from two constant tables and ICU's
// character properties. lookAlike finds a replacement for one character by binary search, and
// resolveShortcodes turns :name: marks in a text into UTF-8. Nothing here changes after the build,
// so calls do not affect one another. Order still matters to a caller that uses both: shortcodes
// come first, because what they give may itself need a look-alike, as white_check_mark gives
// U+2705, which has a row of its own.
struct LookAlikeEntry {
    // The search key, so a new row must go in its numeric place. The build check lets equal
    // neighbours pass, but lower_bound stops at the first, so a second row for the same character
    // would never be found.
    char32_t ch;
    // One or more bytes, so a replacement can be wider than the character: U+2501 becomes the
    // single byte CDh, U+2014 becomes "--" and U+2318 becomes "Cmd". The string ends at its zero
    // byte, so code 00h cannot be part of a glyph.
    const char* glyph;  // code page 437 bytes
    // Its length may differ from the glyph's: U+21D4 is one byte as a glyph but three characters
    // as "<->". Code that lines up columns must measure the form it really puts in.
    const char* plain;  // where the glyph cannot stand; nullptr: none
};

// Sorted by character.
constexpr LookAlikeEntry kLookAlikes[] = {
    {0x00AF, "-", nullptr},       // ¯ macron
    {0x00D7, "x", nullptr},        // × multiplication sign
    {0x0254, "o", nullptr},       // ɔ (phonetic letters as their Latin ones)
    {0x0259, "e", nullptr},       // ə
    {0x025B, "e", nullptr},       // ɛ
    {0x026A, "i", nullptr},       // ɪ
    {0x028A, "u", nullptr},       // ʊ
    {0x02C2, "<", nullptr},       // ˂ modifier arrowheads
    {0x02C3, ">", nullptr},       // ˃
    {0x02C4, "^", nullptr},       // ˄
    {0x02C5, "v", nullptr},       // ˅
    {0x02C9, "-", nullptr},       // ˉ
    {0x2014, "--", nullptr},  // — an em dash as typewriters wrote it
    {0x2015, "--", nullptr},  // ―
    {0x2023, "\x10", ">"},     // ‣ triangular bullet
    {0x2043, "-", nullptr},        // ⁃ hyphen bullet
    {0x2049, "!?", nullptr},       // ⁉
    {0x2139, "i", nullptr},        // ℹ information source
    {0x21D0, "\x1B", "<-"},     // ⇐
    {0x21D1, "\x18", "^"},     // ⇑
    {0x21D2, "\x1A", "->"},     // ⇒
    {0x21D3, "\x19", "v"},     // ⇓
    {0x21D4, "\x1D", "<->"},     // ⇔
    {0x21D5, "\x12", "^v"},     // ⇕
    {0x21E6, "\x1B", "<-"},     // ⇦
    {0x21E7, "\x18", "^"},     // ⇧
    {0x21E8, "\x1A", "->"},     // ⇨
    {0x21E9, "\x19", "v"},     // ⇩
    {0x21FE, "\x1A", "->"},     // ⇾
    {0x2318, "Cmd", nullptr},      // ⌘ the command key, by its name
    {0x2501, "\xCD", nullptr},     // ━ heavy lines drawn double
    {0x2503, "\xBA", nullptr},     // ┃
    {0x2504, "\xC4", nullptr},     // ┄ dashed lines drawn solid
    {0x2505, "\xCD", nullptr},     // ┅
    {0x2506, "\xB3", nullptr},     // ┆
    {0x2507, "\xBA", nullptr},     // ┇
    {0x2508, "\xC4", nullptr},     // ┈
    {0x2509, "\xCD", nullptr},     // ┉
    {0x250A, "\xB3", nullptr},     // ┊
    {0x250B, "\xBA", nullptr},     // ┋
    {0x250F, "\xC9", nullptr},     // ┏
    {0x2513, "\xBB", nullptr},     // ┓
    {0x2517, "\xC8", nullptr},     // ┗
    {0x251B, "\xBC", nullptr},     // ┛
    {0x2523, "\xCC", nullptr},     // ┣
    {0x252B, "\xB9", nullptr},     // ┫
    {0x2533, "\xCB", nullptr},     // ┳
    {0x253B, "\xCA", nullptr},     // ┻
    {0x254B, "\xCE", nullptr},     // ╋
    {0x254C, "\xC4", nullptr},     // ╌
    {0x254D, "\xCD", nullptr},     // ╍
    {0x254E, "\xB3", nullptr},     // ╎
    {0x254F, "\xBA", nullptr},     // ╏
    {0x256D, "\xDA", nullptr},     // ╭ rounded corners drawn square
    {0x256E, "\xBF", nullptr},     // ╮
    {0x256F, "\xD9", nullptr},     // ╯
    {0x2570, "\xC0", nullptr},     // ╰
    {0x2574, "\xC4", nullptr},     // ╴
    {0x2576, "\xC4", nullptr},     // ╶
    {0x2578, "\xCD", nullptr},     // ╸
    {0x257A, "\xCD", nullptr},     // ╺
    {0x25AA, "\xFE", nullptr},     // ▪
    {0x25AB, "\xFE", nullptr},     // ▫
    {0x25B2, "\x1E", "^"},   // ▲
    {0x25B3, "\x1E", "^"},     // △
    {0x25B4, "\x1E", "^"},     // ▴
    {0x25B6, "\x10", ">"},     // ▶
    {0x25B7, "\x10", ">"},     // ▷
    {0x25B8, "\x10", ">"},     // ▸
    {0x25B9, "\x10", ">"},     // ▹
    {0x25BA, "\x10", ">"},   // ► (glyphs of the code page whose codes cannot stand in a text line)
    {0x25BC, "\x1F", "v"},   // ▼
    {0x25BD, "\x1F", "v"},     // ▽
    {0x25BE, "\x1F", "v"},     // ▾
    {0x25BF, "\x1F", "v"},     // ▿
    {0x25C0, "\x11", "<"},     // ◀
    {0x25C1, "\x11", "<"},     // ◁
    {0x25C2, "\x11", "<"},     // ◂
    {0x25C3, "\x11", "<"},     // ◃
    {0x25C4, "\x11", "<"},   // ◄
    {0x25C6, "\x04", "*"},     // ◆
    {0x25C7, "\x04", "*"},     // ◇
    {0x25CB, "\x09", "o"},   // ○
    {0x25CF, "\x07", "*"},     // ●
    {0x25E6, "\x09", "o"},     // ◦
    {0x25FB, "\xFE", nullptr},     // ◻
    {0x25FC, "\xFE", nullptr},     // ◼
    {0x25FD, "\xFE", nullptr},     // ◽
    {0x25FE, "\xFE", nullptr},     // ◾
    {0x2600, "\x0F", "*"},     // ☀
    {0x2605, "*", nullptr},        // ★
    {0x2606, "*", nullptr},        // ☆
    {0x2611, "\xFB", nullptr},     // ☑
    {0x2612, "x", nullptr},        // ☒
    {0x261A, "\x1B", "<-"},     // ☚
    {0x261B, "\x1A", "->"},     // ☛
    {0x261C, "\x1B", "<-"},     // ☜
    {0x261D, "\x18", "^"},     // ☝
    {0x261E, "\x1A", "->"},     // ☞
    {0x261F, "\x19", "v"},     // ☟
    {0x2639, "\x02", ":("},     // ☹ (the dark face)
    {0x2640, "\x0C", nullptr},  // ♀
    {0x2660, "\x06", "*"},     // ♠
    {0x2661, "\x03", "<3"},     // ♡
    {0x2662, "\x04", "*"},     // ♢
    {0x2663, "\x05", "*"},     // ♣
    {0x2664, "\x06", "*"},     // ♤
    {0x2665, "\x03", "<3"},     // ♥
    {0x2666, "\x04", "*"},     // ♦
    {0x2667, "\x05", "*"},     // ♧
    {0x266A, "\x0D", nullptr},  // ♪
    {0x26A0, "!", nullptr},        // ⚠ warning sign
    {0x26AA, "\x09", "o"},     // ⚪
    {0x26AB, "\x07", "*"},     // ⚫
    {0x26AC, "\x09", "o"},     // ⚬
    {0x2705, "\xFB", nullptr},     // ✅
    {0x2713, "\xFB", nullptr},     // ✓
    {0x2714, "\xFB", nullptr},     // ✔
    {0x2715, "x", nullptr},        // ✕
    {0x2716, "x", nullptr},        // ✖
    {0x2717, "x", nullptr},        // ✗
    {0x2718, "x", nullptr},        // ✘
    {0x2722, "*", nullptr},        // ✢ .. ✯ stars and asterisks
    {0x2723, "*", nullptr},
    {0x2724, "*", nullptr},
    {0x2725, "*", nullptr},
    {0x2726, "*", nullptr},
    {0x2727, "*", nullptr},
    {0x272A, "*", nullptr},
    {0x272B, "*", nullptr},
    {0x272C, "*", nullptr},
    {0x272D, "*", nullptr},
    {0x272E, "*", nullptr},
    {0x272F, "*", nullptr},
    {0x2730, "*", nullptr},
    {0x2731, "*", nullptr},
    {0x2732, "*", nullptr},
    {0x2733, "*", nullptr},
    {0x2734, "*", nullptr},
    {0x2735, "*", nullptr},
    {0x273A, "*", nullptr},
    {0x2747, "*", nullptr},        // ❇
    {0x274C, "x", nullptr},        // ❌
    {0x274E, "x", nullptr},        // ❎
    {0x2753, "?", nullptr},        // ❓ (a question mark, not a lost character)
    {0x2754, "?", nullptr},        // ❔
    {0x2755, "!", nullptr},        // ❕
    {0x2757, "!", nullptr},        // ❗
    {0x2762, "!", nullptr},        // ❢
    {0x2763, "!", nullptr},        // ❣
    {0x2764, "\x03", "<3"},     // ❤
    {0x2765, "\x03", "<3"},     // ❥
    {0x276E, "<", nullptr},       // ❮
    {0x276F, ">", nullptr},       // ❯
    {0x2794, "\x1A", "->"},     // ➔ .. ➾ arrows to the right
    {0x2798, "\x1A", "->"},
    {0x2799, "\x1A", "->"},
    {0x279A, "\x1A", "->"},
    {0x279B, "\x1A", "->"},
    {0x279C, "\x1A", "->"},
    {0x279D, "\x1A", "->"},
    {0x279E, "\x1A", "->"},
    {0x279F, "\x1A", "->"},
    {0x27A0, "\x1A", "->"},
    {0x27A1, "\x1A", "->"},     // ➡
    {0x27A2, "\x10", ">"},
    {0x27A3, "\x10", ">"},
    {0x27A4, "\x10", ">"},     // ➤
    {0x27A5, "\x1A", "->"},
    {0x27A6, "\x1A", "->"},
    {0x27A7, "\x10", ">"},
    {0x27A8, "\x1A", "->"},
    {0x27A9, "\x1A", "->"},
    {0x27AA, "\x1A", "->"},
    {0x27AB, "\x1A", "->"},
    {0x27AC, "\x1A", "->"},
    {0x27AD, "\x1A", "->"},
    {0x27AE, "\x1A", "->"},
    {0x27AF, "\x1A", "->"},
    {0x27B1, "\x1A", "->"},
    {0x27B2, "\x1A", "->"},
    {0x27B3, "\x1A", "->"},
    {0x27B4, "\x1A", "->"},
    {0x27B5, "\x1A", "->"},
    {0x27B6, "\x1A", "->"},
    {0x27B7, "\x1A", "->"},
    {0x27B8, "\x1A", "->"},
    {0x27B9, "\x1A", "->"},
    {0x27BA, "\x1A", "->"},
    {0x27BB, "\x1A", "->"},
    {0x27BC, "\x1A", "->"},
    {0x27BD, "\x1A", "->"},
    {0x27BE, "\x1A", "->"},
    {0x27F5, "\x1B", "<-"},     // ⟵
    {0x27F6, "\x1A", "->"},     // ⟶
    {0x27F7, "\x1D", "<->"},     // ⟷
    {0x27F8, "\x1B", "<-"},     // ⟸
    {0x27F9, "\x1A", "->"},     // ⟹
    {0x27FA, "\x1D", "<->"},     // ⟺
    {0x2B05, "\x1B", "<-"},     // ⬅
    {0x2B06, "\x18", "^"},     // ⬆
    {0x2B07, "\x19", "v"},     // ⬇
    {0x2B0C, "\x1D", "<->"},     // ⬌
    {0x2B0D, "\x12", "^v"},     // ⬍
    {0x2B1B, "\xFE", nullptr},     // ⬛
    {0x2B24, "\x07", "*"},     // ⬤
    {0x2B50, "*", nullptr},        // ⭐
    {0x2B55, "\x09", "o"},     // ⭕
    {0x2B95, "\x1A", "->"},     // ⮕
    {0xFFFD, "?", nullptr},       // � the replacement character is drawn as one
    {0x1F192, "COOL", nullptr},    // 🆒
    {0x1F193, "FREE", nullptr},    // 🆓
    {0x1F195, "NEW", nullptr},     // 🆕
    {0x1F196, "NG", nullptr},      // 🆖
    {0x1F197, "OK", nullptr},      // 🆗
    {0x1F198, "SOS", nullptr},     // 🆘
    {0x1F199, "UP!", nullptr},     // 🆙
    {0x1F31F, "*", nullptr},       // 🌟
    {0x1F3B5, "\x0D", nullptr},    // 🎵
    {0x1F3B6, "\x0E", nullptr},    // 🎶
    {0x1F446, "\x18", "^"},    // 👆
    {0x1F447, "\x19", "v"},    // 👇
    {0x1F448, "\x1B", "<-"},    // 👈
    {0x1F449, "\x1A", "->"},    // 👉
    {0x1F44D, "+1", nullptr},      // 👍
    {0x1F44E, "-1", nullptr},      // 👎
    {0x1F499, "\x03", "<3"},    // 💙 .. 💜
    {0x1F49A, "\x03", "<3"},
    {0x1F49B, "\x03", "<3"},
    {0x1F49C, "\x03", "<3"},
    {0x1F4AF, "100", nullptr},     // 💯
    {0x1F519, "BACK", nullptr},    // 🔙
    {0x1F51A, "END", nullptr},     // 🔚
    {0x1F51B, "ON!", nullptr},     // 🔛
    {0x1F51C, "SOON", nullptr},    // 🔜
    {0x1F51D, "TOP", nullptr},     // 🔝
    {0x1F51F, "10", nullptr},      // 🔟
    {0x1F534, "\x07", "*"},    // 🔴 🔵 and the coloured circles: a dot
    {0x1F535, "\x07", "*"},
    {0x1F536, "\x04", "*"},    // 🔶 .. 🔹 diamonds
    {0x1F537, "\x04", "*"},
    {0x1F538, "\x04", "*"},
    {0x1F539, "\x04", "*"},
    {0x1F53A, "\x1E", "^"},    // 🔺
    {0x1F53B, "\x1F", "v"},    // 🔻
    {0x1F53C, "\x1E", "^"},    // 🔼
    {0x1F53D, "\x1F", "v"},    // 🔽
    {0x1F5F8, "\xFB", nullptr},    // 🗸
    {0x1F600, "\x01", ":)"},    // 😀 .. 😊 smiling faces
    {0x1F601, "\x01", ":)"},
    {0x1F603, "\x01", ":)"},
    {0x1F604, "\x01", ":)"},
    {0x1F60A, "\x01", ":)"},
    {0x1F642, "\x01", ":)"},    // 🙂
    {0x1F7E0, "\x07", "*"},    // 🟠 .. 🟤
    {0x1F7E1, "\x07", "*"},
    {0x1F7E2, "\x07", "*"},
    {0x1F7E3, "\x07", "*"},
    {0x1F7E4, "\x07", "*"},
    {0x1F7E5, "\xFE", nullptr},    // 🟥 .. 🟫 squares
    {0x1F7E6, "\xFE", nullptr},
    {0x1F7E7, "\xFE", nullptr},
    {0x1F7E8, "\xFE", nullptr},
    {0x1F7E9, "\xFE", nullptr},
    {0x1F7EA, "\xFE", nullptr},
    {0x1F7EB, "\xFE", nullptr},
};

// Maps a name to the text that replaces it. Both pointers refer to string literals, which live as
// long as the program, so a row can be used without copying.
struct Shortcode {
    // Written without the colons and only with characters that shortcodeChar accepts; a name with
    // a capital or a space could never match. The order is by byte value, so "+1" comes before
    // "-1", both before "100", and "e-mail" before "earth_africa".
    const char* name;
    // May hold several code points: "one" is the digit 1 followed by U+FE0F and U+20E3, and
    // "technologist" joins two emoji with U+200D. Code that reads the result must not expect one
    // character for one name. The escapes become UTF-8 only if the compiler's narrow character set
    // is UTF-8.
    const char* utf8;
};

// GitHub's names for the emoji READMEs use most; sorted by name.
constexpr Shortcode kShortcodes[] = {
    {"+1", "\U0001F44D"},
    {"-1", "\U0001F44E"},
    {"100", "\U0001F4AF"},
    {"alarm_clock", "\u23F0"},
    {"alien", "\U0001F47D"},
    {"anchor", "\u2693"},
    {"arrow_backward", "\u25C0"},
    {"arrow_down", "\u2B07"},
    {"arrow_down_small", "\U0001F53D"},
    {"arrow_forward", "\u25B6"},
    {"arrow_left", "\u2B05"},
    {"arrow_right", "\u27A1"},
    {"arrow_up", "\u2B06"},
    {"arrow_up_down", "\u2195"},
    {"arrow_up_small", "\U0001F53C"},
    {"art", "\U0001F3A8"},
    {"asterisk", "*\uFE0F\u20E3"},
    {"back", "\U0001F519"},
    {"ballot_box_with_check", "\u2611"},
    {"bangbang", "\u203C"},
    {"bar_chart", "\U0001F4CA"},
    {"beer", "\U0001F37A"},
    {"beers", "\U0001F37B"},
    {"bell", "\U0001F514"},
    {"black_circle", "\u26AB"},
    {"black_large_square", "\u2B1B"},
    {"black_medium_square", "\u25FC"},
    {"black_small_square", "\u25AA"},
    {"blue_heart", "\U0001F499"},
    {"blush", "\U0001F60A"},
    {"bomb", "\U0001F4A3"},
    {"book", "\U0001F4D6"},
    {"bookmark", "\U0001F516"},
    {"books", "\U0001F4DA"},
    {"boom", "\U0001F4A5"},
    {"brain", "\U0001F9E0"},
    {"broken_heart", "\U0001F494"},
    {"bug", "\U0001F41B"},
    {"bulb", "\U0001F4A1"},
    {"calendar", "\U0001F4C6"},
    {"camera", "\U0001F4F7"},
    {"chart_with_upwards_trend", "\U0001F4C8"},
    {"checkered_flag", "\U0001F3C1"},
    {"clap", "\U0001F44F"},
    {"clipboard", "\U0001F4CB"},
    {"closed_lock_with_key", "\U0001F510"},
    {"clubs", "\u2663"},
    {"coffee", "\u2615"},
    {"computer", "\U0001F4BB"},
    {"construction", "\U0001F6A7"},
    {"construction_worker", "\U0001F477"},
    {"cool", "\U0001F192"},
    {"copyright", "\u00A9"},
    {"crab", "\U0001F980"},
    {"cry", "\U0001F622"},
    {"dart", "\U0001F3AF"},
    {"dash", "\U0001F4A8"},
    {"date", "\U0001F4C5"},
    {"diamonds", "\u2666"},
    {"dizzy", "\U0001F4AB"},
    {"dna", "\U0001F9EC"},
    {"e-mail", "\U0001F4E7"},
    {"earth_africa", "\U0001F30D"},
    {"earth_americas", "\U0001F30E"},
    {"earth_asia", "\U0001F30F"},
    {"eight", "8\uFE0F\u20E3"},
    {"electric_plug", "\U0001F50C"},
    {"email", "\U0001F4E7"},
    {"end", "\U0001F51A"},
    {"envelope", "\u2709"},
    {"exclamation", "\u2757"},
    {"eyes", "\U0001F440"},
    {"file_folder", "\U0001F4C1"},
    {"fire", "\U0001F525"},
    {"five", "5\uFE0F\u20E3"},
    {"floppy_disk", "\U0001F4BE"},
    {"four", "4\uFE0F\u20E3"},
    {"free", "\U0001F193"},
    {"gear", "\u2699"},
    {"gem", "\U0001F48E"},
    {"ghost", "\U0001F47B"},
    {"gift", "\U0001F381"},
    {"globe_with_meridians", "\U0001F310"},
    {"green_circle", "\U0001F7E2"},
    {"green_heart", "\U0001F49A"},
    {"grey_exclamation", "\u2755"},
    {"grey_question", "\u2754"},
    {"grin", "\U0001F601"},
    {"grinning", "\U0001F600"},
    {"hammer", "\U0001F528"},
    {"hammer_and_wrench", "\U0001F6E0"},
    {"hand", "\u270B"},
    {"handshake", "\U0001F91D"},
    {"hash", "#\uFE0F\u20E3"},
    {"heart", "\u2764"},
    {"heart_eyes", "\U0001F60D"},
    {"hearts", "\u2665"},
    {"heavy_check_mark", "\u2714"},
    {"heavy_division_sign", "\u2797"},
    {"heavy_dollar_sign", "\U0001F4B2"},
    {"heavy_exclamation_mark", "\u2757"},
    {"heavy_minus_sign", "\u2796"},
    {"heavy_multiplication_x", "\u2716"},
    {"heavy_plus_sign", "\u2795"},
    {"hourglass", "\u231B"},
    {"hourglass_flowing_sand", "\u23F3"},
    {"house", "\U0001F3E0"},
    {"information_source", "\u2139"},
    {"interrobang", "\u2049"},
    {"joy", "\U0001F602"},
    {"key", "\U0001F511"},
    {"keyboard", "\u2328"},
    {"keycap_ten", "\U0001F51F"},
    {"label", "\U0001F3F7"},
    {"large_blue_circle", "\U0001F535"},
    {"large_blue_diamond", "\U0001F537"},
    {"large_orange_diamond", "\U0001F536"},
    {"laughing", "\U0001F606"},
    {"left_right_arrow", "\u2194"},
    {"link", "\U0001F517"},
    {"lock", "\U0001F512"},
    {"loudspeaker", "\U0001F4E2"},
    {"mag", "\U0001F50D"},
    {"mag_right", "\U0001F50E"},
    {"mailbox", "\U0001F4EB"},
    {"mega", "\U0001F4E3"},
    {"memo", "\U0001F4DD"},
    {"microscope", "\U0001F52C"},
    {"money_with_wings", "\U0001F4B8"},
    {"moneybag", "\U0001F4B0"},
    {"muscle", "\U0001F4AA"},
    {"musical_note", "\U0001F3B5"},
    {"negative_squared_cross_mark", "\u274E"},
    {"new", "\U0001F195"},
    {"ng", "\U0001F196"},
    {"nine", "9\uFE0F\u20E3"},
    {"no_entry", "\u26D4"},
    {"no_entry_sign", "\U0001F6AB"},
    {"notes", "\U0001F3B6"},
    {"o", "\u2B55"},
    {"ok", "\U0001F197"},
    {"ok_hand", "\U0001F44C"},
    {"on", "\U0001F51B"},
    {"one", "1\uFE0F\u20E3"},
    {"open_file_folder", "\U0001F4C2"},
    {"orange_circle", "\U0001F7E0"},
    {"package", "\U0001F4E6"},
    {"page_facing_up", "\U0001F4C4"},
    {"paperclip", "\U0001F4CE"},
    {"partying_face", "\U0001F973"},
    {"pencil", "\U0001F4DD"},
    {"pencil2", "\u270F"},
    {"penguin", "\U0001F427"},
    {"point_down", "\U0001F447"},
    {"point_left", "\U0001F448"},
    {"point_right", "\U0001F449"},
    {"point_up", "\u261D"},
    {"point_up_2", "\U0001F446"},
    {"pray", "\U0001F64F"},
    {"purple_heart", "\U0001F49C"},
    {"pushpin", "\U0001F4CC"},
    {"question", "\u2753"},
    {"rainbow", "\U0001F308"},
    {"raised_hands", "\U0001F64C"},
    {"recycle", "\u267B"},
    {"red_circle", "\U0001F534"},
    {"registered", "\u00AE"},
    {"relaxed", "\u263A"},
    {"robot", "\U0001F916"},
    {"rocket", "\U0001F680"},
    {"rotating_light", "\U0001F6A8"},
    {"scroll", "\U0001F4DC"},
    {"see_no_evil", "\U0001F648"},
    {"seedling", "\U0001F331"},
    {"seven", "7\uFE0F\u20E3"},
    {"shield", "\U0001F6E1"},
    {"six", "6\uFE0F\u20E3"},
    {"skull", "\U0001F480"},
    {"slightly_smiling_face", "\U0001F642"},
    {"small_blue_diamond", "\U0001F539"},
    {"small_orange_diamond", "\U0001F538"},
    {"smile", "\U0001F604"},
    {"smiley", "\U0001F603"},
    {"snake", "\U0001F40D"},
    {"snowflake", "\u2744"},
    {"sob", "\U0001F62D"},
    {"soon", "\U0001F51C"},
    {"sos", "\U0001F198"},
    {"spades", "\u2660"},
    {"sparkle", "\u2747"},
    {"sparkles", "\u2728"},
    {"speech_balloon", "\U0001F4AC"},
    {"star", "\u2B50"},
    {"star2", "\U0001F31F"},
    {"stopwatch", "\u23F1"},
    {"sunglasses", "\U0001F60E"},
    {"sunny", "\u2600"},
    {"sweat_smile", "\U0001F605"},
    {"tada", "\U0001F389"},
    {"technologist", "\U0001F9D1\u200D\U0001F4BB"},
    {"test_tube", "\U0001F9EA"},
    {"thinking", "\U0001F914"},
    {"three", "3\uFE0F\u20E3"},
    {"thumbsdown", "\U0001F44E"},
    {"thumbsup", "\U0001F44D"},
    {"tm", "\u2122"},
    {"top", "\U0001F51D"},
    {"triangular_flag_on_post", "\U0001F6A9"},
    {"trophy", "\U0001F3C6"},
    {"two", "2\uFE0F\u20E3"},
    {"unlock", "\U0001F513"},
    {"up", "\U0001F199"},
    {"v", "\u270C"},
    {"warning", "\u26A0"},
    {"wave", "\U0001F44B"},
    {"wavy_dash", "\u3030"},
    {"whale", "\U0001F433"},
    {"white_check_mark", "\u2705"},
    {"white_circle", "\u26AA"},
    {"white_flag", "\U0001F3F3"},
    {"wink", "\U0001F609"},
    {"wrench", "\U0001F527"},
    {"x", "\u274C"},
    {"yellow_circle", "\U0001F7E1"},
    {"yellow_heart", "\U0001F49B"},
    {"zap", "\u26A1"},
    {"zero", "0\uFE0F\u20E3"},
    {"zzz", "\U0001F4A4"},
};

// Decides how far a name may run after a colon. Capitals are not accepted, so ":Tada:" stays as
// written, and a blank ends the run, so the colon in "note: see" opens nothing. Bytes of
// multi-byte UTF-8 characters fail every range, whether char is signed or not. A table name with a
// new kind of character needs it added here as well.
bool shortcodeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

}  // namespace

// lookAlike halves the table at each step, so a row out of place could hide itself or its
// neighbours without any error at run time. Checking here turns that into a failed build.
static_assert(std::is_sorted(std::begin(kLookAlikes), std::end(kLookAlikes),
                             [](const LookAlikeEntry& a, const LookAlikeEntry& b) { return a.ch < b.ch; }));
// The names are compared as string_view because "<" on the bare pointers would compare addresses,
// not letters. This is the same comparison resolveShortcodes searches with, and the two must stay
// alike for the search to work.
static_assert(std::is_sorted(std::begin(kShortcodes), std::end(kShortcodes), [](const Shortcode& a, const Shortcode& b) {
    return std::string_view(a.name) < std::string_view(b.name);
}));

// Gives nothing for a character without a row, and leaves the choice between glyph and plain form
// to the caller, who knows where the character will stand.
std::optional<LookAlikeGlyph> lookAlike(char32_t ch) {
    const auto* end = std::end(kLookAlikes);
    // Finds the first row whose character is not below ch. That row need not be a match: for
    // U+2502, which has no row, the search stops at U+2503.
    const auto* it = std::lower_bound(std::begin(kLookAlikes), end, ch,
                                      [](const LookAlikeEntry& e, char32_t c) { return e.ch < c; });
    // The end is tested first because a character above the last row, U+1F7EB, leaves nothing to
    // read. The second test turns away a mere neighbour.
    if (it == end || it->ch != ch) return std::nullopt;
    LookAlikeGlyph g;
    g.glyph = it->glyph;
    // Building a string_view from a null pointer is undefined, so a row without a plain form
    // leaves g.plain as it was made. U+25B6 gets ">", while U+2014 gets none.
    if (it->plain) g.plain = std::string_view(it->plain);
    return g;
}

// True for characters that ICU lists as ignorable, as emoji by default or as parts of emoji. This
// does not rule out a look-alike: U+2705 is an emoji by default and also has a row in kLookAlikes,
// so a caller that asks here first would lose its check mark.
bool vanishes(char32_t ch) {
    const auto c = static_cast<UChar32>(ch);
    // The limit of 80h belongs to the third property alone, because Unicode counts the digits, "#"
    // and "*" as emoji components too. In the text for "one", the digit 1 therefore stays while
    // U+FE0F (ignorable) and U+20E3 (a component) vanish, which leaves a plain "1".
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
           (ch >= 0x80 && u_hasBinaryProperty(c, UCHAR_EMOJI_COMPONENT));
}

// Covers marks drawn on or around the character before them, such as the accent U+0301 or the
// keycap U+20E3. Spacing combining marks have a category of their own and answer false, as they
// take up room in the line. U+20E3 answers true in vanishes as well.
bool isMark(char32_t ch) {
    const std::int8_t type = u_charType(static_cast<UChar32>(ch));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool isPictograph(char32_t ch) { return u_hasBinaryProperty(static_cast<UChar32>(ch), UCHAR_EXTENDED_PICTOGRAPHIC); }

// Goes through the text once from left to right and replaces only names found in the table; other
// text, colons included, comes out unchanged. In "a :tada: b" the colon at 2 and the one at 7
// enclose "tada", so "a " is copied, then the emoji, and " b" follows at the end.
std::string resolveShortcodes(std::string_view utf8) {
    std::size_t colon = utf8.find(':');
    // Most of the work is skipped for a text without a colon, which is returned as a plain copy.
    if (colon == std::string_view::npos) return std::string(utf8);
    std::string out;
    // Everything before this position is already in out. Text that fails to match is not copied at
    // once but waits behind it, to go out with the next match or at the end.
    std::size_t copied = 0;
    while (colon != std::string_view::npos) {
        std::size_t end = colon + 1;
        while (end < utf8.size() && shortcodeChar(utf8[end])) ++end;
        // A name needs at least one character and a closing colon. In "::tada:" the first colon
        // has an empty name and fails here; the search further down then starts at the second
        // colon, which does open a match.
        if (end < utf8.size() && utf8[end] == ':' && end > colon + 1) {
            const std::string_view name = utf8.substr(colon + 1, end - colon - 1);
            const auto* last = std::end(kShortcodes);
            // Compares the name as a view into the text, so no string is made for a lookup. The
            // order must be the one checked at build time above.
            const auto* it = std::lower_bound(std::begin(kShortcodes), last, name,
                                              [](const Shortcode& s, std::string_view n) { return std::string_view(s.name) < n; });
            // The end test must come first, since a name after "zzz" leaves no row to compare.
            if (it != last && std::string_view(it->name) == name) {
                // The waiting text goes out before the replacement, which keeps the order of the
                // original.
                out.append(utf8.substr(copied, colon - copied));
                out += it->utf8;
                // The closing colon is used up with its name and cannot open another. In
                // ":+1:tada:" only "+1" is replaced, and "tada:" stays as text.
                copied = end + 1;
                // The search continues in the original text, so a replacement is never itself read
                // for shortcodes.
                colon = utf8.find(':', end + 1);
                continue;
            }
            // For "10:30:tada:" the name "30" is unknown, so the colon at 5 is tried next and
            // finds "tada", giving "10:30" and the emoji. As end lies past colon, each turn moves
            // forward and the loop must finish.
            colon = end;  // the closing colon may open the next one
            continue;
        }
        // Nothing between colon and end is a colon, so the search can start at end. It includes
        // end itself, which holds a colon when the name was empty; at the end of the text it finds
        // nothing and the loop stops.
        colon = utf8.find(':', end);
    }
    // Copies what follows the last match, or the whole text if nothing matched, as copied is then
    // still 0.
    out.append(utf8.substr(copied));
    return out;
}

}  // namespace quire::make
