// The tray's hidden window: its class and its window procedure, which hands
// each message to the TrackBeacon Tray it was made for.
#pragma once

#include <windows.h>

class TrayApp;

// Its class, by which a second start and the tests find it. It is a
// top-level window (not message-only) so that it hears Explorer's
// TaskbarCreated broadcast.
inline constexpr wchar_t kTrayWindowClass[] = L"TrackBeacon Tray";
inline constexpr wchar_t kTrayWindowTitle[] = L"TrackBeacon Tray";

// Messages to the window from the tray's own threads, and the shell's
// callback for the icon's clicks and keys.
inline constexpr UINT kStatusMessage = WM_APP + 1;         // a new report waits in the slot
inline constexpr UINT kIconMessage = WM_APP + 2;           // the icon's callback (NOTIFYICON_VERSION_4)
inline constexpr UINT kProgramEndedMessage = WM_APP + 3;   // the TrackBeacon started here ended
inline constexpr UINT kServerFailedMessage = WM_APP + 4;   // the server's thread ended by a failure
inline constexpr UINT kTracklistMessage = WM_APP + 5;      // the tracklist's keeper has notices waiting
inline constexpr UINT kDiscordMessage = WM_APP + 6;        // the Discord presence's link changed
inline constexpr UINT kCoverProblemMessage = WM_APP + 7;   // the bridge's words of a cover that is none wait

// The window's one icon.
inline constexpr UINT kTrayIconId = 1;

bool RegisterTrayClass(HINSTANCE instance);
// Hidden, never shown; destroyed by TrayApp::Quit.
HWND CreateTrayWindow(HINSTANCE instance, TrayApp& tray);
