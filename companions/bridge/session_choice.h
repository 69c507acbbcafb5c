// Which of the followed sessions is reported, and what its state gives.
#pragma once

#include "bridge_track.h"
#include "media_session_abi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the bridge knows of one session.
struct SessionState {
    std::wstring app;  // its app id
    media_abi::PlaybackStatus status = media_abi::PlaybackStatus::Closed;
    std::wstring title, artist, album;
    // When it last began or stopped playing, in an order of the follower's
    // (0: never played).
    std::uint64_t playedAt = 0;
    std::uint32_t ratePercent = kNormalRatePercent;
    std::optional<ExtrasTimeline> timeline;
    std::optional<CoverPicture> cover;
};

// The app id contains the part, letter case ignored as the file system
// ignores it (ordinal, no locale).
bool AppIdHolds(std::wstring_view appId, std::wstring_view part);

// A session of an app whose id holds one of the skipped names is never
// followed, not even while Windows calls it current.
bool IsSkipped(std::wstring_view appId, const std::vector<std::wstring>& skippedApps);

// Of several sessions, the one that played last: the one playing that began
// last, else the one that stopped playing last, else the first; none of none.
const SessionState* ChooseSession(const std::vector<const SessionState*>& sessions);

// Playing with a title: a play, with the session's timeline and cover;
// Playing without one, Paused, Stopped, Closed or no session at all: a stop;
// Opened and Changing: nothing yet.
std::optional<BridgeTrack> TrackOf(const SessionState* session);
