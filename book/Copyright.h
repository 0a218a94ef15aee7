// The copyright and licence lines that quire and quire-make print under
// their version (--version); the full text is the LICENSE file.
#pragma once

namespace quire {
inline constexpr char kCopyright[] = "Copyright (c) 2026 The quire authors";
inline constexpr char kLicenceNote[] = "MIT License: free to use, copy, change and share; no warranty.";
}  // namespace quire
