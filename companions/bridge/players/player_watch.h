// The players that show what they play in their windows (VLC, Audacious,
// Winamp and whatever makes a window of its class, AIMP), followed on a
// thread of the watch's own through WinEvent hooks: a window of a known
// player is read when it appears, when its title changes, when AIMP sends
// a notice, and when it or its process goes; never on a timer. It also tells
// when a window of a kodi.exe appears.
#pragma once

#include "bridge_track.h"
#include "owned.h"
#include "player_names.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class PlayerWatch {
public:
    // One player's state, by a key of the watch's (from 1, never reused);
    // each change once, and a stop when it goes.
    using Report = std::function<void(std::uint64_t player, const BridgeTrack& track)>;
    using KodiAppeared = std::function<void(DWORD processId)>;

    PlayerWatch() = default;
    PlayerWatch(const PlayerWatch&) = delete;
    PlayerWatch& operator=(const PlayerWatch&) = delete;
    ~PlayerWatch() { Stop(); }

    // Reads the players that run already, then follows them and every new
    // one; both callbacks come on the watch's thread. One watch runs in a
    // process at a time.
    void Start(std::chrono::milliseconds answerBound, Report report, KodiAppeared kodiAppeared);
    // No call after it returns.
    void Stop();

    // For the hook: an event of a top-level window's own (not a part's).
    void Noticed(DWORD event, HWND window);
    // For the notice window: AIMP says something changed.
    void AimpNoticed() { aimpNoticed_ = true; }

private:
    struct Followed {
        std::uint64_t key = 0;
        PlayerKind kind = PlayerKind::Vlc;
        HWND window = nullptr;
        UniqueHandle process;  // to learn of its end, and to read Winamp's memory
        std::wstring app;      // its executable's file name
        std::optional<BridgeTrack> told;
        bool noticesFollowed = false;  // AIMP: it took the notice window
    };

    void Run();
    void HandlePending();
    void Look(HWND window);
    void Read(Followed& player);
    void Drop(std::size_t index);
    void DropEnded();
    std::size_t Find(HWND window) const;

    std::chrono::milliseconds answerBound_{};
    Report report_;
    KodiAppeared kodiAppeared_;
    std::thread thread_;
    UniqueHandle stop_;

    // The watch thread's own.
    HWND notices_ = nullptr;
    std::vector<Followed> followed_;
    std::vector<std::pair<DWORD, HWND>> pending_;
    bool lookAgain_ = false;  // events were lost to a flood: every window is looked at once more
    bool aimpNoticed_ = false;
    std::uint64_t lastKey_ = 0;
};
