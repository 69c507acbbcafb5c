// Hands what the sources heard on to TrackBeacon: each change once, and the
// state of the moment again to a TrackBeacon that has only just appeared.
#pragma once

#include "bridge_track.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TrackRelay {
public:
    using Announced = std::function<void(const BridgeTrack&)>;  // called on the relay's thread

    TrackRelay() = default;
    TrackRelay(const TrackRelay&) = delete;
    TrackRelay& operator=(const TrackRelay&) = delete;
    ~TrackRelay() { Stop(); }

    void Start(Announced announced);
    // What a source heard; from any thread.
    void Report(const BridgeTrack& track);
    // A window of TrackBeacon was made.
    void ProgramAppeared();
    // No announcement after it returns.
    void Stop();

private:
    void Run();

    Announced announced_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable woken_;
    std::optional<BridgeTrack> current_;
    bool looked_ = true;  // current_ has been handled since it last changed
    bool stopping_ = false;
};
