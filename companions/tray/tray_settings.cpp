#include "tray_settings.h"

#include "owned.h"

#include <windows.h>

namespace {

bool ReadFlag(HKEY key, const wchar_t* name, bool fallback)
{
    DWORD value = 0;
    DWORD byteCount = sizeof(value);
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &byteCount) != ERROR_SUCCESS) {
        return fallback;
    }
    return value != 0;
}

bool WriteFlag(HKEY key, const wchar_t* name, bool flag)
{
    const DWORD value = flag ? 1 : 0;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

}  // namespace

TraySettings LoadTraySettings()
{
    TraySettings settings;
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTraySettingsKeyPath, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
        return settings;
    }
    settings.followMedia = ReadFlag(key.get(), kFollowMediaValue, settings.followMedia);
    settings.passOn = ReadFlag(key.get(), kPassOnValue, settings.passOn);
    settings.keepTracklist = ReadFlag(key.get(), kKeepTracklistValue, settings.keepTracklist);
    return settings;
}

bool SaveTraySettings(const TraySettings& settings)
{
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kTraySettingsKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return WriteFlag(key.get(), kFollowMediaValue, settings.followMedia) &&
           WriteFlag(key.get(), kPassOnValue, settings.passOn) &&
           WriteFlag(key.get(), kKeepTracklistValue, settings.keepTracklist);
}
