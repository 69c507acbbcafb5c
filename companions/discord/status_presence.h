// The presence as TrackBeacon's readers drive it: what Discord is to show
// for a status report, in one place for every host (trackbeacon-status
// --discord, the tray), and a presence fed with reports.
#pragma once

#include "discord_presence.h"
#include "status_report.h"

#include <mutex>
#include <optional>
#include <string_view>

// What plays, for the presence. A stop or a pause, TrackBeacon not running,
// and a key that is missing or holds values TrackBeacon did not write all
// give a track that clears the activity.
PresenceTrack PresenceTrackFor(const StatusReport& report);

// A DiscordPresence fed with status reports from any thread (a follower's).
// It keeps the newest track, so that a presence started later (the tray's
// Show in Discord turned on) begins with what plays now rather than with
// nothing until the next change.
class StatusPresence {
public:
    // As DiscordPresence's, from one thread of the host's.
    bool Start(std::wstring_view applicationId, PresenceOptions options, PresenceHost host);
    void BeginStop() { presence_.BeginStop(); }
    void Stop() { presence_.Stop(); }

    // From any thread, at once.
    void Show(const StatusReport& report);

    DiscordLinkState link() const { return presence_.link(); }

private:
    std::mutex mutex_;
    std::optional<PresenceTrack> newest_;
    DiscordPresence presence_;
};
