#include "timeline_stamps.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a double no longer holds every whole millisecond, and Discord's
// JavaScript no longer reads the number exactly.
constexpr double kLargestExactMs = 9007199254740992.0;  // 2^53

std::optional<std::int64_t> WholeMs(double ms)
{
    if (!std::isfinite(ms) || ms < 0.0 || ms > kLargestExactMs) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(ms));
}

}  // namespace

std::optional<ActivityStamps> StampsFor(const PlaybackTimeline& timeline, std::int64_t nowUnixMs)
{
    const double rate = timeline.rate;
    if (!std::isfinite(rate) || rate <= 0.0 || timeline.heldAtUnixMs <= 0 || nowUnixMs <= 0) {
        return std::nullopt;
    }
    const bool hasDuration = timeline.durationMs > 0 && timeline.durationMs <= kLongestDurationMs;
    // A snapshot from the future (another clock) holds now.
    const double sinceHeldMs = static_cast<double>(std::max<std::int64_t>(0, nowUnixMs - timeline.heldAtUnixMs));
    double positionMs = static_cast<double>(std::max<std::int64_t>(0, timeline.positionMs)) + sinceHeldMs * rate;
    if (hasDuration) {
        positionMs = std::min(positionMs, static_cast<double>(timeline.durationMs));
    }
    const double now = static_cast<double>(nowUnixMs);
    const std::optional<std::int64_t> start = WholeMs(now - positionMs / rate);
    if (!start.has_value()) {
        return std::nullopt;
    }
    ActivityStamps stamps{*start, std::nullopt};
    if (hasDuration) {
        // An end out of reach (a rate near 0) leaves the start alone.
        stamps.endUnixMs = WholeMs(now + (static_cast<double>(timeline.durationMs) - positionMs) / rate);
    }
    return stamps;
}
