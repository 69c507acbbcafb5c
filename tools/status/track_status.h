// What the status key says at one moment.
#pragma once

#include <string>

struct TrackStatus {
    bool playing = false;
    std::wstring title;
    std::wstring artist;
    std::wstring album;

    bool operator==(const TrackStatus&) const = default;
};

// One read of the key. present is false while the key, or its "Playing"
// value, does not exist: TrackBeacon has not received an announcement yet.
struct StatusRead {
    bool present = false;
    TrackStatus status;

    bool operator==(const StatusRead&) const = default;
};
