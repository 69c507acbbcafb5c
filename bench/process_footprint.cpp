#include "process_footprint.h"

#include "process_walk.h"
#include "report.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

namespace {

constexpr double kKiB = 1024.0;
constexpr double kFileTimeUnitsPerMillisecond = 10000.0;  // FILETIME counts 100 ns

// Handle values are multiples of four from four up, handed out lowest free
// first, so a process's table is dense; past this many empty values in a row
// no further handle is looked for.
constexpr ULONG_PTR kHandleStep = 4;
constexpr int kEmptyValuesAfterLast = 4096;

// Counts another process's handles by copying each one. Wine 8 answers
// GetProcessHandleCount for another process with 0, and its server has been
// seen to crash when the system-wide handle table (SystemHandleInformation)
// is listed while a process starts; a copy touches only the one process.
DWORD HandleCountOf(HANDLE process)
{
    DWORD count = 0;
    int emptyInARow = 0;
    for (ULONG_PTR value = kHandleStep; emptyInARow < kEmptyValuesAfterLast; value += kHandleStep) {
        HANDLE copy = nullptr;
        const HANDLE theirs = reinterpret_cast<HANDLE>(value);
        if (DuplicateHandle(process, theirs, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            CloseHandle(copy);
        } else if (GetLastError() == ERROR_INVALID_HANDLE) {
            ++emptyInARow;
            continue;
        }
        // Held, even when it is of a kind that cannot be copied.
        ++count;
        emptyInARow = 0;
    }
    return count;
}

}  // namespace

Footprint ReadFootprint(HANDLE process)
{
    Footprint footprint;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
        // Windows reports the commit charge twice, as PrivateUsage and as
        // PagefileUsage; Wine 8 fills only the latter for another process.
        footprint.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
        footprint.workingSetBytes = counters.WorkingSetSize;
    }
    footprint.handleCount = HandleCountOf(process);
    return footprint;
}

DWORD ThreadCountOf(DWORD processId)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == processId ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

double CpuMilliseconds(HANDLE process)
{
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) {
        return -1.0;
    }
    const auto units = [](FILETIME time) {
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(units(kernel) + units(user)) / kFileTimeUnitsPerMillisecond;
}

DWORD SoleProcessId(const wchar_t* imageName)
{
    struct Search {
        const wchar_t* imageName;
        DWORD found;
        int count;
    } search{imageName, 0, 0};
    WalkProcesses(
        [](const PROCESSENTRY32W& entry, void* context) {
            auto& walk = *static_cast<Search*>(context);
            if (lstrcmpiW(entry.szExeFile, walk.imageName) == 0) {
                walk.found = entry.th32ProcessID;
                ++walk.count;
            }
            return true;
        },
        &search);
    return search.count == 1 ? search.found : 0;
}

std::string KiB(SIZE_T byteCount)
{
    return Fixed(static_cast<double>(byteCount) / kKiB, 0) + " KiB";
}

std::string SignedKiB(SIZE_T before, SIZE_T after)
{
    return Fixed((static_cast<double>(after) - static_cast<double>(before)) / kKiB, 1) + " KiB";
}
