// Frames of Discord's local IPC: a little-endian opcode and byte count, then
// that many bytes of UTF-8 JSON. The reader takes bytes in whatever pieces
// the pipe hands them over, and bounds a frame's length before it keeps any
// of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class IpcOpcode : std::uint32_t {
    Handshake = 0,
    Frame = 1,
    Close = 2,
    Ping = 3,
    Pong = 4,
};

inline constexpr std::size_t kFrameHeaderByteCount = 8;
// Far above any answer Discord gives to a handshake or an activity (a READY
// with its user and configuration is under 2 KiB); a longer frame is taken
// as a fault, not waited for.
inline constexpr std::size_t kMaxFramePayloadByteCount = 64 * 1024;

// The frame's bytes. The payload is at most kMaxFramePayloadByteCount bytes.
std::string EncodeFrame(IpcOpcode opcode, std::string_view payload);

enum class FrameStep {
    NeedMore,  // every byte given was taken; the frame goes on in the next ones
    Frame,     // a whole frame: opcode() and payload() until the next Take
    Bad,       // a header no server of this protocol sends: the connection is to be cut off
};

enum class FrameFault {
    None,
    UnknownOpcode,
    TooLong,  // a length over kMaxFramePayloadByteCount
};

class FrameReader {
public:
    // Takes bytes from the front of `bytes`, up to the end of one frame, and
    // leaves the rest there for the next call. Once Bad, it stays Bad.
    FrameStep Take(std::string_view& bytes);

    IpcOpcode opcode() const { return opcode_; }
    const std::string& payload() const { return payload_; }
    FrameFault fault() const { return fault_; }
    // A frame has begun (some of its header or payload taken) and not ended.
    bool Partial() const { return headerByteCount_ != 0; }

private:
    std::array<unsigned char, kFrameHeaderByteCount> header_{};
    std::size_t headerByteCount_ = 0;
    std::size_t payloadByteCount_ = 0;  // of the frame being read, from its header
    IpcOpcode opcode_ = IpcOpcode::Handshake;
    std::string payload_;
    FrameFault fault_ = FrameFault::None;
};
