// One output file of a send-to-file job, written through a 1,024-byte
// buffer. The name is the reader's own path (relative to the current
// directory unless it is absolute) and goes straight to the system calls;
// no shell sees it.
//
// What a job that does not complete leaves behind:
//   Create     the file did not exist: it is made new (never over a file
//              that appeared meanwhile); a cancel deletes it.
//   Append     writing starts after the old end, or at the first end-of-file
//              mark (1Ah) in its last 128 bytes; a cancel puts the file back
//              as it was before the job, cut-off tail included.
//   Overwrite  the new text goes to a new file beside the old one, which
//              takes the old one's place only when the job completes; a
//              cancel or a write error leaves the old file untouched. Where
//              the directory takes no new file (the file may be written, its
//              directory may not) the file is cut and written in place; a
//              cancel then puts the old bytes back.
//
// The text form: a Linux text file (each code page 437 character as its
// UTF-8, LF line ends) unless QUIRE_TEXT=dos asks for the DOS form (the
// bytes as they are, CR LF). Opening never blocks: a FIFO without a reader
// is a file that cannot be made; writes to a FIFO or device wait only
// while the wait poll says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/WaitingWrite.h"

namespace quire {

enum class FileOutputMode { Create, Append, Overwrite };
enum class TextForm { Linux, Dos };

// The form QUIRE_TEXT asks for: "dos" (any letter case) is the DOS form,
// anything else or unset the Linux form.
TextForm textFormFromSetting(const char* value);
TextForm textFormFromEnvironment();

// One output file of a send-to-file job as the command sees it: the real
// file (TextFileOutput below) or a test's stand-in.
class TextFileJob {
public:
    virtual ~TextFileJob() = default;
    // Asked while a write waits; false cancels the job's writes.
    virtual void setWaitPoll(WaitPoll poll) = 0;
    // Buffers bytes as they are; false once any write of this job has failed.
    virtual bool write(std::string_view bytes) = 0;
    // Code page 437 text in the job's form, and a line end in that form.
    virtual bool writeText(std::string_view cp437) = 0;
    virtual bool endLine() = 0;
    // Writes the buffered bytes now; false once any write has failed.
    virtual bool flush() = 0;
    virtual bool failed() const = 0;
    // True when a write stopped because the wait poll said so.
    virtual bool cancelled() const = 0;
    // Completes the job; false when any of it failed.
    virtual bool finish() = 0;
    // Ends a job that met a write error.
    virtual void abandon() = 0;
    // Esc: the job leaves no trace.
    virtual void cancel() = 0;
};

// Where send-to-file jobs go: the system's files, or a test's.
class TextFileStore {
public:
    virtual ~TextFileStore() = default;
    // True when the named file can be opened for reading and is not a directory.
    virtual bool exists(const std::string& name) = 0;
    // A job on the named file; null (and nothing changed) when the file
    // cannot be made or opened.
    virtual std::unique_ptr<TextFileJob> open(const std::string& name, FileOutputMode mode, TextForm form) = 0;
};

// The system's files, through TextFileOutput.
TextFileStore& systemTextFiles();

class TextFileOutput : public TextFileJob {
public:
    TextFileOutput() = default;
    TextFileOutput(const TextFileOutput&) = delete;
    TextFileOutput& operator=(const TextFileOutput&) = delete;
    // A job that is still open is cancelled.
    ~TextFileOutput() override;

    // True when the named file can be opened for reading and is not a
    // directory.
    static bool exists(const std::string& name);

    // False (and nothing changed) when the file cannot be made or opened;
    // an empty name is refused.
    bool open(const std::string& name, FileOutputMode mode, TextForm form = TextForm::Linux);
    // Writes to standard output, at its position, as a device is written:
    // nothing is made, replaced or put back; every end of the job closes it.
    bool openStandardOutput(TextForm form);
    // After a failed write: the reader of the pipe went away (EPIPE).
    bool readerWentAway() const;
    // After a failed write: the system's description of its error.
    std::string writeErrorText() const;
    // Asked while a write waits for a FIFO or device that does not take
    // bytes; false cancels the job's writes (cancelled() then says so).
    void setWaitPoll(WaitPoll poll) override { waitPoll_ = std::move(poll); }
    // Buffers bytes as they are; false once any write of this job has failed.
    bool write(std::string_view bytes) override;
    // Code page 437 text in the job's form, and a line end in that form.
    bool writeText(std::string_view cp437) override;
    bool endLine() override;
    // Writes the buffered bytes now; false once any write has failed.
    bool flush() override;
    bool failed() const override { return failed_; }
    // True when a write stopped because the wait poll said so.
    bool cancelled() const override { return cancelled_; }
    // Completes the job: flushes, closes (checking the close) and, for an
    // overwrite, puts the new file in place. False when any of it failed;
    // a failed overwrite leaves the old file as it was.
    bool finish() override;
    // Ends a job that met a write error: what was written stays (for an
    // overwrite the old file stays instead).
    void abandon() override;
    // Esc: the job leaves no trace (see above).
    void cancel() override;
    bool isOpen() const { return fd_ >= 0; }

private:
    void startJob(const std::string& name, FileOutputMode mode, TextForm form);
    void closeFd();
    bool openOverwrite(const std::string& name);
    bool openAppend(const std::string& name);
    void restoreOld();

    int fd_ = -1;
    FileOutputMode mode_ = FileOutputMode::Create;
    std::string path_;      // the name as given
    std::string tempPath_;  // Overwrite: the new file beside the target
    std::string target_;    // Overwrite: the file it replaces (links followed)
    std::uint64_t cutAt_ = 0;      // Append: where the new text starts
    std::string cutTail_;          // Append: the bytes cut off at the mark
    std::string buffer_;
    TextForm form_ = TextForm::Dos;
    WaitPoll waitPoll_;
    bool failed_ = false;
    bool cancelled_ = false;
    int writeError_ = 0;
    bool regular_ = true;   // false: a device or pipe, written in place
    bool inPlace_ = false;  // Overwrite: cut and written where it stands
    bool oldKept_ = false;  // inPlace_: oldBytes_ hold the whole old file
    std::string oldBytes_;  // inPlace_: what a cancel puts back
};

}  // namespace quire
