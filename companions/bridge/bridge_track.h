// What a source of the bridge heard, in the player's own words.
#pragma once

#include <functional>
#include <string>

struct BridgeTrack {
    bool playing = false;  // false: a stop (title, artist and album empty)
    std::wstring title, artist, album;
    std::wstring app;  // media session: the session's app id (e.g. "Spotify.exe"); messenger: empty
    bool operator==(const BridgeTrack&) const = default;
};

// May be called on any thread.
using TrackReport = std::function<void(const BridgeTrack&)>;
