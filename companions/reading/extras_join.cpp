/*
 * Hands the extras through or returns empty ones; the test for a track comes before the comparison
 * that dereferences it.
 */
#include "extras_join.h"

ReportExtras JoinExtras(const StatusRead& read, const ExtrasRead& extras)
{
    const TrackStatus& status = read.status;
    if (read.state != KeyState::Sound || !status.playing || !extras.track ||
        *extras.track != ExtrasTrack{status.title, status.artist, status.album}) {
        return {};
    }
    return ReportExtras{extras.app, extras.timeline, extras.cover};
}
