// Follows the session manager on the bridge's own thread: the session
// Windows calls current (or, with an app filter, every session whose app id
// contains it), their playback status and media properties, and reports what
// plays once the properties have settled.
#pragma once

#include "bridge_track.h"
#include "com_ref.h"
#include "media_session_abi.h"
#include "media_signal_inbox.h"
#include "session_choice.h"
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

class MediaSessionFollower {
public:
    MediaSessionFollower(const WinRtFunctions& functions, std::shared_ptr<MediaSignalInbox> inbox,
                         std::wstring appFilter, std::chrono::milliseconds settleWindow, TrackReport report);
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
        std::optional<EventRegistrationToken> playbackToken, propertiesToken;
        ComRef<media_abi::MediaPropertiesOperation> fetch;  // the newest fetch, until it completes
        std::uint64_t fetchGeneration = 0;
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
    bool Wanted(const std::wstring& app) const;
    void Follow(Candidate candidate);
    void Unfollow(Followed& followed);
    void ReadPlayback(Followed& followed);
    void Fetch(Followed& followed);
    void TakeProperties(Followed& followed, const MediaSignal& signal);
    Followed* Find(std::uint64_t key);
    const Followed* Chosen() const;

    void Changed();
    std::optional<Clock::time_point> Deadline() const;
    void Settle();
    void Release();

    const WinRtFunctions& functions_;
    const std::shared_ptr<MediaSignalInbox> inbox_;
    const std::wstring appFilter_;
    const std::chrono::milliseconds settleWindow_;
    const std::chrono::milliseconds settleLimit_;
    const TrackReport report_;

    ComRef<media_abi::ManagerOperation> managerRequest_;
    ComRef<media_abi::IGlobalSystemMediaTransportControlsSessionManager> manager_;
    std::optional<EventRegistrationToken> currentToken_, sessionsToken_;
    std::vector<Followed> followed_;
    std::uint64_t lastKey_ = 0;
    std::uint64_t playOrder_ = 0;

    bool unsettled_ = false;
    Clock::time_point firstChange_{}, lastChange_{};
    std::optional<BridgeTrack> reported_;
};
