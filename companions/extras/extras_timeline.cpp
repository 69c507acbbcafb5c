/*
 * Moves a stored position forward in whole unsigned milliseconds, and judges a new snapshot by
 * where the old one would stand at the new one's moment.
 */
#include "extras_timeline.h"

#include <algorithm>

namespace {

// Elapsed times beyond this (35 000 years) move any track to its end; below
// it the product with the largest rate fits in 64 bits.
constexpr std::uint64_t kMaxElapsedMs = std::uint64_t{1} << 50;

}  // namespace

std::uint64_t PositionAt(const ExtrasTimeline& timeline, std::uint64_t nowUnixMs)
{
    const std::uint64_t start = std::min(timeline.positionMs, timeline.durationMs);
    if (nowUnixMs <= timeline.positionAtUnixMs) {
        return start;
    }
    const std::uint64_t elapsedMs = std::min(nowUnixMs - timeline.positionAtUnixMs, kMaxElapsedMs);
    const std::uint32_t rate = std::min(timeline.ratePercent, kMaxRatePercent);
    // Multiplied before dividing to keep the fraction: 2000 ms at 150 percent move the track 3000
    // ms.
    const std::uint64_t movedMs = elapsedMs * rate / kNormalRatePercent;
    // Compared with what is left of the track; start is at most the duration, so the subtraction
    // cannot wrap.
    return movedMs >= timeline.durationMs - start ? timeline.durationMs : start + movedMs;
}

bool OnCourse(const ExtrasTimeline& held, const ExtrasTimeline& fresh)
{
    if (held.durationMs != fresh.durationMs || held.ratePercent != fresh.ratePercent) {
        return false;
    }
    const std::uint64_t expected = PositionAt(held, fresh.positionAtUnixMs);
    const std::uint64_t reported = std::min(fresh.positionMs, fresh.durationMs);
    // The smaller is taken from the larger, as an unsigned difference below 0 would wrap to a huge
    // one.
    const std::uint64_t offMs = expected > reported ? expected - reported : reported - expected;
    return offMs <= kTimelineToleranceMs;
}
