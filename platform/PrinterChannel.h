// The printer channel ("LPT1"): where print jobs go. One interface; the
// channel chosen by QUIRE_PRINTER is a parallel-port device, a file opened
// for appending, or a command started once per job with the job on its
// standard input. (The tests' recording channel is in tests/support.)
//
// Bytes pass unchanged: escape sequences, form feeds and CR LF line ends are
// the caller's business. No printer can hold quire: a write that cannot go
// on waits only while the caller's wait poll says so, and the end of a job
// waits for a command at most two seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WaitingWrite.h"

namespace quire {

class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    // The printer status read at the start of a job: true when the printer
    // can take a job now.
    virtual bool ready() = 0;
    // Starts a job (a command channel starts its command here); false when
    // the job cannot be started.
    virtual bool beginJob() = 0;
    // Sends bytes; Failed when not all of them reached the printer,
    // Cancelled when the wait poll gave up while the printer took nothing.
    virtual WriteResult write(std::string_view bytes, const WaitPoll& keepWaiting) = 0;
    // Ends a job (a command channel closes the command's input and waits
    // for it, at most kJobEndWaitMilliseconds and only while the wait poll
    // says so; a command still running then is left to finish on its own);
    // false when the end failed (the command reported an error).
    virtual bool endJob(const WaitPoll& keepWaiting) = 0;
    // Esc: ends the job at once (a command channel closes the command's
    // input and stops the command).
    virtual void cancelJob() = 0;
};

inline constexpr int kJobEndWaitMilliseconds = 2000;

// Status byte of the PC printer service: bit 7 not busy, bit 5 out of
// paper, bit 4 selected, bit 3 I/O error. Ready means (status & B8h) = 90h.
constexpr std::uint8_t kPrinterStatusMask = 0xB8;
constexpr std::uint8_t kPrinterStatusReady = 0x90;
// The PC form of a parallel port's raw status register: the BIOS reports
// the error line (active low in the register) and the acknowledge line
// inverted.
inline std::uint8_t pcPrinterStatus(std::uint8_t portStatus) { return static_cast<std::uint8_t>(portStatus ^ 0x48); }
inline bool printerStatusReady(std::uint8_t pcStatus) {
    return (pcStatus & kPrinterStatusMask) == kPrinterStatusReady;
}

// What QUIRE_PRINTER names: a value starting with '|' a command, anything
// else a path. Unset: the device /dev/lp0 where it exists, else the spooler
// command "lp -o raw" where an lp program is on PATH, else no printer.
struct PrinterSetting {
    enum class Kind { Path, Command, None };
    Kind kind = Kind::Path;
    std::string target;  // the path, or the command without its '|'
};
PrinterSetting parsePrinterSetting(const char* value);
// The choice for an unset QUIRE_PRINTER, from what the system has.
PrinterSetting defaultPrinterSetting(bool deviceExists, bool spoolerOnPath);

// The program a command names (its first word), found the way a shell
// finds it: as a path when it has a '/', else in the PATH entries; empty
// unless it is a regular file that may be run.
std::string findCommandProgram(const std::string& command, const std::string& pathValue);

// Opens the channel named by the setting. A path is opened for appending
// now (without waiting for a FIFO's reader: a FIFO without one cannot be
// opened) and stays open for the whole run; a command is started per job
// without a shell, its words split as program parameters are (double
// quotes group words), with its standard input as the channel and its
// standard output and error sent to /dev/null, so it cannot write over the
// screen; it is ready when its program can be found and run.
std::unique_ptr<PrinterChannel> openPrinterChannel(const PrinterSetting& setting);
// The same for the environment variable QUIRE_PRINTER.
std::unique_ptr<PrinterChannel> openPrinterChannelFromEnvironment();

}  // namespace quire
