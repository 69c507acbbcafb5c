// What the session manager's threads tell the bridge's own thread: the
// handlers only post a signal here, so that no call of the runtime's ever
// waits on the bridge's work or locks, and all the following is done on one
// thread.
#pragma once

#include "cover_image.h"

#include <asyncinfo.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

struct MediaSignal {
    enum class Kind {
        ManagerReady,  // RequestAsync has completed
        CurrentSessionChanged,
        SessionsChanged,
        PlaybackInfoChanged,         // of session
        TimelinePropertiesChanged,   // of session
        MediaPropertiesChanged,      // of session
        MediaPropertiesReady,        // the fetch number generation of session has completed
        CoverReady,                  // the thumbnail of ticket generation has been read, into cover
    };
    Kind kind = Kind::ManagerReady;
    std::uint64_t session = 0;  // the follower's own number for a session
    std::uint64_t generation = 0;
    AsyncStatus status = AsyncStatus::Started;  // of a completed operation
    std::shared_ptr<const CoverOutcome> cover{};
};

class MediaSignalInbox {
public:
    using Clock = std::chrono::steady_clock;

    enum class Next { Signal, Deadline, Closed };

    // Dropped once the inbox is closed. Safe on any thread, also inside a
    // call of the follower's to the runtime (a completion reported at once).
    void Post(const MediaSignal& signal);

    // Waits for the next signal (into signal), the deadline or the close.
    Next Wait(std::optional<Clock::time_point> deadline, MediaSignal& signal);

    // No signal is taken after it; a Post running meanwhile has ended when
    // it returns.
    void Close();

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<MediaSignal> signals_;
    bool closed_ = false;
};
