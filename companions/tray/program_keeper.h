// Keeps TrackBeacon running: whenever no copy runs (by TrackBeacon's own
// rule, any process whose file is TrackBeacon.exe), it starts TrackBeacon.exe
// from the tray's folder, at most once in kRestartIntervalMs, and never while
// a copy runs. On request it ends the copy it started itself, and only that.
#pragma once

#include "owned.h"

#include <windows.h>

#include <functional>
#include <string>

inline constexpr DWORD kRestartIntervalMs = 5000;
// How long the copy it started is given to close before it is ended outright.
inline constexpr DWORD kProgramCloseWaitMs = 5000;

enum class KeepState {
    Running,      // a copy runs (the one started here or another)
    Started,      // a copy was started just now
    Waiting,      // none runs, but the last start was too recent: look again later
    Missing,      // none runs, and TrackBeacon.exe is not there to start
    StartFailed,  // none runs, and starting it failed
};

struct KeepOutcome {
    KeepState state = KeepState::Running;
    DWORD lookAgainMs = 0;  // Waiting, Missing, StartFailed: when to call Keep again
    DWORD error = 0;        // StartFailed: the system's error code
};

class ProgramKeeper {
public:
    // ended: called on a thread of the system's pool when the copy started
    // here ends, so that the owner can call Keep again on its own thread.
    ProgramKeeper(std::wstring programPath, std::function<void()> ended);
    ProgramKeeper(const ProgramKeeper&) = delete;
    ProgramKeeper& operator=(const ProgramKeeper&) = delete;
    // Lets go of the copy it started, which goes on running.
    ~ProgramKeeper();

    KeepOutcome Keep();

    // Ends the copy started here if it still runs: a close request to its
    // window first, as TrackBeacon's own menu would send, and only when it
    // has not ended within kProgramCloseWaitMs, outright. A copy it did not
    // start is left alone.
    void EndStarted();

    // The process id of the copy started here while it runs; 0 otherwise.
    DWORD StartedId() const;
    const std::wstring& programPath() const { return programPath_; }

private:
    void Release();

    std::wstring programPath_;
    std::function<void()> ended_;
    UniqueHandle started_;
    DWORD startedId_ = 0;
    // Ended before started_ is closed: the wait is on that handle.
    RegisteredWait endWait_;
    ULONGLONG lastStartTick_ = 0;
    bool everStarted_ = false;
};
