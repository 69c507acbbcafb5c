#include "status_presence.h"

#include <windows.h>

#include <utility>

namespace {

constexpr std::wstring_view kExeSuffix = L".exe";

// The app id as Discord shows it: "Spotify.exe" is Spotify there.
std::wstring PlayerName(std::wstring_view app)
{
    if (app.size() > kExeSuffix.size() &&
        CompareStringOrdinal(app.data() + app.size() - kExeSuffix.size(), static_cast<int>(kExeSuffix.size()),
                             kExeSuffix.data(), static_cast<int>(kExeSuffix.size()), TRUE) == CSTR_EQUAL) {
        app.remove_suffix(kExeSuffix.size());
    }
    return std::wstring(app);
}

}  // namespace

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
    // The bridge's extras, joined only while they are this track's: the
    // player's name, and where it stands for Discord's time bar.
    const ReportExtras& extras = report.extras;
    track.app = PlayerName(extras.app);
    if (extras.timeline) {
        const ExtrasTimeline& timeline = *extras.timeline;
        track.timeline = PlaybackTimeline{static_cast<std::int64_t>(timeline.durationMs),
                                          static_cast<std::int64_t>(timeline.positionMs),
                                          static_cast<std::int64_t>(timeline.positionAtUnixMs),
                                          static_cast<double>(timeline.ratePercent) / kNormalRatePercent};
    }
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
