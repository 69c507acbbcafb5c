// Where the tracklist is kept unless the user says otherwise: a file in
// TrackBeacon's own folder of the user's local application data, the same
// for the tray program that keeps it and for trackbeacon-status --tracklist
// that prints it.
#pragma once

#include <string>

inline constexpr wchar_t kTracklistFileName[] = L"tracklist.csv";

// "%LOCALAPPDATA%\TrackBeacon\tracklist.csv"; empty when the session has
// no LOCALAPPDATA. The keeper of it makes the TrackBeacon folder (makeFolder).
std::wstring DefaultTracklistPath();

// The same as a usage or a page writes it, with the variable unexpanded.
std::wstring DefaultTracklistPlace();
