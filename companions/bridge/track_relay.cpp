#include "track_relay.h"

#include "delivery.h"
#include "track_payload.h"

void TrackRelay::Start(Announced announced, Current current)
{
    if (thread_.joinable()) {
        return;
    }
    announced_ = std::move(announced);
    passed_ = std::move(current);
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void TrackRelay::Report(TrackOrigin origin, const BridgeTrack& track)
{
    {
        const std::lock_guard lock(mutex_);
        choice_.Take(origin, track);
        current_ = choice_.Chosen();
        looked_ = false;
    }
    woken_.notify_one();
}

void TrackRelay::ProgramAppeared()
{
    {
        const std::lock_guard lock(mutex_);
        looked_ = false;
    }
    woken_.notify_one();
}

void TrackRelay::Run()
{
    // What TrackBeacon was last sent, as sent: two tracks that differ only
    // in the app, or in what the payload leaves out, are one announcement.
    // Only a delivery that found a window of TrackBeacon counts: one that
    // found none is made again when one appears. A window that did not
    // answer in time still handles the message once it wakes.
    std::optional<std::string> told;
    std::unique_lock lock(mutex_);
    for (;;) {
        woken_.wait(lock, [this] { return stopping_ || !looked_; });
        if (stopping_) {
            return;
        }
        looked_ = true;
        if (!current_) {
            continue;
        }
        const BridgeTrack track = *current_;
        lock.unlock();
        std::string payload =
            track.playing ? TrackPlayPayload(track.title, track.artist, track.album) : TrackStopPayload();
        if (payload != told && DeliverPayload(payload) != DeliveryResult::NoWindow) {
            told = payload;
            if (announced_) {
                announced_(track);
            }
        }
        // After TrackBeacon has it: what it stores first, the rest follows.
        if (passed_) {
            passed_(track, payload);
        }
        lock.lock();
    }
}

void TrackRelay::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}
