// Reads the status key when it has settled, once or at every change, waiting
// for the registry to report changes (no polling).
#pragma once

#include "track_status.h"

#include <functional>
#include <optional>

// The key's settled state, or none when it kept changing. Takes at least
// kQuietMs.
std::optional<StatusRead> ReadStatusSettled();

// Calls show with the settled status at the start and after every change
// that gives a status other than the one last shown, also when the key is
// removed (a read that is not present) or created again. Returns false when
// the registry cannot be watched, true when show returns false.
bool WatchStatus(const std::function<bool(const StatusRead&)>& show);
