// How a test drives the players' stand-ins (fake_player.exe, copied under
// each player's file name): which stand-in to be, from its command line, and
// what to do next, from WM_COPYDATA blocks of UTF-16 text whose fields are
// separated by newlines. A title player's title is set with WM_SETTEXT, as
// any program may set another's.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fake_players {

// The first argument: which player. A title player's second is its first
// title; Kodi's "--listen-later" waits for kListen before it serves.
inline constexpr wchar_t kTitleArgument[] = L"title";
inline constexpr wchar_t kWinampArgument[] = L"winamp";
inline constexpr wchar_t kAimpArgument[] = L"aimp";
inline constexpr wchar_t kKodiArgument[] = L"kodi";
inline constexpr wchar_t kListenLaterArgument[] = L"--listen-later";

// The classes of the stand-ins' own windows (Winamp's and AIMP's are the
// players' own).
inline constexpr wchar_t kTitlePlayerClass[] = L"TrackBeacon.FakeTitlePlayer";
inline constexpr wchar_t kKodiClass[] = L"TrackBeacon.FakeKodi";

// The dwData of a command block.
enum Command : ULONG_PTR {
    kPlay = 1,    // Winamp "Artist - Title"; AIMP "album\nartist\ntitle"; Kodi "title\nartist\nalbum"
    kPause,
    kResume,
    kStop,
    kHang,        // Winamp: "asked\nrelease": at the next state asked, set the event asked, wait for release
    kBadPointer,  // Winamp: the title's pointer from now on cannot be read
    kGarbage,     // AIMP: garbage in the mapping; Kodi: garbage bytes on the connections of the moment
    kHuge,        // Kodi: an object of a mebibyte on the connections of the moment
    kSilent,      // Kodi: no answers and no notifications from now on
    kListen,      // Kodi started with --listen-later: serve from now on (till then the port refuses)
};

// Between the fields of a command's text.
inline constexpr wchar_t kFieldSeparator = L'\n';

// What a stand-in answers at once, as its window procedure's result.
inline constexpr UINT kAskPort = WM_APP + 1;          // Kodi: its TCP port, taken at its start
inline constexpr UINT kAskConnections = WM_APP + 2;   // Kodi: connections taken so far
inline constexpr UINT kAskRegistered = WM_APP + 3;    // AIMP: windows registered for notices now

// A stand-in's title as a hundred thousand characters make it.
inline constexpr std::size_t kHugeUnitCount = 100'000;

// Sends the stand-in a command with its fields; false when it did not take
// it within timeoutMs.
inline bool SendCommand(HWND window, Command command, const std::vector<std::wstring>& fields, UINT timeoutMs)
{
    std::wstring text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += kFieldSeparator;
        }
        text += fields[i];
    }
    COPYDATASTRUCT block{};
    block.dwData = command;
    block.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    block.lpData = text.data();
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), SMTO_NORMAL, timeoutMs,
                               &result) != 0;
}

}  // namespace fake_players
