#include "instance_check.h"

#include "process_walk.h"
#include "program_contract.h"

namespace {

struct InstanceSearch {
    DWORD ownId;
    bool found;
};

// Stops the walk at the first copy that is not this process.
bool IsAnotherCopy(const PROCESSENTRY32W& entry, void* context)
{
    auto& search = *static_cast<InstanceSearch*>(context);
    search.found = entry.th32ProcessID != search.ownId && IsImageName(entry.szExeFile);
    return !search.found;
}

}  // namespace

bool IsAnotherInstanceRunning()
{
    InstanceSearch search{GetProcessId(GetCurrentProcess()), false};
    // A snapshot that cannot be made lists nothing, and so finds nothing.
    WalkProcesses(IsAnotherCopy, &search);
    return search.found;
}
