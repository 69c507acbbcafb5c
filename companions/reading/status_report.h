// Everything a reader shows: the settled values, whether TrackBeacon runs
// and when the key last changed.
#pragma once

#include "track_status.h"

#include <optional>
#include <string>

struct StatusReport {
    StatusRead read;
    bool running = false;  // a process whose executable file is TrackBeacon.exe exists
    // The key's last write time, ISO 8601 UTC ("2026-12-18T16:30:05Z"); none
    // when the key is missing.
    std::optional<std::wstring> updated;

    bool operator==(const StatusReport&) const = default;
};
