// Follows the session manager on the bridge's own thread: the session
// Windows calls current (or, with an app filter, every session whose app id
// contains it), their playback status and rate, timeline, media properties
// and thumbnail, and reports what plays once the properties have settled.
#pragma once

#include "bridge_track.h"
#include "com_ref.h"
#include "media_session_abi.h"
#include "media_signal_inbox.h"
#include "session_choice.h"
#include "storage_streams_abi.h"
#include "thumbnail_reader.h"
#include "winrt_functions.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// However often the properties keep changing, a report waits no longer
// after the first change than this (or than a wider window).
inline constexpr std::chrono::milliseconds kSettleLimit{250};

// Which sessions the bridge follows.
struct MediaSessionChoice {
    // Empty: the session Windows calls current; else the sessions whose app
    // id contains it (letter case ignored), the one that played last.
    std::wstring appFilter{};
    // Sessions of these apps (their id containing one, letter case ignored)
    // are never followed. While Windows calls one of them current, the
    // others are followed as with a filter: the one that played last.
    std::vector<std::wstring> skippedApps{};
};

class MediaSessionFollower {
public:
    MediaSessionFollower(const WinRtFunctions& functions, std::shared_ptr<MediaSignalInbox> inbox,
                         MediaSessionChoice choice, std::chrono::milliseconds settleWindow, TrackReport report,
                         CoverProblemReport coverProblems);
    MediaSessionFollower(const MediaSessionFollower&) = delete;
    MediaSessionFollower& operator=(const MediaSessionFollower&) = delete;
    ~MediaSessionFollower();

    // Until the inbox closes; every handler is removed and every reference
    // released when it returns.
    void Run(ComRef<media_abi::IGlobalSystemMediaTransportControlsSessionManagerStatics> statics);

private:
    using Session = media_abi::IGlobalSystemMediaTransportControlsSession;
    using Clock = MediaSignalInbox::Clock;

    struct Followed {
        std::uint64_t key = 0;
        ComRef<Session> session;
        IUnknown* identity = nullptr;  // the session's COM identity, for as long as it is held
        std::optional<EventRegistrationToken> playbackToken, timelineToken, propertiesToken;
        ComRef<media_abi::MediaPropertiesOperation> fetch;  // the newest fetch, until it completes
        std::uint64_t fetchGeneration = 0;
        // The thumbnail of the properties last taken, and the ticket of its
        // read: a read that comes back under another ticket is of a track
        // or a picture gone since.
        ComRef<media_abi::IRandomAccessStreamReference> thumbnail;
        IUnknown* thumbnailIdentity = nullptr;
        std::uint64_t coverTicket = 0;
        bool coverRead = true;           // nothing (more) to read for the thumbnail
        bool coverProblemTold = false;  // of this track
        SessionState state;
    };

    struct Candidate {
        ComRef<Session> session;
        std::wstring app;
    };

    void Handle(const MediaSignal& signal);
    void TakeManager(AsyncStatus status);
    void Refresh();
    std::vector<Candidate> WantedSessions() const;
    void Follow(Candidate candidate);
    void Unfollow(Followed& followed);
    void ReadPlayback(Followed& followed);
    bool ReadTimeline(Followed& followed);
    void Fetch(Followed& followed);
    void TakeProperties(Followed& followed, const MediaSignal& signal);
    void TakeThumbnail(Followed& followed, ComRef<media_abi::IRandomAccessStreamReference> thumbnail,
                       bool trackChanged);
    void RequestCover();
    void TakeCover(const MediaSignal& signal);
    Followed* Find(std::uint64_t key);
    const Followed* Chosen() const;

    void Changed();
    std::optional<Clock::time_point> Deadline() const;
    void Settle();
    void Release();

    const WinRtFunctions& functions_;
    const std::shared_ptr<MediaSignalInbox> inbox_;
    const MediaSessionChoice choice_;
    const std::chrono::milliseconds settleWindow_;
    const std::chrono::milliseconds settleLimit_;
    const TrackReport report_;
    const CoverProblemReport coverProblems_;
    ThumbnailReader thumbnails_;

    ComRef<media_abi::ManagerOperation> managerRequest_;
    ComRef<media_abi::IGlobalSystemMediaTransportControlsSessionManager> manager_;
    std::optional<EventRegistrationToken> currentToken_, sessionsToken_;
    std::vector<Followed> followed_;
    std::uint64_t lastKey_ = 0;
    std::uint64_t playOrder_ = 0;
    std::uint64_t lastCoverTicket_ = 0;
    std::uint64_t coverInFlight_ = 0;  // the ticket the reader reads, 0 for none

    bool unsettled_ = false;
    Clock::time_point firstChange_{}, lastChange_{};
    std::optional<BridgeTrack> reported_;
};
