// FollowStatus on a thread of its own, for a host whose own thread is taken
// (by a window's message loop, or a server's), and which hands each report
// on to the server, its icon or its tracklist.
#pragma once

#include "owned.h"
#include "status_report.h"

#include <windows.h>

#include <functional>
#include <thread>

class StatusFollower {
public:
    // Called on the follower's thread, as FollowStatus calls its show.
    using Show = std::function<void(const StatusReport&)>;

    StatusFollower() = default;
    StatusFollower(const StatusFollower&) = delete;
    StatusFollower& operator=(const StatusFollower&) = delete;
    ~StatusFollower() { Stop(); }

    // False when it already follows or its stop event cannot be made.
    bool Start(Show show);
    // Returns once show is no longer called.
    void Stop();

private:
    UniqueHandle stopEvent_;
    std::thread thread_;
};
