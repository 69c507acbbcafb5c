// The status key's title as any program of the user reads it, and a wait
// for it to hold a given one: how a benchmark sees that an announcement has
// reached TrackBeacon.
#pragma once

#include "program_contract.h"

#include <windows.h>

#include <string>

// The key's title; empty when it has none.
inline std::wstring StoredTitle(HKEY key)
{
    wchar_t text[256] = {};
    DWORD byteCount = sizeof(text) - sizeof(wchar_t);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, kTitleValueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &byteCount) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return std::wstring(text, byteCount / sizeof(wchar_t)).c_str();
}

// Waits for the key to hold the title, woken by each change of the key
// (changed: an auto-reset event); false when timeoutMs pass first.
inline bool WaitForTitle(HKEY key, HANDLE changed, const std::wstring& title, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
        if (StoredTitle(key) == title) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        WaitForSingleObject(changed, static_cast<DWORD>(deadline - now));
    }
}
