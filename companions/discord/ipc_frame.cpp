/*
 * Builds length-prefixed frames and takes them apart again from a byte stream cut at arbitrary
 * places. FrameReader first fills its header, checks it, then collects the payload, keeping its
 * progress in members between calls. A caller repeats Take on the same view while it returns
 * Frame, since one piece may hold several frames.
 */
#include "ipc_frame.h"

#include <algorithm>

namespace {

constexpr std::size_t kOpcodeOffset = 0;
constexpr std::size_t kLengthOffset = 4;
constexpr unsigned kBitsPerByte = 8;
// The range check in Take needs the opcodes to stay contiguous from 0 up to this one.
constexpr std::uint32_t kLastOpcode = static_cast<std::uint32_t>(IpcOpcode::Pong);

void PutLittleEndian(std::string& out, std::uint32_t value)
{
    for (std::size_t index = 0; index < sizeof(value); ++index) {
        // The lowest byte goes first: 258 is written as 02 01 00 00.
        out += static_cast<char>((value >> (kBitsPerByte * index)) & 0xFFu);
    }
}

std::uint32_t LittleEndianAt(const std::array<unsigned char, kFrameHeaderByteCount>& header, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < sizeof(value); ++index) {
        value |= static_cast<std::uint32_t>(header[offset + index]) << (kBitsPerByte * index);
    }
    return value;
}

}  // namespace

std::string EncodeFrame(IpcOpcode opcode, std::string_view payload)
{
    std::string frame;
    frame.reserve(kFrameHeaderByteCount + payload.size());
    PutLittleEndian(frame, static_cast<std::uint32_t>(opcode));
    // The length and the bytes appended below are capped alike, so the header stays true even when
    // a longer payload is cut short.
    PutLittleEndian(frame, static_cast<std::uint32_t>(std::min(payload.size(), kMaxFramePayloadByteCount)));
    frame.append(payload.substr(0, kMaxFramePayloadByteCount));
    return frame;
}

FrameStep FrameReader::Take(std::string_view& bytes)
{
    if (fault_ != FrameFault::None) {
        return FrameStep::Bad;
    }
    // Once the header is complete the count stays at 8, so later calls for the same frame go
    // straight to the payload.
    if (headerByteCount_ < kFrameHeaderByteCount) {
        const std::size_t taken = std::min(bytes.size(), kFrameHeaderByteCount - headerByteCount_);
        std::copy_n(bytes.begin(), taken, header_.begin() + static_cast<std::ptrdiff_t>(headerByteCount_));
        headerByteCount_ += taken;
        bytes.remove_prefix(taken);
        if (headerByteCount_ < kFrameHeaderByteCount) {
            return FrameStep::NeedMore;
        }
        const std::uint32_t opcode = LittleEndianAt(header_, kOpcodeOffset);
        const std::uint32_t length = LittleEndianAt(header_, kLengthOffset);
        if (opcode > kLastOpcode) {
            fault_ = FrameFault::UnknownOpcode;
            return FrameStep::Bad;
        }
        if (length > kMaxFramePayloadByteCount) {
            fault_ = FrameFault::TooLong;
            return FrameStep::Bad;
        }
        opcode_ = static_cast<IpcOpcode>(opcode);
        payloadByteCount_ = length;
        payload_.clear();
    }
    // The payload never outgrows its announced length, so the subtraction cannot wrap. With a
    // length of 0 nothing is taken and the frame is complete at once.
    const std::size_t taken = std::min(bytes.size(), payloadByteCount_ - payload_.size());
    payload_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (payload_.size() < payloadByteCount_) {
        return FrameStep::NeedMore;
    }
    // Only the header count is reset. The payload stays readable and is cleared once the next
    // header has been accepted.
    headerByteCount_ = 0;
    return FrameStep::Frame;
}
