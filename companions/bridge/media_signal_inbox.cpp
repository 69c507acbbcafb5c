/*
 * A queue under one mutex hands signals to the waiting thread in the order posted, until a close
 * empties it and turns later posts away.
 */
#include "media_signal_inbox.h"

void MediaSignalInbox::Post(const MediaSignal& signal)
{
    {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        signals_.push_back(signal);
    }
    posted_.notify_one();
}

MediaSignalInbox::Next MediaSignalInbox::Wait(std::optional<Clock::time_point> deadline, MediaSignal& signal)
{
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return closed_ || !signals_.empty(); };
    if (deadline) {
        // The predicate is tested before the clock, so a signal already queued is handed out even
        // when the deadline has passed.
        if (!posted_.wait_until(lock, *deadline, ready)) {
            return Next::Deadline;
        }
    } else {
        posted_.wait(lock, ready);
    }
    if (closed_) {
        return Next::Closed;
    }
    signal = signals_.front();
    signals_.pop_front();
    return Next::Signal;
}

void MediaSignalInbox::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        signals_.clear();
    }
    posted_.notify_all();
}
