/*
 * Keeps the tray's choices as values under one key of the current user's registry, flags as
 * numbers and the rest as text. Loading starts from the defaults of TraySettings and replaces only
 * what can be read and understood, so it has no failure to report. Saving writes the values one
 * after another and tells whether all of them went in.
 */
#include "tray_settings.h"

#include "application_id.h"
#include "discord_options.h"
#include "owned.h"

#include <windows.h>

#include <optional>

namespace {

// Longer than any value the tray writes; a longer one is not the tray's.
constexpr std::size_t kMaxTextUnitCount = 64;

bool ReadFlag(HKEY key, const wchar_t* name, bool fallback)
{
    DWORD value = 0;
    DWORD byteCount = sizeof(value);
    // A value of another type fails just as a missing one does, and the fallback stands.
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &byteCount) != ERROR_SUCCESS) {
        return fallback;
    }
    return value != 0;
}

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name)
{
    // Room for 64 units and the NUL, 130 bytes in all: a longer text makes the read fail rather
    // than come back cut.
    wchar_t text[kMaxTextUnitCount + 1] = {};
    DWORD byteCount = sizeof(text);
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &byteCount) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text);
}

bool WriteFlag(HKEY key, const wchar_t* name, bool flag)
{
    const DWORD value = flag ? 1 : 0;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

// An empty text is no value: a setting that was never given stays absent.
bool WriteText(HKEY key, const wchar_t* name, std::wstring_view text)
{
    if (text.empty()) {
        const LSTATUS deleted = RegDeleteValueW(key, name);
        // A value that is already absent is what was wanted, so it counts as success.
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
    // A view need not end in a NUL, but the stored text should: a word of 5 units is written as 12
    // bytes.
    const std::wstring value(text);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

TraySettings LoadTraySettings()
{
    TraySettings settings;
    RegistryKey key;
    // Without a key, as before the first save, the defaults are the answer.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTraySettingsKeyPath, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
        return settings;
    }
    settings.followMedia = ReadFlag(key.get(), kFollowMediaValue, settings.followMedia);
    settings.passOn = ReadFlag(key.get(), kPassOnValue, settings.passOn);
    settings.readPlayers = ReadFlag(key.get(), kReadPlayersValue, settings.readPlayers);
    settings.skipBrowsers = ReadFlag(key.get(), kSkipBrowsersValue, settings.skipBrowsers);
    settings.keepTracklist = ReadFlag(key.get(), kKeepTracklistValue, settings.keepTracklist);
    settings.showInDiscord = ReadFlag(key.get(), kShowInDiscordValue, settings.showInDiscord);
    // An id that ApplicationIdOf refuses is left out, as if none were kept.
    if (const std::optional<std::wstring> id = ReadText(key.get(), kDiscordApplicationIdValue);
        id.has_value() && ApplicationIdOf(*id).has_value()) {
        settings.discordApplicationId = *id;
    }
    if (const std::optional<std::wstring> word = ReadText(key.get(), kDiscordDisplayValue)) {
        // An unknown word keeps the default display.
        settings.discordDisplay = DisplayNamed(*word).value_or(settings.discordDisplay);
    }
    return settings;
}

bool SaveTraySettings(const TraySettings& settings)
{
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kTraySettingsKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The chain stops at the first write that fails, so after false the earlier values may be new
    // and the later ones old.
    return WriteFlag(key.get(), kFollowMediaValue, settings.followMedia) &&
           WriteFlag(key.get(), kPassOnValue, settings.passOn) &&
           WriteFlag(key.get(), kReadPlayersValue, settings.readPlayers) &&
           WriteFlag(key.get(), kSkipBrowsersValue, settings.skipBrowsers) &&
           WriteFlag(key.get(), kKeepTracklistValue, settings.keepTracklist) &&
           WriteFlag(key.get(), kShowInDiscordValue, settings.showInDiscord) &&
           WriteText(key.get(), kDiscordApplicationIdValue, settings.discordApplicationId) &&
           WriteText(key.get(), kDiscordDisplayValue, DisplayWord(settings.discordDisplay));
}
