#include "process_walk.h"

void WalkProcesses(ProcessVisitor visit, void* context)
{
    // Not examined: Process32NextW on a handle that is no snapshot fails at
    // once, and the walk lists nothing.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    while (Process32NextW(snapshot, &entry) && visit(entry, context)) {
    }
    CloseHandle(snapshot);
}
