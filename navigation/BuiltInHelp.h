// The help that ships with quire: the bytes of the shipped HELP.DOC,
// compiled in at build time, shown when no HELP.DOC is found.
#pragma once

#include <string_view>

namespace quire {

std::string_view builtInHelpText();

}  // namespace quire
