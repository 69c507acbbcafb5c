// Joins the bridge's extras to TrackBeacon's status. The two keys have two
// writers (the bridge, and TrackBeacon from the bridge's announcement or
// from any other sender), so the extras count only while they name the very
// track that TrackBeacon says plays: a messenger sender's track, a paused
// player or the next track never shows the last one's cover or bar.
#pragma once

#include "extras_reader.h"
#include "status_report.h"

// The extras of read's track: all of them while TrackBeacon's key is sound,
// says Playing and holds the extras' Title, Artist and Album; none else.
ReportExtras JoinExtras(const StatusRead& read, const ExtrasRead& extras);
