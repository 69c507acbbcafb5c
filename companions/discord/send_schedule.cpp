/*
 * Takes the latest of three times: now, the last frame plus the spacing, and the frame five back
 * plus the window.
 */
#include "send_schedule.h"

#include <algorithm>

std::int64_t EarliestFrameAt(std::span<const std::int64_t> sentAtMs, std::int64_t nowMs)
{
    std::int64_t earliest = nowMs;
    if (!sentAtMs.empty()) {
        earliest = std::max(earliest, sentAtMs.back() + kFrameSpacingMs);
    }
    // Sent at 0, 4100, 8200, 12300 and 16400, the window gives 20100 but the spacing 20500, which
    // wins.
    if (sentAtMs.size() >= kFramesPerWindow) {
        // The frame kFramesPerWindow back must have left the window.
        earliest = std::max(earliest, sentAtMs[sentAtMs.size() - kFramesPerWindow] + kRateWindowMs + kSpacingMarginMs);
    }
    return earliest;
}
