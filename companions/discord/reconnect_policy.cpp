/*
 * Turns each failed try or ended connection into a delay and a flag for speaking up, carrying the
 * step and the told flags from call to call.
 */
#include "reconnect_policy.h"

#include <algorithm>

void ReconnectPolicy::Ready(std::int64_t nowMs)
{
    ready_ = true;
    readyAtMs_ = nowMs;
}

RetryPlan ReconnectPolicy::Ended(std::int64_t nowMs, bool refused)
{
    if (ready_ && nowMs - readyAtMs_ >= kSoundConnectionMs) {
        step_ = 0;
        told_ = false;
    }
    ready_ = false;
    if (refused) {
        step_ = kRetryStepsMs.size() - 1;
    }
    // Taken before the step climbs, so the first failure waits 1000 ms and the second 2000.
    RetryPlan plan{kRetryStepsMs[step_], refused ? !refusalTold_ : !told_};
    told_ = true;
    refusalTold_ = refusalTold_ || refused;
    step_ = std::min(step_ + 1, kRetryStepsMs.size() - 1);
    return plan;
}
