// Follows the status key: waits for the registry to report a change, no
// polling.
#pragma once

#include "track_status.h"

#include <functional>

// Calls show with the settled status at the start and after every change
// that gives a status other than the one last shown, also when the key is
// removed (a read that is not present) or created. Returns false when the
// registry cannot be watched, true when show returns false.
bool WatchStatus(const std::function<bool(const StatusRead&)>& show);
