#include "instance_check.h"

#include <windows.h>

#include <tlhelp32.h>

bool IsImageName(const wchar_t* exeFile)
{
    // File names compare ordinally without case, as the file system does.
    return CompareStringOrdinal(exeFile, -1, kImageName, -1, TRUE) == CSTR_EQUAL;
}

bool IsAnotherInstanceRunning()
{
    const DWORD ownId = GetProcessId(GetCurrentProcess());
    // A snapshot that cannot be made lists nothing, and so finds nothing.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);

    bool found = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    while (!found && Process32NextW(snapshot, &entry)) {
        found = entry.th32ProcessID != ownId && IsImageName(entry.szExeFile);
    }
    CloseHandle(snapshot);
    return found;
}
