// Hands one data block to TrackBeacon's window, as a player does.
#pragma once

#include <string>

// TrackBeacon answers as soon as the values are flushed; a window that takes
// longer than this is hung.
inline constexpr unsigned kAnswerTimeoutMs = 10'000;

enum class DeliveryResult {
    Delivered,  // every window of TrackBeacon took it
    NoWindow,   // TrackBeacon has no window: it is not running
    NoAnswer,   // a window did not answer in time
};

// Sends the bytes as WM_COPYDATA to every window of TrackBeacon's own
// (ProgramWindows: never a bridge's, which would hand them on again) and
// waits for each to finish with them.
DeliveryResult DeliverPayload(const std::string& bytes);
