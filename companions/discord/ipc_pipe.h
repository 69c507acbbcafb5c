// Discord's pipes: \\?\pipe\discord-ipc-0 to -9, of which a client takes the
// first that opens (each Discord build that runs, stable, PTB or Canary,
// serves its own), and overlapped reads and writes on the one taken, with
// every wait bounded.
#pragma once

#include "owned.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

inline constexpr int kDiscordPipeCount = 10;
inline constexpr wchar_t kDiscordPipePrefix[] = L"\\\\?\\pipe\\discord-ipc-";

std::wstring DiscordPipeName(int number);

enum class PipeOpenOutcome {
    Opened,
    Absent,  // no pipe of the ten exists
    Busy,    // some exist, and every one of them serves another client
    Failed,  // one exists and could not be opened for another reason
};

struct PipeOpening {
    PipeOpenOutcome outcome = PipeOpenOutcome::Absent;
    int number = -1;              // Opened, Failed: which pipe
    DWORD error = ERROR_SUCCESS;  // Failed
    UniqueHandle pipe;            // Opened
};

// Tries the pipes in turn. The pipe is opened for overlapped I/O, and lends
// its server this process's identity alone, never the right to act as it.
PipeOpening OpenFirstDiscordPipe();

// How long the end of an I/O that was cancelled is waited for. Past it the
// I/O's buffer is left to the system rather than freed under it.
inline constexpr DWORD kCancelWaitMs = 1000;

// One overlapped operation's state: it lives until the operation has ended.
struct PipeOperation;

// Reads and writes on one open pipe. A read is always outstanding; its event
// is set when it has ended, well or not.
class PipeStream {
public:
    explicit PipeStream(UniqueHandle pipe);
    ~PipeStream();
    PipeStream(const PipeStream&) = delete;
    PipeStream& operator=(const PipeStream&) = delete;

    // Makes the events and starts the first read; false when it cannot.
    bool Start();
    HANDLE readEvent() const;

    // Once readEvent is set: the bytes that came (perhaps none) and the next
    // read started; false when the pipe has failed or closed (error()).
    bool TakeRead(std::string& bytes);
    // All the bytes written within timeoutMs; false otherwise (error()).
    bool Write(std::string_view bytes, DWORD timeoutMs);

    DWORD error() const { return error_; }

private:
    void BeginRead();

    UniqueHandle pipe_;
    std::unique_ptr<PipeOperation> read_;
    std::unique_ptr<PipeOperation> write_;
    DWORD error_ = ERROR_SUCCESS;
    bool failed_ = false;
};
