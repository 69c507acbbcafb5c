// The fake session manager's and Buffer's registration in the Wine prefix,
// as the platform's own classes are found, with nothing of a test
// framework's: for the tests' guard (fake_player.h) and for benchmarks.
#pragma once

#include "media_session_table.h"

#include <windows.h>

#include <string>

namespace fake_media {

// Where Wine's combase looks an activatable class up (HKCU is not read).
inline constexpr wchar_t kClassesKey[] = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\";
inline constexpr wchar_t kDllPathValue[] = L"DllPath";
inline constexpr wchar_t kFakeDll[] = L"fake_media_session.dll";
inline constexpr std::size_t kPathUnitCount = 32'768;

// The classes the fake stands in for, each registered under its name.
inline const char* const kClassNames[] = {media_table::manager::kClassName, media_table::buffer::kClassName};

inline std::wstring ClassKey(const char* className)
{
    const std::string name = className;
    return kClassesKey + std::wstring(name.begin(), name.end());
}

// Registers the fake DLL that this process has loaded as each of its
// classes; the registry's status (ERROR_SUCCESS when all are registered).
inline LSTATUS RegisterFake()
{
    std::wstring path(kPathUnitCount, L'\0');
    const DWORD unitCount =
        GetModuleFileNameW(GetModuleHandleW(kFakeDll), path.data(), static_cast<DWORD>(path.size()));
    if (unitCount == 0) {
        return static_cast<LSTATUS>(GetLastError());
    }
    path.resize(unitCount);
    for (const char* className : kClassNames) {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ClassKey(className).c_str(), 0, nullptr, 0,
                                         KEY_SET_VALUE, nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) {
            status = RegSetValueExW(key, kDllPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

inline void UnregisterFake()
{
    for (const char* className : kClassNames) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey(className).c_str());
    }
}

}  // namespace fake_media
