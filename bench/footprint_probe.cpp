// footprint_probe IMAGE: one reading of the one running process whose
// executable is named IMAGE, for tests that start a server from outside Wine
// and so know neither its handle nor its Windows process id. Prints one line
// of name=value pairs:
//   pid=... private_bytes=... working_set_bytes=... handles=... cpu_ms=...
// Exit 1 when no process or more than one has that name, or it cannot be
// opened.
#include "process_footprint.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: footprint_probe IMAGE\n");
        return 2;
    }
    const DWORD processId = SoleProcessId(argv[1]);
    if (processId == 0) {
        std::fprintf(stderr, "footprint_probe: not exactly one process runs %ls\n", argv[1]);
        return 1;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, processId);
    if (process == nullptr) {
        std::fprintf(stderr, "footprint_probe: cannot open process %lu (error %lu)\n", processId, GetLastError());
        return 1;
    }
    const Footprint footprint = ReadFootprint(process);
    const double cpuMs = CpuMilliseconds(process);
    CloseHandle(process);
    std::printf("pid=%lu private_bytes=%llu working_set_bytes=%llu handles=%lu cpu_ms=%.1f\n", processId,
                static_cast<unsigned long long>(footprint.privateBytes),
                static_cast<unsigned long long>(footprint.workingSetBytes), footprint.handleCount, cpuMs);
    return 0;
}
