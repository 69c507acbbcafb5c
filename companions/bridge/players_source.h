// The players that, in their stock set-up, reach neither Windows' media
// session nor a messenger-class window, read with no set-up of the user's:
// VLC and Audacious by their main window's title, Winamp (and every program
// that makes a window of its class) and AIMP through their windows and
// memory, Kodi through its JSON-RPC. Nothing is read on a timer: WinEvent
// hooks say when a known player's window appears, changes its title or goes,
// AIMP and Kodi send notices of their own. No player can hold it up: each
// message has a bound, each read a limit.
//
// Titles carry no pause: VLC and Audacious go on playing when paused. A
// pause that a player does say (Winamp, AIMP, Kodi) is a stop, as a paused
// media session is.
#pragma once

#include "bridge_track.h"
#include "kodi_connection.h"
#include "player_bounds.h"
#include "player_watch.h"

#include <chrono>
#include <cstdint>
#include <functional>

// Where and how long: only tests change them.
struct PlayersSettings {
    std::uint16_t kodiPort = kKodiPort;
    std::chrono::milliseconds answerBound = kPlayerAnswerBound;  // of each message to a player's window
};

// One player's state, by a key that stays the player's while it runs (Kodi's
// is kKodiPlayer); may be called on any of the source's threads.
using PlayerReport = std::function<void(std::uint64_t player, const BridgeTrack& track)>;
inline constexpr std::uint64_t kKodiPlayer = 0;  // the window players' keys start at 1

class PlayersSource {
public:
    PlayersSource() = default;
    PlayersSource(const PlayersSource&) = delete;
    PlayersSource& operator=(const PlayersSource&) = delete;
    ~PlayersSource() { Stop(); }

    // Reads the players that run already, then follows them and every one
    // that starts. Each player's first state and every change of it is
    // reported once, and a stop when it ends while it played; report must
    // not call Stop. One source runs in a process at a time.
    void Start(const PlayersSettings& settings, PlayerReport report);
    // No report after it returns.
    void Stop();

private:
    KodiConnection kodi_;
    PlayerWatch watch_;
};
