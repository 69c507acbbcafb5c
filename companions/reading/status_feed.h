// The status as it changes, for every reader that follows it (--watch, the
// status server): the settled changes of the key and of the extras joined to
// it, reported by the registry's change notification, and TrackBeacon's
// start and end.
#pragma once

#include "status_report.h"

#include <windows.h>

#include <functional>

// While TrackBeacon is not running, how often a new start is looked for; a
// start is shown within this and one settled read.
inline constexpr DWORD kStartCheckMs = 1000;

// While the registry cannot be watched, how soon it is tried again.
inline constexpr DWORD kWatchRetryMs = 1000;

// Calls show with the settled report at the start, after each settled change
// of the key or of the bridge's extras key (also their removal and return;
// a seek changes only the extras) and at each change of running:
// TrackBeacon's end is noticed at once by waiting on its process handle,
// its start by a check every kStartCheckMs while it is not running, and at
// once when the key changes meanwhile (its write is the start's sign). A
// report equal to the one last shown is not shown again. Never ends by
// itself over a passing fault (the registry briefly unwatchable: tried again
// every kWatchRetryMs). Returns true when stopEvent (a valid event handle)
// is set, false when show returns false.
bool FollowStatus(HANDLE stopEvent, const std::function<bool(const StatusReport&)>& show);
