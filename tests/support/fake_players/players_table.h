// The players' own published interfaces, as the stand-ins answer them:
// Winamp's window messages, AIMP's remote-control window and mapping, Kodi's
// JSON-RPC. Written down here apart from the bridge's code, so that a wrong
// number there is caught by a stand-in that keeps to the players' one.
#pragma once

#include <windows.h>

#include <cstddef>

namespace players_table {

namespace winamp {
inline constexpr wchar_t kClassName[] = L"Winamp v1.x";
inline constexpr UINT kIpcMessage = WM_USER;  // the command in lParam
inline constexpr LPARAM kIsPlaying = 104;     // 1 playing, 3 paused, 0 stopped
inline constexpr LPARAM kGetListPos = 125;
inline constexpr LPARAM kGetPlaylistTitleW = 213;  // wParam: the index; gives a pointer into Winamp
inline constexpr LRESULT kPlaying = 1;
inline constexpr LRESULT kPaused = 3;
inline constexpr LRESULT kStopped = 0;
}  // namespace winamp

namespace aimp {
inline constexpr wchar_t kClassName[] = L"AIMP2_RemoteInfo";
inline constexpr wchar_t kMappingName[] = L"AIMP2_RemoteInfo";
inline constexpr std::size_t kMappingBytes = 2048;
inline constexpr std::size_t kHeaderBytes = 88;
inline constexpr std::size_t kActiveOffset = 4;
inline constexpr std::size_t kDurationOffset = 16;
inline constexpr std::size_t kFileSizeOffset = 20;
inline constexpr std::size_t kTrackNumberOffset = 36;
// Album, artist, date, file name, genre, title: lengths in characters, and
// the strings after the header in that order.
inline constexpr std::size_t kFirstLengthOffset = 40;
inline constexpr std::size_t kStringCount = 6;
inline constexpr UINT kCommand = WM_USER + 0x75;
inline constexpr UINT kNotify = WM_USER + 0x76;
inline constexpr UINT kProperty = WM_USER + 0x77;
inline constexpr WPARAM kRegisterNotify = 11;
inline constexpr WPARAM kUnregisterNotify = 12;
inline constexpr WPARAM kNotifyTrackInfo = 1;
inline constexpr WPARAM kNotifyTrackStart = 2;
inline constexpr WPARAM kNotifyProperty = 3;
inline constexpr WPARAM kPlayerState = 0x40;  // | 0 to get, | 1 to set
inline constexpr WPARAM kSetProperty = 1;
inline constexpr LRESULT kStopped = 0;
inline constexpr LRESULT kPaused = 1;
inline constexpr LRESULT kPlaying = 2;
}  // namespace aimp

}  // namespace players_table
