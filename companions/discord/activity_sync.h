// Keeps what Discord shows in step with what is wanted, under the rate rule:
// only the newest wanted activity is ever sent, and only when it differs
// from what is shown. Times are milliseconds of a steady clock.
#pragma once

#include "activity.h"
#include "send_schedule.h"

#include <cstdint>
#include <optional>
#include <vector>

class ActivitySync {
public:
    // The newest wanted activity; none clears. It replaces any that waits.
    void Want(std::optional<Activity> wanted) { wanted_ = std::move(wanted); }

    // A new connection: Discord shows nothing of it yet. The frames already
    // sent still count for the rate.
    void Connected() { shown_.reset(); }

    // When the wanted activity is to go (now or later); none when Discord
    // shows it already.
    std::optional<std::int64_t> DueAt(std::int64_t nowMs) const;

    // The wanted activity, taken as sent now and shown from now on. Call
    // only when DueAt gives a time not after nowMs.
    std::optional<Activity> Take(std::int64_t nowMs);

    const std::optional<Activity>& shown() const { return shown_; }
    const std::optional<Activity>& wanted() const { return wanted_; }

private:
    std::optional<Activity> wanted_;
    std::optional<Activity> shown_;
    std::vector<std::int64_t> sentAtMs_;  // the last kFramesPerWindow, oldest first
};
