// Everything a reader shows: the settled values, whether TrackBeacon runs,
// when the key last changed, and what the bridge's extras add to the track.
#pragma once

#include "extras_contract.h"
#include "track_status.h"

#include <optional>
#include <string>

// The bridge's extras as a reader shows them: there only while they belong
// to the track that TrackBeacon's key says plays (JoinExtras); each one
// unknown while absent.
struct ReportExtras {
    std::wstring app;  // the media session's app id, e.g. "Spotify.exe"; empty: unknown
    std::optional<ExtrasTimeline> timeline;
    std::optional<ExtrasCover> cover;

    bool operator==(const ReportExtras&) const = default;
};

struct StatusReport {
    StatusRead read;
    bool running = false;  // a process whose executable file is TrackBeacon.exe exists
    // The key's last write time, ISO 8601 UTC ("2026-12-18T16:30:05Z"); none
    // when the key is missing.
    std::optional<std::wstring> updated;
    ReportExtras extras{};

    bool operator==(const StatusReport&) const = default;
};
