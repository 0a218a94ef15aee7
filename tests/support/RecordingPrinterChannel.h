// A printer channel for tests: keeps all bytes in `sent`, one entry per job
// in `jobs`; `failAfter` >= 0 lets that many more bytes through and then
// fails every write (the write that crosses the limit sends its first part).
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
    bool write(std::string_view bytes) override {
        ++writes;
        std::string_view passed = bytes;
        if (failAfter >= 0 && static_cast<long>(bytes.size()) > failAfter) {
            passed = bytes.substr(0, static_cast<std::size_t>(failAfter));
        }
        if (failAfter >= 0) failAfter -= static_cast<long>(passed.size());
        sent.append(passed);
        if (!jobs.empty()) jobs.back().append(passed);
        if (passed.size() < bytes.size()) {
            ++failedWrites;
            return false;
        }
        return true;
    }
    bool endJob() override {
        ++ends;
        inJob = false;
        return endResult;
    }

    bool status = true;
    bool beginResult = true;
    bool endResult = true;
    long failAfter = -1;
    std::string sent;               // every byte of every job
    std::vector<std::string> jobs;  // bytes per job
    int begins = 0, ends = 0, writes = 0, failedWrites = 0;
    bool inJob = false;
};

}  // namespace quire
