// The menu's choices and the Discord options, kept for the current user
// under a key of the tray's own. Never under SOFTWARE\TrackBeacon: that key
// is the status, whose values and contract belong to TrackBeacon and its
// readers.
#pragma once

#include "activity.h"

#include <string>

inline constexpr wchar_t kTraySettingsKeyPath[] = L"SOFTWARE\\TrackBeacon Tray";
inline constexpr wchar_t kFollowMediaValue[] = L"FollowWindowsMedia";
inline constexpr wchar_t kPassOnValue[] = L"PassOnAnnouncements";
inline constexpr wchar_t kReadPlayersValue[] = L"ReadOtherPlayers";
inline constexpr wchar_t kSkipBrowsersValue[] = L"SkipBrowsers";
inline constexpr wchar_t kKeepTracklistValue[] = L"KeepTracklist";
inline constexpr wchar_t kShowInDiscordValue[] = L"ShowInDiscord";
// REG_SZ: the digits of --discord-app, and the word of --discord-shows.
inline constexpr wchar_t kDiscordApplicationIdValue[] = L"DiscordApplicationId";
inline constexpr wchar_t kDiscordDisplayValue[] = L"DiscordShows";

struct TraySettings {
    bool followMedia = true;  // Follow Windows' media
    bool passOn = true;       // Pass on other players' announcements
    bool readPlayers = true;  // Read other players (VLC, Winamp, AIMP, Kodi)
    bool skipBrowsers = false;  // Skip browsers: never follow a browser's media session
    bool keepTracklist = true;  // Keep the tracklist
    bool showInDiscord = false;  // Show in Discord
    std::wstring discordApplicationId;  // empty: none kept
    StatusDisplay discordDisplay = StatusDisplay::Artist;
};

// A value that is missing or of another type or shape keeps its default.
TraySettings LoadTraySettings();
// False when the key cannot be written; the choice then lasts only this run.
bool SaveTraySettings(const TraySettings& settings);
