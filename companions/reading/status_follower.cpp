/*
 * Runs FollowStatus on a thread of its own, which Stop ends through an event.
 */
#include "status_follower.h"

#include "status_feed.h"

bool StatusFollower::Start(Show show)
{
    if (thread_.joinable()) {
        return false;
    }
    // Manual reset keeps the stop set through every wait on it.
    stopEvent_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) {
        return false;
    }
    thread_ = std::thread([stopEvent = stopEvent_.get(), show = std::move(show)] {
        FollowStatus(stopEvent, [&show](const StatusReport& report) {
            show(report);
            return true;
        });
    });
    return true;
}

void StatusFollower::Stop()
{
    if (thread_.joinable()) {
        SetEvent(stopEvent_.get());
        thread_.join();
    }
    // Closed only after the join, since the thread uses the raw handle.
    stopEvent_.Reset();
}
