// What of a settled status report the tracklist heeds: whether and what
// plays, and when the key took that state. Whether TrackBeacon runs is
// left out, so that its end and a new start add nothing by themselves.
#pragma once

#include "status_report.h"
#include "track_start_rule.h"

#include <optional>

// None for a key that shows no track (missing, or written by something
// else): that tells nothing about what played.
std::optional<PlayState> PlayStateOf(const StatusReport& report, UtcSeconds now);
