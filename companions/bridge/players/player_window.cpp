#include "player_window.h"

#include "owned.h"
#include "path_parts.h"
#include "player_bounds.h"

#include <cwchar>

namespace {

// Longer than any class this source looks for, so that a longer name
// cannot pass for one.
constexpr int kClassUnits = 64;
constexpr DWORD kUsualPathUnits = MAX_PATH;
constexpr DWORD kLongestPathUnits = 32'768;

}  // namespace

std::wstring ClassOf(HWND window)
{
    wchar_t name[kClassUnits] = {};
    const int unitCount = GetClassNameW(window, name, kClassUnits);
    return unitCount > 0 ? std::wstring(name, static_cast<std::size_t>(unitCount)) : std::wstring();
}

std::wstring TitleOf(HWND window)
{
    std::wstring title(kMaxTitleUnits + 1, L'\0');
    const int unitCount = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    title.resize(unitCount > 0 ? static_cast<std::size_t>(unitCount) : 0);
    return title;
}

bool IsTopLevel(HWND window) { return GetAncestor(window, GA_PARENT) == GetDesktopWindow(); }

std::wstring ImageNameOf(DWORD processId)
{
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return {};
    }
    // Asked for every new window of every program: a path of a usual length
    // first, the longest the system allows only where that is too short.
    for (const DWORD units : {kUsualPathUnits, kLongestPathUnits}) {
        std::wstring path(units, L'\0');
        DWORD unitCount = units;
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &unitCount)) {
            path.resize(unitCount);
            return std::wstring(FileNameOf(path));
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
    }
    return {};
}

bool SameFileName(const std::wstring& one, const wchar_t* other)
{
    const std::size_t otherCount = std::wcslen(other);
    return one.size() == otherCount &&
           CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other, static_cast<int>(otherCount),
                                TRUE) == CSTR_EQUAL;
}
