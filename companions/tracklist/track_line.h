// One line of the tracklist: a track and when it began to play.
#pragma once

#include <chrono>
#include <string>

using UtcSeconds = std::chrono::sys_seconds;

struct TrackLine {
    UtcSeconds started{};
    std::wstring artist;
    std::wstring title;
    std::wstring album;

    bool operator==(const TrackLine&) const = default;

    bool SameTrack(const TrackLine& other) const
    {
        return artist == other.artist && title == other.title && album == other.album;
    }
};
