/*
 * Asks Windows for the running module's path, then opens that file and asks for its final path,
 * with links followed. If the file can't be opened or resolved, the module path is returned as it
 * stands.
 */
#include "own_path.h"

#include "owned.h"

#include <windows.h>

namespace {

// GetFinalPathNameByHandleW's prefixes of a local and a network path.
constexpr wchar_t kLocalPrefix[] = L"\\\\?\\";
constexpr wchar_t kNetworkPrefix[] = L"\\\\?\\UNC\\";

// A path that doesn't fit is cut and the buffer's full size returned, so only a smaller count
// proves it whole; otherwise the buffer doubles, from 260 units to 520. A failed call gives 0 and
// so an empty path.
std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD unitCount = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (unitCount < path.size()) {
            path.resize(unitCount);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::wstring OwnExePath()
{
    const std::wstring module = ModulePath();
    const UniqueHandle file(CreateFileW(module.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return module;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD unitCount =
        GetFinalPathNameByHandleW(file.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the count includes the terminating null, so resizing to it is
    // enough for the second call.
    if (unitCount >= path.size()) {
        path.resize(unitCount);
        unitCount =
            GetFinalPathNameByHandleW(file.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (unitCount == 0 || unitCount >= path.size()) {
        return module;
    }
    path.resize(unitCount);
    const std::wstring_view network = kNetworkPrefix;
    const std::wstring_view local = kLocalPrefix;
    // Tested before the local prefix, which the network one also begins with: \\?\UNC\host\share
    // becomes \\host\share.
    if (path.starts_with(network)) {
        return L"\\\\" + path.substr(network.size());
    }
    if (path.starts_with(local)) {
        return path.substr(local.size());
    }
    return path;
}
