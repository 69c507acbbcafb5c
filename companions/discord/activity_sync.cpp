/*
 * Tells when the wanted activity is due and records each send, whose time then counts towards the
 * next due time.
 */
#include "activity_sync.h"

std::optional<std::int64_t> ActivitySync::DueAt(std::int64_t nowMs) const
{
    if (ShowsSame(shown_, wanted_)) {
        return std::nullopt;
    }
    return EarliestFrameAt(sentAtMs_, nowMs);
}

std::optional<Activity> ActivitySync::Take(std::int64_t nowMs)
{
    // Making room first keeps at most kFramesPerWindow times.
    if (sentAtMs_.size() == kFramesPerWindow) {
        sentAtMs_.erase(sentAtMs_.begin());
    }
    sentAtMs_.push_back(nowMs);
    shown_ = wanted_;
    return wanted_;
}
