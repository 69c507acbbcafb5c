#include "track_start_rule.h"

namespace {

TrackLine LineOf(const PlayState& state)
{
    return TrackLine{state.at, state.artist, state.title, state.album};
}

}  // namespace

TrackStartRule::TrackStartRule(std::optional<TrackLine> newest) : newest_(std::move(newest)) {}

std::optional<TrackLine> TrackStartRule::Take(const PlayState& state)
{
    const bool first = !taken_;
    taken_ = true;
    if (!state.playing) {
        // A stop seen first is the key's state when the follower began: the
        // newest line's track, if it was playing, had stopped by then.
        if (playing_ || first) {
            stoppedAt_ = state.at;
        }
        playing_ = false;
        return std::nullopt;
    }
    TrackLine line = LineOf(state);
    if (newest_.has_value() && newest_->SameTrack(line)) {
        if (playing_ || first) {
            playing_ = true;
            return std::nullopt;
        }
        if (stoppedAt_.has_value() && state.at - *stoppedAt_ <= kResumeWindow) {
            playing_ = true;
            return std::nullopt;
        }
    }
    newest_ = line;
    playing_ = true;
    stoppedAt_.reset();
    return line;
}
