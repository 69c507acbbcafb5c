// The tray's About box: its version and the two addresses, in read-only
// fields that can be selected and copied. Modeless, so that the tray goes
// on answering its icon and quits cleanly while it is open.
#pragma once

#include <windows.h>

#include <string>

struct AboutFacts {
    std::wstring version;      // "TrackBeacon Tray, version 1.0"
    std::wstring overlayUrl;   // or why there is none
    std::wstring chatBotUrl;
    std::wstring programLine;  // where TrackBeacon.exe is started from
};

// Opens the box, or brings the open one to the front with the facts of now.
// The message loop hands it its messages through IsDialogMessageW.
HWND ShowTrayAbout(HINSTANCE instance, HWND owner, HWND open, const AboutFacts& facts);
