#include "session_choice.h"

#include <utility>

using media_abi::PlaybackStatus;

const SessionState* ChooseSession(const std::vector<const SessionState*>& sessions)
{
    const SessionState* chosen = nullptr;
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
        return BridgeTrack{true, session->title, session->artist, session->album, session->app};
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
