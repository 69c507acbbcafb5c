// Hands one data block to TrackBeacon's window, as a player does.
#pragma once

#include <string>

enum class DeliveryResult {
    Delivered,  // every window of the receiver class took it
    NoWindow,   // no window of the class exists: TrackBeacon is not running
    NoAnswer,   // a window did not answer in time
};

// Sends the bytes as WM_COPYDATA to every top-level window of the receiver
// class and waits for each to finish with them.
DeliveryResult DeliverPayload(const std::string& bytes);
