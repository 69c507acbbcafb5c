// Windows' media session as a source of the bridge: what the player that
// Windows calls current plays (or, with an app filter, the matching player
// that played last), with its timeline and cover, through the runtime class
// Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager.
#pragma once

#include "bridge_track.h"
#include "media_session_follower.h"
#include "media_signal_inbox.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// For the message that says where the source cannot run.
inline constexpr wchar_t kMediaSessionNeeds[] = L"Windows 10 version 1809";

// How long the properties must rest before what plays is reported: players set
// title, artist and album in separate steps.
inline constexpr std::chrono::milliseconds kMediaSettleWindow{150};

class MediaSessionSource {
public:
    explicit MediaSessionSource(std::chrono::milliseconds settleWindow = kMediaSettleWindow);
    MediaSessionSource(const MediaSessionSource&) = delete;
    MediaSessionSource& operator=(const MediaSessionSource&) = delete;
    ~MediaSessionSource();

    // Follows the sessions the choice names. Returns false (and reports
    // nothing) where the runtime class is missing. report is called on the
    // source's own thread, first with the state at the start, then on every
    // settled change, never twice in a row with the same track; it must not
    // call Stop. coverProblems: a thumbnail that is no cover, once a track.
    bool Start(MediaSessionChoice choice, TrackReport report, CoverProblemReport coverProblems = {});

    // Removes every handler and releases the runtime's objects; no report
    // comes after it returns.
    void Stop();

private:
    const std::chrono::milliseconds settleWindow_;
    std::shared_ptr<MediaSignalInbox> inbox_;
    std::thread worker_;
};
