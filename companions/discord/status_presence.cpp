#include "status_presence.h"

#include <utility>

PresenceTrack PresenceTrackFor(const StatusReport& report)
{
    PresenceTrack track;
    const TrackStatus& status = report.read.status;
    if (!report.running || report.read.state != KeyState::Sound || !status.playing) {
        return track;
    }
    track.playing = true;
    track.title = status.title;
    track.artist = status.artist;
    // TrackBeacon's key carries neither the player's name nor where in the
    // track it is: the app and the timeline are taken here once the report
    // brings them, and the activity then shows the player and a time bar.
    return track;
}

bool StatusPresence::Start(std::wstring_view applicationId, PresenceOptions options, PresenceHost host)
{
    if (!presence_.Start(applicationId, options, std::move(host))) {
        return false;
    }
    // Under the lock, so that a report shown meanwhile is either given here
    // or given after this: the presence's newest is always the newest report.
    std::lock_guard lock(mutex_);
    if (newest_.has_value()) {
        presence_.Update(*newest_);
    }
    return true;
}

void StatusPresence::Show(const StatusReport& report)
{
    std::lock_guard lock(mutex_);
    newest_ = PresenceTrackFor(report);
    presence_.Update(*newest_);
}
