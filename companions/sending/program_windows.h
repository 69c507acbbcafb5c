// The windows an announcement is for: TrackBeacon's own, told apart from
// every other window of its class (a bridge's, a test's) by TrackBeacon's own
// rule for what a copy of it is.
#pragma once

#include <windows.h>

#include <vector>

// The top-level windows of the receiver class whose process is a copy of
// TrackBeacon by the name of its executable file, in the order FindWindowEx
// walks them. Never a window of this process.
std::vector<HWND> ProgramWindows();
