/*
 * Finds a pipe that opens and runs overlapped reads and writes on it. PipeStream must be started
 * before its other calls; after that, the caller waits on readEvent, and TakeRead hands over the
 * bytes and starts the next read, while Write blocks up to its timeout. Reading and writing share
 * one failure flag: after either fails, both refuse further work, and error() tells why.
 */
#include "ipc_pipe.h"

#include <array>

namespace {

constexpr DWORD kReadByteCount = 4096;

}  // namespace

// The system holds pointers to the OVERLAPPED and the buffer while an operation runs, so all of it
// sits in one heap block that can outlive the stream. pending is true from the start of an
// operation until its result has been collected.
struct PipeOperation {
    OVERLAPPED overlapped{};
    UniqueHandle event;
    std::array<char, kReadByteCount> readBuffer{};
    std::string writeBytes;
    bool pending = false;
};

namespace {

// Cancels the operation if it is still going and waits, bounded, for its end.
// An operation that does not end is let go: the system may still write into
// it.
void Settle(HANDLE pipe, std::unique_ptr<PipeOperation>& operation)
{
    if (!operation || !operation->pending) {
        return;
    }
    // Cancelling is only a request, and the operation may still end normally, so its end is
    // awaited before the buffer may be freed.
    CancelIoEx(pipe, &operation->overlapped);
    if (WaitForSingleObject(operation->event.get(), kCancelWaitMs) == WAIT_OBJECT_0) {
        DWORD byteCount = 0;
        GetOverlappedResult(pipe, &operation->overlapped, &byteCount, FALSE);
        operation->pending = false;
    } else {
        static_cast<void>(operation.release());
    }
}

std::unique_ptr<PipeOperation> NewOperation()
{
    auto operation = std::make_unique<PipeOperation>();
    // Manual reset, as overlapped I/O needs: each call resets it as it starts.
    operation->event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!operation->event) {
        return nullptr;
    }
    return operation;
}

}  // namespace

std::wstring DiscordPipeName(int number)
{
    return kDiscordPipePrefix + std::to_wstring(number);
}

PipeOpening OpenFirstDiscordPipe()
{
    // The outcome only climbs from Absent through Busy to Failed, unless a pipe opens. With pipe 0
    // busy, pipe 1 denied and the rest missing, the result is Failed with number 1.
    PipeOpening opening;
    for (int number = 0; number < kDiscordPipeCount; ++number) {
        UniqueHandle pipe(CreateFileW(DiscordPipeName(number).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                      nullptr));
        if (pipe) {
            opening.outcome = PipeOpenOutcome::Opened;
            opening.number = number;
            opening.pipe = std::move(pipe);
            return opening;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            continue;
        }
        if (error == ERROR_PIPE_BUSY) {
            if (opening.outcome == PipeOpenOutcome::Absent) {
                opening.outcome = PipeOpenOutcome::Busy;
            }
            continue;
        }
        // The first such failure is the one reported; later pipes are still tried, and one that
        // opens wins over it.
        if (opening.outcome != PipeOpenOutcome::Failed) {
            opening.outcome = PipeOpenOutcome::Failed;
            opening.number = number;
            opening.error = error;
        }
    }
    return opening;
}

PipeStream::PipeStream(UniqueHandle pipe) : pipe_(std::move(pipe)) {}

PipeStream::~PipeStream()
{
    // Runs while pipe_ is still open, since cancelling needs the handle.
    Settle(pipe_.get(), read_);
    Settle(pipe_.get(), write_);
}

bool PipeStream::Start()
{
    read_ = NewOperation();
    write_ = NewOperation();
    if (!read_ || !write_ || !pipe_) {
        return false;
    }
    // A first read that fails at once does not make Start false; the event is set and the first
    // TakeRead reports it.
    BeginRead();
    return true;
}

HANDLE PipeStream::readEvent() const
{
    return read_->event.get();
}

void PipeStream::BeginRead()
{
    PipeOperation& read = *read_;
    // The structure may be reused only because the previous read has ended; clearing it drops that
    // read's result.
    read.overlapped = OVERLAPPED{};
    read.overlapped.hEvent = read.event.get();
    if (ReadFile(pipe_.get(), read.readBuffer.data(), kReadByteCount, nullptr, &read.overlapped) ||
        GetLastError() == ERROR_IO_PENDING || GetLastError() == ERROR_MORE_DATA) {
        read.pending = true;
        return;
    }
    // Failed at once: the event is set by hand, so that the failure is seen
    // as the end of a read.
    error_ = GetLastError();
    failed_ = true;
    SetEvent(read.event.get());
}

bool PipeStream::TakeRead(std::string& bytes)
{
    bytes.clear();
    if (failed_) {
        return false;
    }
    PipeOperation& read = *read_;
    DWORD byteCount = 0;
    if (!GetOverlappedResult(pipe_.get(), &read.overlapped, &byteCount, FALSE)) {
        const DWORD error = GetLastError();
        // The read is still going: no bytes, no failure, and the same read stays outstanding.
        if (error == ERROR_IO_INCOMPLETE) {
            return true;
        }
        // A message longer than the buffer (a pipe in message mode) comes in
        // several reads, as a byte pipe's stream does.
        if (error != ERROR_MORE_DATA) {
            read.pending = false;
            error_ = error;
            failed_ = true;
            return false;
        }
    }
    read.pending = false;
    bytes.assign(read.readBuffer.data(), byteCount);
    // The bytes are copied out first, because the new read fills the same buffer. If it fails at
    // once, this call still returns its bytes and the next one returns false.
    BeginRead();
    return true;
}

bool PipeStream::Write(std::string_view bytes, DWORD timeoutMs)
{
    // Checked before write_ is dereferenced: a timed-out write that would not end leaves write_
    // null.
    if (failed_) {
        return false;
    }
    PipeOperation& write = *write_;
    // An own copy, because the system may go on reading the bytes after the caller's view is gone.
    write.writeBytes.assign(bytes);
    write.overlapped = OVERLAPPED{};
    write.overlapped.hEvent = write.event.get();
    const auto byteCount = static_cast<DWORD>(write.writeBytes.size());
    if (!WriteFile(pipe_.get(), write.writeBytes.data(), byteCount, nullptr, &write.overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        error_ = GetLastError();
        failed_ = true;
        return false;
    }
    write.pending = true;
    if (WaitForSingleObject(write.event.get(), timeoutMs) != WAIT_OBJECT_0) {
        // The write counts as failed even if it ends during the cancelling. Part of the bytes may
        // have gone out, so the stream takes no further writes.
        Settle(pipe_.get(), write_);
        error_ = ERROR_TIMEOUT;
        failed_ = true;
        return false;
    }
    DWORD written = 0;
    const BOOL ended = GetOverlappedResult(pipe_.get(), &write.overlapped, &written, FALSE);
    write.pending = false;
    if (!ended || written != byteCount) {
        error_ = ended ? ERROR_WRITE_FAULT : GetLastError();
        failed_ = true;
        return false;
    }
    return true;
}
