// The pure tables behind the terminal backend, kept apart from the terminal
// code so that they can be tested without a terminal (the code page 437
// glyphs they show are pc/CodePage437's):
//  - PC attribute bytes as terminal colour pairs, colour indices and text
//    attributes, for each kind of terminal colour support;
//  - terminal keys (terminfo capability names and plain characters) as PC
//    keys (pc/Keys): a character code or an extended scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pc/Attributes.h"
#include "pc/Keys.h"
#include "platform/Backend.h"
#include "platform/TextScreen.h"

namespace quire {

// ---- Colours ------------------------------------------------------------------
// Text attributes a cell needs besides its colour pair (our own bits; the
// presenter turns them into the terminal's attribute sequences).
enum : unsigned {
    kStyleBold = 1u << 0,
    kStyleBlink = 1u << 1,
    kStyleReverse = 1u << 2,
    kStyleUnderline = 1u << 3,
};

struct CellStyle {
    int pair = 0;         // colour pair number; 0 on a display without colours
    int foreground = -1;  // terminal colour index of the pair, -1 without colours
    int background = -1;
    unsigned flags = 0;   // kStyle* bits
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct PairColours {
    int foreground = -1;
    int background = -1;
    friend bool operator==(const PairColours&, const PairColours&) = default;
};

// PC colour 0..15 as an index of the 256-colour palette (exact VGA colours).
int vgaPaletteIndex(int pcColour);

// What the terminal's colours allow: 256 colours and 256 pairs, 16 colours
// and 256 pairs, 8 colours and 64 pairs, or none.
ColourDepth colourDepthFor(bool hasColours, int colours, int pairs);
// Pairs 1..pairCount(depth)-1 are initialised; pair 0 stands for attribute
// 07h through the terminal's assumed default colours.
int pairCount(ColourDepth depth);
// Colours of pair `pair` (pairColours(0, d) are the default colours).
PairColours pairColours(int pair, ColourDepth depth);
// How a cell of attribute `attr` is shown. Bit 7 is a bright background while
// blinkEnabled is false and blinking text while it is true. With `noColor`
// (or a monochrome depth) attributes become reverse, bold and underline as on
// a monochrome adapter.
CellStyle cellStyle(TextAttribute attr, ColourDepth depth, bool noColor, bool blinkEnabled);

// ---- Keys ---------------------------------------------------------------------
// One terminal key: its terminfo capability and the PC key it stands for. The
// usual sequences of these keys (the xterm, VT220 and rxvt forms) need no
// entry here: the key decoder's grammar reads them.
struct KeyBinding {
    const char* capability;
    PcKey key;
};

std::span<const KeyBinding> keyBindings();
const KeyBinding* findKeyBinding(std::string_view capability);

// What a character read from the terminal means.
enum class KeyAction { Key, Break, Suspend, Escape, Ignore };
struct DecodedKey {
    KeyAction action = KeyAction::Ignore;
    PcKey key;
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};
// Ctrl+C is the break key, Ctrl+Z suspends, Esc may start an Alt key;
// LF is Enter, DEL is Backspace, other characters their code page 437 code.
DecodedKey decodeCharacter(char32_t ch);

}  // namespace quire
