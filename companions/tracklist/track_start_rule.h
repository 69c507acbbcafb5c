// When the tracklist gets a line: once per track start, not once per
// announcement. Players announce the same track again and again (a resend,
// a seek, TrackBeacon's own restart), and a pause is a stop followed by the
// same track.
#pragma once

#include "track_line.h"

#include <chrono>
#include <optional>

// The same track as the list's newest line, playing again within this long
// after it stopped, is that play going on: a pause, not a new start.
inline constexpr std::chrono::minutes kResumeWindow{15};

// The status as the tracklist follows it: what plays (or that nothing does)
// and when the key took that state.
struct PlayState {
    bool playing = false;
    std::wstring artist;
    std::wstring title;
    std::wstring album;
    UtcSeconds at{};
};

class TrackStartRule {
public:
    // newest: the list's newest line, when it has one.
    explicit TrackStartRule(std::optional<TrackLine> newest = std::nullopt);

    // The line this state adds, if any. A stop adds none, nor does the
    // track that plays already, nor the newest line's track back within
    // kResumeWindow of its stop. The first state taken that plays the
    // newest line's track is that line's play going on (the follower
    // started again mid-track).
    std::optional<TrackLine> Take(const PlayState& state);

private:
    std::optional<TrackLine> newest_;
    bool playing_ = false;                 // newest_'s track plays now
    std::optional<UtcSeconds> stoppedAt_;  // when newest_'s track stopped
    bool taken_ = false;                   // a state was taken already
};
