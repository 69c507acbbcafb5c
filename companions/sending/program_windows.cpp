#include "program_windows.h"

#include "owned.h"
#include "path_parts.h"
#include "process_walk.h"
#include "program_contract.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

// Long enough for any path Windows gives an image; a longer one is looked up
// in the process list instead.
constexpr DWORD kImagePathUnits = 32768;

// The processes that are TrackBeacon, from the same process list and by the
// same file-name rule as TrackBeacon's own single-instance check. Slow (a
// few milliseconds under Wine), so only for a process that cannot be asked.
std::vector<DWORD> ListedProgramIds()
{
    std::vector<DWORD> ids;
    WalkProcesses(
        [](const PROCESSENTRY32W& entry, void* context) {
            if (IsImageName(entry.szExeFile)) {
                static_cast<std::vector<DWORD>*>(context)->push_back(entry.th32ProcessID);
            }
            return true;
        },
        &ids);
    return ids;
}

// Whether the process runs an executable file that TrackBeacon's rule names
// a copy of it; nothing when the process cannot be asked.
std::optional<bool> AskedWhetherProgram(DWORD processId)
{
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return std::nullopt;
    }
    std::wstring path(kImagePathUnits, L'\0');
    DWORD unitCount = kImagePathUnits;
    const BOOL named = QueryFullProcessImageNameW(process.get(), 0, path.data(), &unitCount);
    if (!named) {
        return std::nullopt;
    }
    path.resize(unitCount);
    // The file name ends where the path does, so its NUL is the path's.
    return IsImageName(FileNameOf(path).data());
}

}  // namespace

std::vector<HWND> ProgramWindows()
{
    const DWORD ownId = GetCurrentProcessId();
    std::vector<std::pair<DWORD, bool>> known;  // per process, for the windows of one walk
    std::optional<std::vector<DWORD>> listed;
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kReceiverClassName, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == ownId || owner == 0) {
            continue;
        }
        auto found =
            std::find_if(known.begin(), known.end(), [owner](const auto& entry) { return entry.first == owner; });
        if (found == known.end()) {
            std::optional<bool> program = AskedWhetherProgram(owner);
            if (!program) {
                if (!listed) {
                    listed = ListedProgramIds();
                }
                program = std::find(listed->begin(), listed->end(), owner) != listed->end();
            }
            found = known.insert(known.end(), {owner, *program});
        }
        if (found->second) {
            windows.push_back(window);
        }
    }
    return windows;
}
