// How each player that says what plays only in its own window, its memory or
// its JSON-RPC is told apart from every other program: by the class of a
// window it makes, or by the name of its executable file.
#pragma once

#include <cstdint>

enum class PlayerKind : std::uint8_t {
    Vlc,        // the main window's title, in a vlc.exe
    Audacious,  // the main window's title, in an audacious.exe
    Winamp,     // a window of Winamp's class, whichever program makes it
    Aimp,       // AIMP's remote-control window and mapping
    Kodi,       // JSON-RPC, while a kodi.exe runs
};

// Executable file names, compared without regard to letter case.
inline constexpr wchar_t kVlcImage[] = L"vlc.exe";
inline constexpr wchar_t kAudaciousImage[] = L"audacious.exe";
inline constexpr wchar_t kKodiImage[] = L"kodi.exe";

// Window classes, compared exactly.
inline constexpr wchar_t kWinampClass[] = L"Winamp v1.x";
inline constexpr wchar_t kAimpClass[] = L"AIMP2_RemoteInfo";

// The titles' own words.
inline constexpr wchar_t kVlcIdleTitle[] = L"VLC media player";
inline constexpr wchar_t kAudaciousIdleTitle[] = L"Audacious";
// Between the parts of a title, and before the player's name at its end.
inline constexpr wchar_t kTitlePartSeparator[] = L" - ";
