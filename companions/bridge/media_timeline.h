// The media session's timeline and rate as the extras key holds them: in
// milliseconds from the track's start, at a Unix time, the rate in percent.
// Free of the platform: it converts numbers only.
#pragma once

#include "extras_contract.h"

#include <cstdint>
#include <optional>

// GlobalSystemMediaTransportControlsSessionTimelineProperties as read: the
// TimeSpans in 100 ns units, LastUpdatedTime in 100 ns units since 1601 UTC.
struct SessionTimeline {
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::int64_t position = 0;
    std::int64_t lastUpdatedTime = 0;
};

// 100 ns units per millisecond, and 1601-01-01 to 1970-01-01 in them.
inline constexpr std::uint64_t kTicksPerMs = 10'000;
inline constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

// The timeline at the rate; none when it is unknown: an end not after the
// start (shorter than a millisecond too), a last-updated time of 0 or before
// 1970. Some players send such timelines. The position is held within the
// track.
std::optional<ExtrasTimeline> TimelineOf(const SessionTimeline& timeline, std::uint32_t ratePercent);

// PlaybackRate (an IReference<double>, null when the player gives none) in
// percent: null, not a number or infinite is normal speed; below 0 (a
// rewind, which the key cannot say) is 0; at most kMaxRatePercent.
std::uint32_t RatePercentOf(std::optional<double> rate);

// Now, in Unix ms, from the system's clock (100 ns units since 1601).
std::uint64_t UnixMsOfFileTime(std::int64_t fileTime);
