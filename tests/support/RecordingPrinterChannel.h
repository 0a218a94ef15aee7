// A printer channel for tests: keeps all bytes in `sent`, one entry per job
// in `jobs`; `failAfter` >= 0 lets that many more bytes through and then
// fails every write (the write that crosses the limit sends its first part);
// `stallAfter` >= 0 lets that many more bytes through and then takes none,
// asking the wait poll until it gives up (a command that stopped reading).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/PrinterChannel.h"

namespace quire {

class RecordingPrinterChannel : public PrinterChannel {
public:
    bool ready() override { return status; }
    bool beginJob() override {
        ++begins;
        if (!beginResult) return false;
        inJob = true;
        jobs.emplace_back();
        return true;
    }
    WriteResult write(std::string_view bytes, const WaitPoll& keepWaiting) override {
        ++writes;
        std::string_view passed = bytes;
        if (failAfter >= 0 && static_cast<long>(passed.size()) > failAfter) {
            passed = passed.substr(0, static_cast<std::size_t>(failAfter));
        }
        if (stallAfter >= 0 && static_cast<long>(passed.size()) > stallAfter) {
            passed = passed.substr(0, static_cast<std::size_t>(stallAfter));
        }
        if (failAfter >= 0) failAfter -= static_cast<long>(passed.size());
        if (stallAfter >= 0) stallAfter -= static_cast<long>(passed.size());
        sent.append(passed);
        if (!jobs.empty()) jobs.back().append(passed);
        if (passed.size() == bytes.size()) return WriteResult::Written;
        if (stallAfter == 0 && failAfter != 0) {
            // Takes nothing more: the poll decides how long that lasts.
            for (;;) {
                ++waitPolls;
                if (!keepWaiting || !keepWaiting()) return WriteResult::Cancelled;
            }
        }
        ++failedWrites;
        return WriteResult::Failed;
    }
    bool endJob(const WaitPoll&) override {
        ++ends;
        inJob = false;
        return endResult;
    }
    void cancelJob() override {
        ++cancels;
        inJob = false;
    }

    bool status = true;
    bool beginResult = true;
    bool endResult = true;
    long failAfter = -1;
    long stallAfter = -1;
    std::string sent;               // every byte of every job
    std::vector<std::string> jobs;  // bytes per job
    int begins = 0, ends = 0, cancels = 0, writes = 0, failedWrites = 0, waitPolls = 0;
    bool inJob = false;
};

}  // namespace quire
