#include "program_process.h"

#include "instance_check.h"

#include <tlhelp32.h>

#include <utility>

ProgramProcesses ProgramProcesses::Find(std::size_t maxHandles)
{
    ProgramProcesses found;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        // Nothing listed, nothing found: as TrackBeacon's own check, but
        // looked at again soon rather than trusted.
        found.allWaitable_ = false;
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL listed = Process32FirstW(snapshot.get(), &entry); listed;
         listed = Process32NextW(snapshot.get(), &entry)) {
        if (!IsImageName(entry.szExeFile)) {
            continue;
        }
        UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) {
            // Gone since the snapshot (no such process), or not ours to
            // open: the latter runs.
            if (GetLastError() != ERROR_INVALID_PARAMETER) {
                found.running_ = true;
                found.allWaitable_ = false;
            }
            continue;
        }
        // A process that has ended may stay listed while handles to it are
        // open elsewhere.
        if (WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
            continue;
        }
        found.running_ = true;
        if (found.processes_.size() < maxHandles) {
            found.processes_.push_back(std::move(process));
        } else {
            found.allWaitable_ = false;
        }
    }
    return found;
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
