// The fake session manager's registration in the Wine prefix, as the
// platform's own class is found, with nothing of a test framework's: for the
// tests' guard (fake_player.h) and for benchmarks.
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

inline std::wstring ClassKey()
{
    const std::string name = media_table::manager::kClassName;
    return kClassesKey + std::wstring(name.begin(), name.end());
}

// Registers the fake DLL that this process has loaded; the registry's
// status (ERROR_SUCCESS when it is registered).
inline LSTATUS RegisterFake()
{
    std::wstring path(kPathUnitCount, L'\0');
    const DWORD unitCount =
        GetModuleFileNameW(GetModuleHandleW(kFakeDll), path.data(), static_cast<DWORD>(path.size()));
    if (unitCount == 0) {
        return static_cast<LSTATUS>(GetLastError());
    }
    path.resize(unitCount);
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, kDllPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    return status;
}

inline void UnregisterFake() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str()); }

}  // namespace fake_media
