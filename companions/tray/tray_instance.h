// One tray per logon session: a second start finds the first, asks it to
// show itself, and ends.
#pragma once

#include "owned.h"
#include "tray_window.h"

#include <windows.h>

// Held by the running tray; Local: each logon session has its own tray.
inline constexpr wchar_t kTrayInstanceName[] = L"Local\\TrackBeacon Tray";
// Posted by a second start to the running tray's window.
inline constexpr wchar_t kShownAgainMessageName[] = L"TrackBeacon Tray: started again";
// How long a second start looks for the first one's window, which may still
// be being made.
inline constexpr DWORD kFindRunningTrayMs = 5000;

class TrayInstance {
public:
    // False when another tray of this session holds the name.
    bool Claim();

private:
    UniqueHandle mutex_;
};

// Asks the running tray to show itself. False when its window did not
// appear within kFindRunningTrayMs.
bool ShowRunningTray();
