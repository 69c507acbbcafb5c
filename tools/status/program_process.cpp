/*
 * Walks a snapshot of the running processes and stops at the first whose file name passes
 * IsImageName; a snapshot that cannot be taken counts as not running.
 */
#include "program_process.h"

#include "instance_check.h"

#include <windows.h>

#include <tlhelp32.h>

bool IsProgramRunning()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set.
    entry.dwSize = sizeof(entry);
    for (BOOL listed = Process32FirstW(snapshot, &entry); listed && !found; listed = Process32NextW(snapshot, &entry)) {
        found = IsImageName(entry.szExeFile);
    }
    CloseHandle(snapshot);
    return found;
}
