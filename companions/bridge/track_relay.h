// Hands what the sources heard on to TrackBeacon: of what they all say, the
// track that TrackChoice picks, each change once, and the state of the moment
// again to a TrackBeacon that has only just appeared.
#pragma once

#include "bridge_track.h"
#include "track_choice.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TrackRelay {
public:
    using Announced = std::function<void(const BridgeTrack&)>;  // called on the relay's thread
    // The track of the moment after each change, with the payload that
    // announces it (whether or not it went out); on the relay's thread.
    using Current = std::function<void(const BridgeTrack& track, const std::string& payload)>;

    TrackRelay() = default;
    TrackRelay(const TrackRelay&) = delete;
    TrackRelay& operator=(const TrackRelay&) = delete;
    ~TrackRelay() { Stop(); }

    void Start(Announced announced, Current current = {});
    // What a source, or one player of it, heard; from any thread.
    void Report(TrackOrigin origin, const BridgeTrack& track);
    // A window of TrackBeacon was made.
    void ProgramAppeared();
    // No announcement after it returns.
    void Stop();

private:
    void Run();

    Announced announced_;
    Current passed_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable woken_;
    TrackChoice choice_;
    std::optional<BridgeTrack> current_;  // what choice_ picks
    bool looked_ = true;  // current_ has been handled since it last changed
    bool stopping_ = false;
};
