// Whether TrackBeacon runs: a process whose executable file is named
// TrackBeacon.exe exists, by the rule TrackBeacon's own single-instance
// check uses.
#pragma once

#include "owned.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstddef>
#include <vector>

// The copies of TrackBeacon running at one moment, each with a handle that
// signals its end, so that a watcher can wait on them.
class ProgramProcesses {
public:
    // Looks at every process; keeps at most maxHandles handles.
    static ProgramProcesses Find(std::size_t maxHandles);

    bool running() const { return running_; }
    // False when a copy runs that no handle here waits for (one of another
    // user that cannot be opened, or more copies than handles): its end is
    // then noticed only by looking again.
    bool allWaitable() const { return allWaitable_; }
    // The handles to wait on, owned here.
    std::vector<HANDLE> handles() const;

private:
    struct Search;
    // One entry of the process list, during Find.
    static bool Take(const PROCESSENTRY32W& entry, void* context);

    bool running_ = false;
    bool allWaitable_ = true;
    std::vector<UniqueHandle> processes_;
};

bool IsProgramRunning();
