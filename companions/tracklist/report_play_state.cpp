#include "report_play_state.h"

#include "utc_time.h"

std::optional<PlayState> PlayStateOf(const StatusReport& report, UtcSeconds now)
{
    if (report.read.state != KeyState::Sound) {
        return std::nullopt;
    }
    // The key's write time is when the track began, also for a follower
    // that starts mid-track; the time of the report only when the key gives
    // none that can be read.
    UtcSeconds at = now;
    if (report.updated.has_value()) {
        const std::string updated(report.updated->begin(), report.updated->end());
        if (const std::optional<UtcSeconds> written = ParseStoredTime(updated)) {
            at = *written;
        }
    }
    const TrackStatus& status = report.read.status;
    return PlayState{status.playing, status.artist, status.title, status.album, at};
}
