#include "process_footprint.h"

#include "report.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

namespace {

constexpr double kKiB = 1024.0;
constexpr double kFileTimeUnitsPerMillisecond = 10000.0;  // FILETIME counts 100 ns

// The system-wide handle table (SystemHandleInformation), one entry per open
// handle of any process. Wine 8 answers GetProcessHandleCount for another
// process with 0, but fills this table.
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
constexpr ULONG kFirstTableBytes = 1 << 20;

struct HandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct HandleTable {
    ULONG_PTR count;
    HandleEntry entries[1];
};

DWORD HandleCountOf(HANDLE process, DWORD processId)
{
    std::vector<unsigned char> buffer(kFirstTableBytes);
    ULONG needed = 0;
    NTSTATUS status = 0;
    while ((status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed)) ==
           kStatusInfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        DWORD count = 0;
        GetProcessHandleCount(process, &count);
        return count;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    DWORD count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        count += table->entries[i].ownerProcessId == processId ? 1 : 0;
    }
    return count;
}

}  // namespace

Footprint ReadFootprint(HANDLE process, DWORD processId)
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
    footprint.handleCount = HandleCountOf(process, processId);
    return footprint;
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
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD found = 0;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, imageName) == 0) {
            found = entry.th32ProcessID;
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count == 1 ? found : 0;
}

std::string KiB(SIZE_T byteCount)
{
    return Fixed(static_cast<double>(byteCount) / kKiB, 0) + " KiB";
}

std::string SignedKiB(SIZE_T before, SIZE_T after)
{
    return Fixed((static_cast<double>(after) - static_cast<double>(before)) / kKiB, 1) + " KiB";
}
