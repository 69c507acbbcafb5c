#include "data_folder.h"

#include <windows.h>

namespace {

// Set by Windows for every user session; read from the environment rather
// than asked of the shell, so that the exes import no shell32.dll.
constexpr wchar_t kLocalAppDataVariable[] = L"LOCALAPPDATA";

}  // namespace

std::wstring DataFolderPlace() { return std::wstring(L"%") + kLocalAppDataVariable + L"%\\" + kDataFolderName; }

std::wstring DataFolderPath()
{
    std::wstring folder(MAX_PATH, L'\0');
    DWORD unitCount = GetEnvironmentVariableW(kLocalAppDataVariable, folder.data(), static_cast<DWORD>(folder.size()));
    if (unitCount >= folder.size()) {
        folder.resize(unitCount);
        unitCount = GetEnvironmentVariableW(kLocalAppDataVariable, folder.data(), static_cast<DWORD>(folder.size()));
    }
    if (unitCount == 0 || unitCount >= folder.size()) {
        return {};
    }
    folder.resize(unitCount);
    return folder + L"\\" + kDataFolderName;
}

bool MakeDataFolder(const std::wstring& folder)
{
    if (folder.empty()) {
        return false;
    }
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
