// Keeps the Discord desktop client's activity in step with what plays, for a
// host (the tray, trackbeacon-status) that drives it from any thread and is
// never held up by it: the presence runs on a thread of its own that waits
// on events and deadlines alone, so it costs nothing while Discord is absent
// or nothing changes.
#pragma once

#include "activity.h"
#include "activity_sync.h"
#include "discord_link.h"
#include "owned.h"
#include "reconnect_policy.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// What plays, as the host knows it.
struct PresenceTrack {
    bool playing = false;  // false: stopped, paused, or TrackBeacon gone
    std::wstring title;
    std::wstring artist;
    std::wstring app;  // the player's name, where the host knows it
    std::optional<PlaybackTimeline> timeline;
};

struct PresenceOptions {
    StatusDisplay display = StatusDisplay::Artist;  // "Listening to <artist>"
};

enum class DiscordLinkState {
    Off,         // not started, or stopped
    Connecting,  // between tries, after a fault of the connection
    Absent,      // Discord is not running
    Connected,   // READY: the activity follows what plays
    Refused,     // Discord refused the application id
};

struct PresenceHost {
    // A line for the user (no newline): at most one for each spell of
    // trouble, and the refusal of the id once.
    std::function<void(const std::wstring& line)> tell;
    std::function<void(DiscordLinkState state)> linkChanged;
};

// Before Stop, how long the clear's answer is waited for; then the pipe is
// closed, which clears the activity too.
inline constexpr std::int64_t kStopAnswerMs = 1000;

class DiscordPresence {
public:
    DiscordPresence();
    DiscordPresence(const DiscordPresence&) = delete;
    DiscordPresence& operator=(const DiscordPresence&) = delete;
    ~DiscordPresence() { Stop(); }

    // Starts the thread. False when it runs already (and no BeginStop came),
    // when the id is not of an application id's shape (IsApplicationIdShaped),
    // or when the thread's event could not be made. After a BeginStop, it
    // first waits for that end. The host's calls come on the presence's
    // thread. Start, BeginStop and Stop come from one thread of the host's.
    bool Start(std::wstring_view applicationId, PresenceOptions options, PresenceHost host);

    // From any thread, at once: what plays now. The newest is what Discord
    // gets, as soon as the rate allows.
    void Update(const PresenceTrack& track);

    // Clears the activity (when connected and the rate allows), closes the
    // pipe and ends the thread; returns within a few seconds at most
    // (kWriteTimeoutMs, kStopAnswerMs, kCancelWaitMs). Start may follow.
    void Stop();
    // The same end, for a host whose thread must never wait on Discord (the
    // tray's window): asks for it and returns at once. The end is waited for
    // by the next Start or Stop, by which time it has almost always come.
    void BeginStop();

    DiscordLinkState link() const { return linkState_.load(); }

private:
    // Waits for the thread's end; what was wanted goes with it.
    void Join();

    // On the presence's thread.
    void Run();
    bool TakeWanted();  // true once Stop asks for the end
    bool CanSend() const;
    std::int64_t WakeAtMs(std::int64_t nowMs) const;
    bool WaitUntil(std::int64_t wakeAtMs, std::int64_t nowMs);
    void Drop(const LinkEnding& ending, std::int64_t nowMs);
    void ClearBeforeStop();
    void SetLink(DiscordLinkState state);
    std::string NextNonce();

    // Set by Start; then the thread's alone.
    std::string applicationId_;
    PresenceHost host_;
    ReconnectPolicy policy_;
    ActivitySync sync_;
    std::optional<DiscordLink> connection_;
    std::int64_t retryAtMs_ = 0;
    std::uint64_t nonceCount_ = 0;

    std::mutex mutex_;
    PresenceOptions options_;
    std::optional<Activity> wanted_;  // the newest, not yet taken by the thread
    bool wantedNew_ = false;
    bool stopping_ = false;

    UniqueHandle wake_;
    std::atomic<DiscordLinkState> linkState_{DiscordLinkState::Off};
    std::thread thread_;
};
