// The keys by name, as readKey gives them: a character code, or with
// extendedKey set a PC scan code. The command loop and the windows compare
// keys after upper-casing (upperCaseChar), which folds 61h..7Ah to 41h..5Ah
// for scan codes too; the "folded" names below are such codes.
#pragma once

#include <cstdint>

namespace quire {

// ---- Character keys -----------------------------------------------------------
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTabKey = 9;  // the Tab key (kTab is the tab byte of a book line)
constexpr std::uint8_t kCtrlL = 12;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlS = 19;
constexpr std::uint8_t kEsc = 27;

// ---- Scan codes (extendedKey set) -----------------------------------------------
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanAltC = 0x2E;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52;
constexpr std::uint8_t kScanDel = 0x53;
constexpr std::uint8_t kScanCtrlF7 = 0x64;
constexpr std::uint8_t kScanCtrlPgUp = 0x84;
// After upper-casing: Ctrl+Right (74h), Ctrl+PgDn (76h), Ctrl+F7 (64h, which
// then reads like F10) and Ctrl+Left (73h, which reads like Del).
constexpr std::uint8_t kScanCtrlRightFolded = 0x54;
constexpr std::uint8_t kScanCtrlPgDnFolded = 0x56;

}  // namespace quire
