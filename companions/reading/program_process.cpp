#include "program_process.h"

#include "process_walk.h"
#include "program_contract.h"

#include <utility>

struct ProgramProcesses::Search {
    ProgramProcesses& found;
    std::size_t maxHandles;
    bool listedAny;
};

ProgramProcesses ProgramProcesses::Find(std::size_t maxHandles)
{
    ProgramProcesses found;
    Search search{found, maxHandles, false};
    WalkProcesses(Take, &search);
    if (!search.listedAny) {
        // A snapshot lists at least this process, so none could be made:
        // nothing found, as by TrackBeacon's own check, but looked at again
        // soon rather than trusted.
        found.allWaitable_ = false;
    }
    return found;
}

bool ProgramProcesses::Take(const PROCESSENTRY32W& entry, void* context)
{
    Search& search = *static_cast<Search*>(context);
    ProgramProcesses& found = search.found;
    search.listedAny = true;
    if (!IsImageName(entry.szExeFile)) {
        return true;
    }
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) {
        // Gone since the snapshot (no such process), or not ours to open:
        // the latter runs.
        if (GetLastError() != ERROR_INVALID_PARAMETER) {
            found.running_ = true;
            found.allWaitable_ = false;
        }
        return true;
    }
    // A process that has ended may stay listed while handles to it are open
    // elsewhere.
    if (WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
        return true;
    }
    found.running_ = true;
    if (found.processes_.size() < search.maxHandles) {
        found.processes_.push_back(std::move(process));
    } else {
        found.allWaitable_ = false;
    }
    return true;
}

std::vector<HANDLE> ProgramProcesses::handles() const
{
    std::vector<HANDLE> handles;
    for (const UniqueHandle& process : processes_) {
        handles.push_back(process.get());
    }
    return handles;
}

bool IsProgramRunning()
{
    return ProgramProcesses::Find(0).running();
}
