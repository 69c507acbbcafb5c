// Reads the status key when it has settled, once or at every change, waiting
// for the registry to report changes (no polling).
#pragma once

#include "status_report.h"

#include <functional>
#include <optional>

// The key's settled state with its write time and whether TrackBeacon runs;
// none when the key kept changing. Takes at least kQuietMs.
std::optional<StatusReport> ReadStatusReport();

// Calls show with the settled report at the start and after every change
// that gives a report other than the one last shown, also when the key is
// removed (a read that is Missing) or created again. Returns false when
// the registry cannot be watched, true when show returns false.
bool WatchStatus(const std::function<bool(const StatusReport&)>& show);
