// What another process costs the machine, read from outside: its private
// bytes, working set, handles and CPU time. Under Wine two of the usual
// calls answer 0 for another process; the readings here go around them.
#pragma once

#include <windows.h>

#include <string>

struct Footprint {
    SIZE_T privateBytes = 0;
    SIZE_T workingSetBytes = 0;
    DWORD handleCount = 0;
};

// process needs PROCESS_QUERY_INFORMATION, PROCESS_VM_READ and
// PROCESS_DUP_HANDLE.
Footprint ReadFootprint(HANDLE process);

// The threads the process has now, from a snapshot of the system's threads.
DWORD ThreadCountOf(DWORD processId);

// Kernel and user time the process has used so far; -1 when unreadable.
double CpuMilliseconds(HANDLE process);

// The id of the one running process whose executable file has this name,
// letter case ignored; 0 when none or more than one does. (Wine 8 leaves the
// owner of every socket in GetExtendedTcpTable 0, so a server cannot be
// found by its port.)
DWORD SoleProcessId(const wchar_t* imageName);

std::string KiB(SIZE_T byteCount);
std::string SignedKiB(SIZE_T before, SIZE_T after);
