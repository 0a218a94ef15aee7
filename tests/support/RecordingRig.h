// A whole viewer on a headless backend that keeps the status row as it stood
// at each timed pause and each time a running job looked for a waiting key,
// so that what find, print and send-to-file show while they work can be read.
#pragma once

#include <string>
#include <vector>

#include "app/Session.h"
#include "platform/HeadlessBackend.h"
#include "viewer/Viewer.h"

namespace quire::testing {

class StatusRowRecorder : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void delay(int milliseconds) override {
        pausedRows.push_back(rowText(presented.rows));
        HeadlessBackend::delay(milliseconds);
    }
    bool keyWaiting() override {
        if (screen != nullptr) {
            std::string row;
            for (int x = 1; x <= kScreenColumns; ++x) row.push_back(static_cast<char>(screen->at(x, screen->rows).ch));
            polledRows.push_back(row);
        }
        return HeadlessBackend::keyWaiting();
    }
    const TextScreen* screen = nullptr;      // the live screen, for the rows polled between presents
    std::vector<std::string> pausedRows;     // the presented status row at each pause
    std::vector<std::string> polledRows;     // the live status row at each key test
};

// The session started on a book; run() runs its command loop over the keys
// scripted into `backend` and gives the exit code (-1: the keys ran out).
struct RecordingRig {
    explicit RecordingRig(BookImage image, ViewerSetup setup = {})
        : book(std::move(image)), con(backend), session(con, book, std::move(setup)) {
        startConsole(con);
        startSession(session);
        backend.screen = &con.screen;
    }
    int run() {
        try {
            commandLoop(session);
            return 0;
        } catch (const ProgramExit& e) {
            return e.code;
        }
    }
    std::string status() const { return backend.rowText(backend.presented.rows); }

    StatusRowRecorder backend;
    BookImage book;
    Console con;
    Session session;
    Viewer& v = session.viewer;
};

}  // namespace quire::testing
