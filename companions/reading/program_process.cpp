#include "program_process.h"

#include "instance_check.h"

#include <tlhelp32.h>

#include <utility>

ProgramProcesses ProgramProcesses::Find(std::size_t maxHandles)
{
    ProgramProcesses found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        // Nothing listed, nothing found: as TrackBeacon's own check, but
        // looked at again soon rather than trusted.
        found.allWaitable_ = false;
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL listed = Process32FirstW(snapshot, &entry); listed; listed = Process32NextW(snapshot, &entry)) {
        if (!IsImageName(entry.szExeFile)) {
            continue;
        }
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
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
        if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
            CloseHandle(process);
            continue;
        }
        found.running_ = true;
        if (found.handles_.size() < maxHandles) {
            found.handles_.push_back(process);
        } else {
            CloseHandle(process);
            found.allWaitable_ = false;
        }
    }
    CloseHandle(snapshot);
    return found;
}

ProgramProcesses::ProgramProcesses(ProgramProcesses&& other) noexcept
    : running_(other.running_), allWaitable_(other.allWaitable_), handles_(std::exchange(other.handles_, {}))
{
}

ProgramProcesses& ProgramProcesses::operator=(ProgramProcesses&& other) noexcept
{
    if (this != &other) {
        Close();
        running_ = other.running_;
        allWaitable_ = other.allWaitable_;
        handles_ = std::exchange(other.handles_, {});
    }
    return *this;
}

ProgramProcesses::~ProgramProcesses() { Close(); }

void ProgramProcesses::Close()
{
    for (const HANDLE process : handles_) {
        CloseHandle(process);
    }
    handles_.clear();
}

bool IsProgramRunning()
{
    return ProgramProcesses::Find(0).running();
}
