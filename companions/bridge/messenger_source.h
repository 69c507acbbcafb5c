// Players that announce to a messenger-class window under a tag other than
// TrackBeacon's: heard through a hidden window of TrackBeacon's class that
// stays ahead of TrackBeacon's own, so that a player that stops at the first
// window of the class reaches it too.
#pragma once

#include "bridge_track.h"
#include "owned.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

class MessengerSource {
public:
    MessengerSource() = default;
    MessengerSource(const MessengerSource&) = delete;
    MessengerSource& operator=(const MessengerSource&) = delete;
    ~MessengerSource() { Stop(); }

    // Opens the window; false when it cannot be made. Every announcement
    // that TrackBeacon does not take itself is reported, in the order heard.
    bool Start(TrackReport report);
    // Puts the window ahead of every other window of the class again: for
    // when a new window of TrackBeacon has appeared.
    void KeepAhead();
    // No report after it returns.
    void Stop();

    // For the window procedure: a copy of one block to be read, once the
    // window's thread has answered every sender.
    void Keep(const COPYDATASTRUCT& block);

private:
    void RunWindow(std::promise<bool>& opened);
    void ReadBlocks();

    TrackReport report_;
    std::thread windowThread_;
    std::thread readerThread_;
    // The window thread's orders: events rather than messages, which any
    // process could send the window.
    UniqueHandle closeWindow_;
    UniqueHandle keepAhead_;

    std::mutex mutex_;
    std::condition_variable blocksArrived_;
    std::deque<std::string> blocks_;
    std::atomic<bool> kept_ = false;  // a block came since the reader was last woken
    bool stopping_ = false;
};
