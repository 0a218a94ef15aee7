// The printer channel ("LPT1"): where print jobs go. One interface; the
// channel chosen by QUIRE_PRINTER is a parallel-port device, a file opened
// for appending, or a command started once per job with the job on its
// standard input. (The tests' recording channel is in tests/support.)
//
// Bytes pass unchanged: escape sequences, form feeds and CR LF line ends are
// the caller's business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // Sends bytes; false when not all of them reached the printer.
    virtual bool write(std::string_view bytes) = 0;
    // Ends a job (a command channel closes the command's input and waits
    // for it); false when the end failed (the command reported an error).
    virtual bool endJob() = 0;
};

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

// What QUIRE_PRINTER names; a null value (unset) gives the device /dev/lp0,
// a value starting with '|' a command, anything else a path.
struct PrinterSetting {
    enum class Kind { Path, Command };
    Kind kind = Kind::Path;
    std::string target;  // the path, or the command without its '|'
};
PrinterSetting parsePrinterSetting(const char* value);

// Opens the channel named by the setting. A path is opened for appending
// now and stays open for the whole run; a command is started per job
// through /bin/sh -c, with its standard input as the channel and its
// standard output and error sent to /dev/null, so it cannot write over the
// screen.
std::unique_ptr<PrinterChannel> openPrinterChannel(const PrinterSetting& setting);
// The same for the environment variable QUIRE_PRINTER.
std::unique_ptr<PrinterChannel> openPrinterChannelFromEnvironment();

}  // namespace quire
