// The folder of TrackBeacon's own files in the user's local application
// data: the tracklist and the cover of what plays live there, so that the
// tray that keeps them, the bridge that writes the cover and every reader
// find them in one place.
#pragma once

#include <string>

inline constexpr wchar_t kDataFolderName[] = L"TrackBeacon";

// "%LOCALAPPDATA%\TrackBeacon"; empty when the session has no LOCALAPPDATA.
std::wstring DataFolderPath();

// The same as a usage or a page writes it, with the variable unexpanded.
std::wstring DataFolderPlace();

// Makes the folder where it is missing (its parent must be there); true when
// it is there afterwards.
bool MakeDataFolder(const std::wstring& folder);
