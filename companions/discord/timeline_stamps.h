// An activity's timestamps from where a player said it was: Discord draws
// its own bar from a start and an end in Unix milliseconds, and moves it
// with its own clock.
#pragma once

#include <cstdint>
#include <optional>

// A position snapshot, as players give one: it holds at one moment and then
// moves at the rate while the track plays.
struct PlaybackTimeline {
    std::int64_t durationMs = 0;    // 0: the player gives none
    std::int64_t positionMs = 0;    // at heldAtUnixMs
    std::int64_t heldAtUnixMs = 0;  // when the position held; 0: unknown
    double rate = 1.0;              // 1 at normal speed; 0 still

    bool operator==(const PlaybackTimeline&) const = default;
};

struct ActivityStamps {
    std::int64_t startUnixMs = 0;
    std::optional<std::int64_t> endUnixMs;  // none without a duration

    bool operator==(const ActivityStamps&) const = default;
};

// Longer than this is no track's duration but a stream's placeholder: the
// start is shown alone, as elapsed time.
inline constexpr std::int64_t kLongestDurationMs = 24LL * 60 * 60 * 1000;

// The stamps for a track that plays, seen at nowUnixMs: the start is when
// the track's beginning would have passed, and the end when its end will,
// both at the snapshot's rate (so Discord's bar, moving in real time, is
// where the track is; at a rate other than 1 its times read in real time
// too). None when the timeline does not move (a rate of 0, or below, or not
// a number) or when the snapshot's moment is unknown.
std::optional<ActivityStamps> StampsFor(const PlaybackTimeline& timeline, std::int64_t nowUnixMs);
