// When the next activity may go to Discord, which takes about five updates
// in 20 s and drops the rest. Times are milliseconds of a steady clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kFramesPerWindow = 5;
inline constexpr std::int64_t kRateWindowMs = 20'000;
// Frames go at least a fifth of the window apart (with a margin for the
// pipe's delay), so that a burst of changes never spends the window's
// frames at once: its first change goes at once, its newest a spacing later.
inline constexpr std::int64_t kSpacingMarginMs = 100;
inline constexpr std::int64_t kFrameSpacingMs =
    kRateWindowMs / static_cast<std::int64_t>(kFramesPerWindow) + kSpacingMarginMs;

// The earliest time the next frame may go: now, or later when the frames
// sent (oldest first) would otherwise come closer than kFrameSpacingMs or
// put more than kFramesPerWindow into any kRateWindowMs.
std::int64_t EarliestFrameAt(std::span<const std::int64_t> sentAtMs, std::int64_t nowMs);
