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

enum class KeyState {
    Missing,  // no key: TrackBeacon has not received an announcement yet
    Faulty,   // a value missing or of another type: written by something else
    Sound,    // all four values there, each of the type TrackBeacon writes
};

// One read of the key. The status holds the stored values only when the key
// is sound; otherwise it stays as after a stop, so that nothing of a key in
// an unknown shape is shown as a track.
struct StatusRead {
    KeyState state = KeyState::Missing;
    TrackStatus status;
    std::wstring fault;  // Faulty only: which values, e.g. "Playing is missing"

    bool operator==(const StatusRead&) const = default;
};
