/*
 * Decides which media sessions count and turns one of them into a track. AppIdHolds searches an
 * app id for a name, and IsSkipped runs that search over a list of names. ChooseSession picks one
 * session by rank, and TrackOf accepts its null result, so an empty list becomes a stop.
 */
#include "session_choice.h"

#include <windows.h>

#include <algorithm>
#include <utility>

using media_abi::PlaybackStatus;

bool AppIdHolds(std::wstring_view appId, std::wstring_view part)
{
    if (part.size() > appId.size()) {
        return false;
    }
    const int partCount = static_cast<int>(part.size());
    // An id of 5 units and a part of 3 are compared at offsets 0, 1 and 2.
    for (std::size_t at = 0; at + part.size() <= appId.size(); ++at) {
        if (CompareStringOrdinal(appId.data() + at, partCount, part.data(), partCount, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

bool IsSkipped(std::wstring_view appId, const std::vector<std::wstring>& skippedApps)
{
    // An empty name is passed over, so it skips no app.
    return std::ranges::any_of(skippedApps,
                               [appId](const std::wstring& name) { return !name.empty() && AppIdHolds(appId, name); });
}

const SessionState* ChooseSession(const std::vector<const SessionState*>& sessions)
{
    const SessionState* chosen = nullptr;
    // Pairs compare status first: playing with playedAt 3 outranks paused with 9. On a tie the
    // strict comparison below keeps the earlier session.
    const auto rank = [](const SessionState& session) {
        return std::pair(session.status == PlaybackStatus::Playing, session.playedAt);
    };
    for (const SessionState* session : sessions) {
        if (chosen == nullptr || rank(*session) > rank(*chosen)) {
            chosen = session;
        }
    }
    return chosen;
}

std::optional<BridgeTrack> TrackOf(const SessionState* session)
{
    if (session == nullptr) {
        return BridgeTrack{};
    }
    switch (session->status) {
    case PlaybackStatus::Playing:
        if (session->title.empty()) {
            return BridgeTrack{};
        }
        return BridgeTrack{true,          session->title, session->artist, session->album,
                           session->app, TrackExtras{session->timeline, session->cover}};
    case PlaybackStatus::Opened:
    case PlaybackStatus::Changing:
        return std::nullopt;
    case PlaybackStatus::Closed:
    case PlaybackStatus::Stopped:
    case PlaybackStatus::Paused:
        break;
    }
    // Also a status newer than this code knows.
    return BridgeTrack{};
}
