// Questions asked on the status row: a typed answer, a single-key choice,
// and text written at the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/Viewer.h"

namespace quire {

// A typed answer on the status row, starting from `current`; nothing when
// the reader cancelled with Esc.
std::optional<std::string> askText(Viewer& v, std::string_view prompt, std::string_view current);
void writeAtCursor(Viewer& v, std::string_view text);
// The single-key question: writes question + default letter + space on the
// status row, waits for one of `accepted` (upper case; Enter gives the
// default) and returns it; Esc, when accepted, cancels: nothing comes back.
// Extended keys are no answer, whatever their code reads as.
std::optional<std::uint8_t> askSingleKey(Viewer& v, std::string_view question, std::string_view accepted, std::uint8_t defaultLetter);

}  // namespace quire
