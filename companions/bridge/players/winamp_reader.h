// Winamp, and every program that makes a window of its class: its state and
// the current playlist entry's title, through the window's messages and the
// player's own memory.
#pragma once

#include "bridge_track.h"

#include <windows.h>

#include <chrono>
#include <optional>

// What plays: a pause and a stop are stops. None when the window did not
// answer in time. `process` is the window's process, opened for reading.
std::optional<BridgeTrack> ReadWinamp(HWND window, HANDLE process, std::chrono::milliseconds answerBound);
