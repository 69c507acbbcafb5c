// Kodi's JSON-RPC over TCP on the local machine, followed on a thread of its
// own while a kodi.exe runs: it connects when one appears, again after a
// growing pause when the connection cannot be made or breaks, and lets go
// when that process ends. Every wait is on the socket, the process or the
// stop; nothing is asked on a timer.
#pragma once

#include "bridge_track.h"
#include "owned.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Where Kodi serves JSON-RPC by default (on for the local machine only).
inline constexpr std::uint16_t kKodiPort = 9090;

class KodiConnection {
public:
    using Report = std::function<void(const BridgeTrack&)>;  // on the connection's thread

    KodiConnection() = default;
    KodiConnection(const KodiConnection&) = delete;
    KodiConnection& operator=(const KodiConnection&) = delete;
    ~KodiConnection() { Stop(); }

    // Reports each change of what Kodi plays, and a stop when the
    // connection or Kodi ends while it played.
    void Start(std::uint16_t port, Report report);
    // No report after it returns.
    void Stop();

    // A window of a kodi.exe appeared; from any thread. While one Kodi is
    // followed, another is not looked at.
    void Appeared(DWORD processId);

private:
    enum class Ended { Stopping, KodiExited, Broken };

    void Run();
    bool Follow(const UniqueHandle& kodi);
    Ended Talk(const UniqueHandle& kodi, bool& connected);
    void Tell(const BridgeTrack& track);

    std::uint16_t port_ = kKodiPort;
    Report report_;
    std::thread thread_;
    UniqueHandle stop_;
    UniqueHandle appeared_;  // auto-reset: a process id waits in appearedId_
    std::mutex mutex_;
    std::optional<DWORD> appearedId_;
    std::optional<BridgeTrack> told_;  // the connection thread's own
};
