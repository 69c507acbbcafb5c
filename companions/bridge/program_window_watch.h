// Notices each new window of TrackBeacon as it is made: the moment to tell a
// TrackBeacon that has just started what plays, and to put the bridge's own
// window ahead of it again.
#pragma once

#include "owned.h"

#include <windows.h>

#include <functional>
#include <thread>

class ProgramWindowWatch {
public:
    using Appeared = std::function<void()>;  // called on the watch's own thread

    ProgramWindowWatch() = default;
    ProgramWindowWatch(const ProgramWindowWatch&) = delete;
    ProgramWindowWatch& operator=(const ProgramWindowWatch&) = delete;
    ~ProgramWindowWatch() { Stop(); }

    void Start(Appeared appeared);
    // No call after it returns.
    void Stop();

    // For the hook: a window of the receiver class was made.
    void Made(HWND window);

private:
    void Run();

    Appeared appeared_;
    std::thread thread_;
    UniqueHandle stop_;
};
