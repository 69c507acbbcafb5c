// A stand-in for the Discord desktop client's local IPC: a named-pipe server
// on \\.\pipe\discord-ipc-N that speaks the protocol (handshake, READY,
// SET_ACTIVITY answered with its nonce, PING, CLOSE), records every frame it
// receives, and can be told to misbehave on its next connections. It serves
// one client at a time, as one instance of the pipe. For tests and
// benchmarks alike: it reports, never asserts.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace discord_stand_in {

inline constexpr std::uint32_t kHandshake = 0;
inline constexpr std::uint32_t kFrame = 1;
inline constexpr std::uint32_t kClose = 2;
inline constexpr std::uint32_t kPing = 3;
inline constexpr std::uint32_t kPong = 4;

// What a connection does in place of the protocol.
enum class Fault {
    None,
    RefuseId,    // the handshake answered with CLOSE 4000 "Invalid Client ID"
    Silence,     // the handshake never answered
    Garbage,     // the first SET_ACTIVITY answered with bytes of no protocol
    HugeLength,  // ... with a header that announces 4 GB
    HalfFrame,   // ... with a header and half its payload, then nothing
    NotJson,     // ... with a FRAME whose payload is not JSON
    ErrorEvent,  // ... with an ERROR event for its nonce
    Close,       // ... with a CLOSE
};

struct Received {
    std::uint32_t opcode = 0;
    std::string payload;
    int connection = 0;  // counted from 1
    std::chrono::steady_clock::time_point at;
};

class DiscordStandIn {
public:
    explicit DiscordStandIn(int pipeNumber = 0) : pipeNumber_(pipeNumber) {}
    DiscordStandIn(const DiscordStandIn&) = delete;
    DiscordStandIn& operator=(const DiscordStandIn&) = delete;
    ~DiscordStandIn() { Stop(); }

    // Makes the pipe's first instance (so a client finds it at once) and
    // serves it on a thread; false when the pipe cannot be made.
    bool Start();
    // Ends the connection, the pipe and the thread, as Discord's exit does.
    void Stop();

    // The next `count` connections misbehave so; later ones speak the protocol.
    void FaultNext(Fault fault, int count = 1);
    // After each READY, a PING with this data.
    void PingAfterReady(std::string data);

    std::vector<Received> Frames() const;
    int ConnectionCount() const;

    // Waits until `done` holds for the frames received, at most timeoutMs.
    // done is called with the stand-in locked: it reads only the frames it
    // is given.
    bool WaitUntil(const std::function<bool(const std::vector<Received>&)>& done, DWORD timeoutMs) const;

private:
    void Serve(HANDLE pipe);
    bool ServeConnection(HANDLE pipe, int connection, Fault fault);
    bool ReadExactly(HANDLE pipe, char* buffer, DWORD byteCount);
    bool WriteAll(HANDLE pipe, const std::string& bytes);
    HANDLE MakeInstance() const;

    const int pipeNumber_;
    HANDLE stopEvent_ = nullptr;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::vector<Received> frames_;
    int connectionCount_ = 0;
    std::vector<Fault> faults_;  // for the next connections, in order
    std::optional<std::string> pingData_;
};

// The SET_ACTIVITY commands among the frames, in order.
std::vector<Received> ActivityCommands(const std::vector<Received>& frames);

// A frame's bytes, as the client's or the server's.
std::string Frame(std::uint32_t opcode, const std::string& payload);
// A header alone, with any length.
std::string Header(std::uint32_t opcode, std::uint32_t byteCount);

}  // namespace discord_stand_in
