// What a source of the bridge heard, in the player's own words.
#pragma once

#include "cover_problem.h"
#include "extras_contract.h"

#include <functional>
#include <optional>
#include <string>

struct BridgeTrack {
    bool playing = false;  // false: a stop (title, artist and album empty)
    std::wstring title, artist, album;
    std::wstring app;  // media session: the session's app id (e.g. "Spotify.exe"); messenger: empty
    // What the media session adds (its timeline and cover, each perhaps
    // unknown); none for a source that has no such thing, and for a stop.
    std::optional<TrackExtras> extras{};
    bool operator==(const BridgeTrack&) const = default;
};

// May be called on any thread.
using TrackReport = std::function<void(const BridgeTrack&)>;

// A track's thumbnail that is no cover; told once per track, on any thread.
using CoverProblemReport = std::function<void(const BridgeTrack& track, CoverProblem problem)>;
