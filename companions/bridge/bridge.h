// The bridge: tells TrackBeacon what plays on behalf of the players it does
// not hear itself, as a player would. It follows Windows' media session, the
// players that announce to a messenger-class window under another tag, and
// the players that do neither (read through their windows and Kodi's
// JSON-RPC), and hands what they say on to TrackBeacon's own windows only.
// Of several that play, the one that changed last is announced, and a track
// heard by two routes once (track_choice.h).
#pragma once

#include "bridge_track.h"
#include "players_source.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the browsers' media sessions have their app ids hold, for skipping
// them all: Chrome ("Chrome", "chrome.exe"), Edge ("MSEdge", "msedge.exe"),
// Firefox ("firefox.exe", or the hash of its folder that it takes for an
// app id, here the one of its default folder), Opera and Brave.
inline constexpr std::array<std::wstring_view, 6> kBrowserAppIds{
    L"chrome", L"msedge", L"firefox", L"308046B0AF4A39CB", L"opera", L"brave",
};

struct BridgeOptions {
    bool media = true;      // Windows' media session
    bool messenger = true;  // players announcing to a messenger-class window
    bool players = true;    // VLC, Winamp, AIMP, Kodi, Audacious: players_source.h
    std::wstring app;       // media session: follow the sessions whose app id holds this
    // Media session: never the sessions whose app id holds one of these
    // (letter case ignored), not even while Windows calls one current.
    std::vector<std::wstring> skippedApps;
    PlayersSettings playersSettings;  // only tests change them
};

class Bridge {
public:
    enum class Problem {
        MediaSessionUnavailable,  // the media session's runtime class is missing; the rest goes on
        AlreadyRunning,           // another bridge runs in this session
    };
    using Announced = std::function<void(const BridgeTrack&)>;  // after each announcement sent
    using Problems = std::function<void(Problem)>;
    // A track's thumbnail that is no cover (over 8 MB, no picture, unread),
    // once a track, on a thread of the bridge's; nothing stops for it.
    using CoverProblems = CoverProblemReport;

    Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    ~Bridge();

    // Starts the sources the options name. Problems are told before it
    // returns, on the calling thread; announcements on a thread of the
    // bridge's. False, and nothing runs, when another bridge runs in this
    // session (AlreadyRunning) or the bridge's window cannot be made.
    //
    // Each change a source reports is sent to TrackBeacon, never the same
    // announcement twice in a row. While TrackBeacon does not run, the bridge
    // waits for it and announces the state of that moment once it appears;
    // it never ends because TrackBeacon did. What the media session adds to
    // a track (its app, timeline and cover) goes to the extras key and the
    // cover file, for every reader to join; any other track, and a stop,
    // clears them.
    bool Start(const BridgeOptions& options, Announced announced, Problems problems,
               CoverProblems coverProblems = {});
    // No announcement after it returns; the extras are cleared.
    void Stop();

private:
    struct Running;
    std::unique_ptr<Running> running_;
};
