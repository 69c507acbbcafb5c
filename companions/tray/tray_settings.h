// The menu's choices, kept for the current user under a key of the tray's
// own. Never under SOFTWARE\TrackBeacon: that key is the status, whose
// values and contract belong to TrackBeacon and its readers.
#pragma once

inline constexpr wchar_t kTraySettingsKeyPath[] = L"SOFTWARE\\TrackBeacon Tray";
inline constexpr wchar_t kFollowMediaValue[] = L"FollowWindowsMedia";
inline constexpr wchar_t kPassOnValue[] = L"PassOnAnnouncements";
inline constexpr wchar_t kKeepTracklistValue[] = L"KeepTracklist";

struct TraySettings {
    bool followMedia = true;  // Follow Windows' media
    bool passOn = true;       // Pass on other players' announcements
    bool keepTracklist = true;  // Keep the tracklist
};

// A value that is missing or not a DWORD keeps its default.
TraySettings LoadTraySettings();
// False when the key cannot be written; the choice then lasts only this run.
bool SaveTraySettings(const TraySettings& settings);
