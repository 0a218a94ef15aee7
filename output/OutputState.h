// What the output commands keep for the whole run (the printer channel and
// the remembered answers) and the range of book lines one output job covers.
// Line numbers are 1-based.
#pragma once

#include <cstdint>
#include <string>

#include "platform/TextFileOutput.h"

namespace quire {

class PrinterChannel;
class TextFileStore;

struct OutputRange {
    std::uint16_t firstLine = 1;
    std::uint16_t lastLine = 0;  // below firstLine: nothing is output
    bool isMarkedBlock = false;
    // The whole book of several volumes: every volume in order, each from
    // its first line to its last (the lines above are the shown volume's).
    bool allVolumes = false;
};

struct OutputState {
    PrinterChannel* printer = nullptr;  // "LPT1"; none: never ready
    TextFileStore* files = nullptr;     // where "T" writes; none: the system's files
    bool altLineChars = false;          // default of "Use alternative line drawing characters"
    bool continueAnswer = true;         // default of "Continue with next page"
    std::string sendFileName;           // at most 80 characters
    std::uint8_t appendDefault = 'A';   // 'A' or 'O'
    TextForm textForm = TextForm::Linux;  // of the files "T" writes (QUIRE_TEXT)
};

}  // namespace quire
