// One connection to Discord: the handshake and its READY, activities sent
// with a nonce and their answers read, a PING answered with a PONG of the
// same data. Anything else the server may do (a CLOSE, garbage, a frame too
// long, half a frame that stops, an ERROR, silence) ends the connection
// with the reason. It never waits itself but for a bounded write; the
// presence's thread waits on its read event until its deadline.
#pragma once

#include "activity.h"
#include "ipc_frame.h"
#include "ipc_pipe.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Times are milliseconds of a steady clock.
inline constexpr std::int64_t kHandshakeTimeoutMs = 5000;  // from the pipe's opening to READY
inline constexpr std::int64_t kAnswerTimeoutMs = 5000;     // from a command to its answer
inline constexpr std::int64_t kFrameCompletionMs = 2000;   // from a frame's first bytes to its last
inline constexpr DWORD kWriteTimeoutMs = 1000;

enum class LinkEnd {
    Absent,      // no pipe of Discord's is open
    Busy,        // every one serves another client
    OpenFailed,  // one could not be opened
    Refused,     // the application id
    Closed,      // Discord sent a CLOSE
    Broken,      // the pipe failed or closed
    BadFrame,    // an unknown opcode or a length over the bound
    Unreadable,  // a frame whose JSON is no answer
    ErrorEvent,  // an ERROR event
    Silent,      // no answer in time, or half a frame that stopped
    WriteFailed,
};

struct LinkEnding {
    LinkEnd why = LinkEnd::Absent;
    int pipeNumber = -1;
    DWORD error = ERROR_SUCCESS;        // OpenFailed, Broken, WriteFailed
    FrameFault fault = FrameFault::None;  // BadFrame
    std::optional<std::int64_t> code;   // Refused, Closed, ErrorEvent, where the server gave one
    std::string message;                // as the server sent it
};

// What one read brought.
struct LinkNews {
    bool ready = false;     // READY came
    bool answered = false;  // the awaited command's answer came
    std::optional<LinkEnding> ended;
};

class DiscordLink {
public:
    DiscordLink() = default;
    DiscordLink(const DiscordLink&) = delete;
    DiscordLink& operator=(const DiscordLink&) = delete;

    // Opens the first pipe that opens and sends the handshake; the ending
    // when that cannot be done.
    std::optional<LinkEnding> Open(std::string_view applicationId, std::int64_t nowMs);

    HANDLE readEvent() const { return stream_->readEvent(); }
    int pipeNumber() const { return pipeNumber_; }
    bool ready() const { return ready_; }
    bool awaiting() const { return !awaitedNonce_.empty(); }

    // The earliest moment at which something must have come; none when
    // nothing is awaited.
    std::optional<std::int64_t> DeadlineAt() const;
    // Silent when that moment has passed.
    std::optional<LinkEnding> CheckDeadline(std::int64_t nowMs) const;

    // Once readEvent is set.
    LinkNews OnReadable(std::int64_t nowMs);

    // SET_ACTIVITY (none clears) for this process. Its answer is awaited from
    // now on; an answer to an earlier nonce no longer counts.
    std::optional<LinkEnding> Send(const std::optional<Activity>& activity, const std::string& nonce,
                                   std::int64_t nowMs);

private:
    std::optional<LinkEnding> Take(IpcOpcode opcode, const std::string& payload, LinkNews& news);
    LinkEnding Ending(LinkEnd why) const;

    std::unique_ptr<PipeStream> stream_;
    FrameReader reader_;
    int pipeNumber_ = -1;
    bool ready_ = false;
    std::int64_t openedAtMs_ = 0;
    std::string awaitedNonce_;
    std::int64_t sentAtMs_ = 0;
    std::optional<std::int64_t> partialSinceMs_;
    std::string bytes_;
};
