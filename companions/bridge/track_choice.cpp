#include "track_choice.h"

#include <tuple>

bool TrackChoice::SameTrack(const BridgeTrack& one, const BridgeTrack& other)
{
    return one.playing && other.playing && one.title == other.title && one.artist == other.artist &&
           (one.album == other.album || one.album.empty() || other.album.empty());
}

void TrackChoice::Take(TrackOrigin origin, const BridgeTrack& track)
{
    heardAny_ = true;
    const std::uint64_t now = ++clock_;
    const auto before = playing_.find(origin);
    if (before != playing_.end()) {
        if (SameTrack(before->second.track, track)) {
            before->second.track = track;  // more of the same, such as its album
            return;
        }
        // It has moved on: whatever else still shows that track only
        // echoed it.
        const BridgeTrack left = before->second.track;
        playing_.erase(before);
        std::erase_if(playing_, [&left](const auto& entry) { return SameTrack(entry.second.track, left); });
    }
    if (!track.playing) {
        return;
    }
    std::uint64_t began = now;
    for (const auto& [other, heard] : playing_) {
        if (SameTrack(heard.track, track)) {
            began = heard.began;
            break;
        }
    }
    playing_[origin] = Heard{track, began, now};
}

std::optional<BridgeTrack> TrackChoice::Chosen() const
{
    if (!heardAny_) {
        return std::nullopt;
    }
    const Heard* chosen = nullptr;
    for (const auto& [origin, heard] : playing_) {
        // Of two reports of one track, the first one's words.
        if (chosen == nullptr || std::tuple(heard.began, chosen->order) > std::tuple(chosen->began, heard.order)) {
            chosen = &heard;
        }
    }
    if (chosen == nullptr) {
        return BridgeTrack{};
    }
    BridgeTrack track = chosen->track;
    // What the media session adds to the track goes with it whichever
    // route's words are announced.
    for (const auto& [origin, heard] : playing_) {
        if (!track.extras && heard.track.extras && SameTrack(heard.track, track)) {
            track.extras = heard.track.extras;
        }
    }
    return track;
}
