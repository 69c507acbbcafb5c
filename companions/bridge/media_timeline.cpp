/*
 * Turns the session's tick counts and playback rate into the units of the extras key, refusing or
 * clamping what falls outside its ranges.
 */
#include "media_timeline.h"

#include <algorithm>
#include <cmath>

std::optional<ExtrasTimeline> TimelineOf(const SessionTimeline& timeline, std::uint32_t ratePercent)
{
    if (timeline.endTime <= timeline.startTime || timeline.lastUpdatedTime <= kUnixEpochTicks) {
        return std::nullopt;
    }
    // Each difference as unsigned: the two ends may lie far apart.
    const auto ticksBetween = [](std::int64_t from, std::int64_t to) {
        return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    };
    const std::uint64_t durationMs = ticksBetween(timeline.startTime, timeline.endTime) / kTicksPerMs;
    if (durationMs == 0 || durationMs > kMaxDurationMs) {
        return std::nullopt;
    }
    ExtrasTimeline converted;
    converted.durationMs = durationMs;
    const std::uint64_t positionMs =
        timeline.position <= timeline.startTime ? 0 : ticksBetween(timeline.startTime, timeline.position) / kTicksPerMs;
    // A position past the end is held at the end: 2,500,000,000 ticks after the start is 250,000
    // ms, which a track of 200,000 ms reports as 200,000.
    converted.positionMs = std::min(positionMs, durationMs);
    converted.positionAtUnixMs = UnixMsOfFileTime(timeline.lastUpdatedTime);
    converted.ratePercent = ratePercent;
    return converted;
}

std::uint32_t RatePercentOf(std::optional<double> rate)
{
    if (!rate || !std::isfinite(*rate)) {
        return kNormalRatePercent;
    }
    if (*rate <= 0.0) {
        return 0;
    }
    const double percent = std::round(*rate * kNormalRatePercent);
    // Compared while still a double, because casting a value too large for 32 bits would be
    // undefined.
    return percent >= kMaxRatePercent ? kMaxRatePercent : static_cast<std::uint32_t>(percent);
}

std::uint64_t UnixMsOfFileTime(std::int64_t fileTime)
{
    // The test keeps the difference positive before the cast; part milliseconds are dropped, so
    // 25,000 ticks after the Unix epoch give 2.
    return fileTime <= kUnixEpochTicks ? 0 : static_cast<std::uint64_t>(fileTime - kUnixEpochTicks) / kTicksPerMs;
}
