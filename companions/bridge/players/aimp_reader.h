// AIMP: its state through its remote-control window, what plays from the
// mapping of the same name, and the notices it sends a window that asks for
// them.
#pragma once

#include "bridge_track.h"

#include <windows.h>

#include <chrono>
#include <optional>

// What AIMP sends a window that follows its notices, whatever changed.
inline constexpr UINT kAimpNoticeMessage = WM_USER + 0x76;

// What plays: a pause and a stop are stops, as is a mapping that cannot be
// opened or read. None when the window did not answer in time.
std::optional<BridgeTrack> ReadAimp(HWND window, std::chrono::milliseconds answerBound);

// Asks AIMP to send `notices` its notices from now on, or no more. False
// when AIMP did not answer in time.
bool FollowAimpNotices(HWND window, HWND notices, std::chrono::milliseconds answerBound);
void LeaveAimpNotices(HWND window, HWND notices, std::chrono::milliseconds answerBound);
