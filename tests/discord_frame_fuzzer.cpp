// libFuzzer target: the Discord presence's frame reader and its reading of
// what a server sends. The input's first byte chooses how the rest is cut
// into pieces, as a pipe may hand them over; the reader must give the same
// frames and the same end (need more, or cut off for the same fault) as for
// the bytes in one piece, no frame over the bound, and frames that encode
// back to the bytes they came from. Each frame's JSON is read as an answer
// and as a CLOSE without a fault. Any difference aborts; the sanitizers
// catch the rest.
#include "ipc_frame.h"
#include "ipc_messages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kQuotedByteCount = 120;
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

struct Frame {
    IpcOpcode opcode;
    std::string payload;
    bool operator==(const Frame&) const = default;
};

struct Reading {
    std::vector<Frame> frames;
    FrameFault fault = FrameFault::None;
    bool partial = false;
    bool operator==(const Reading&) const = default;
};

void Differ(const char* what)
{
    std::fprintf(stderr, "the frame reader's readings differ: %s\n", what);
    std::abort();
}

// Piece sizes from 1 to 64 bytes, in a sequence the seed chooses.
class Pieces {
public:
    explicit Pieces(std::uint8_t seed) : state_(seed | 1u) {}
    std::size_t Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return 1 + ((state_ >> 16) & 63u);
    }

private:
    std::uint32_t state_;
};

Reading Read(std::string_view stream, std::uint8_t seed, bool whole)
{
    Reading reading;
    FrameReader reader;
    Pieces pieces(seed);
    while (!stream.empty() && reading.fault == FrameFault::None) {
        const std::size_t size = whole ? stream.size() : pieces.Next();
        std::string_view piece = stream.substr(0, size);
        stream.remove_prefix(piece.size());
        while (!piece.empty()) {
            const FrameStep step = reader.Take(piece);
            if (step == FrameStep::Bad) {
                reading.fault = reader.fault();
                break;
            }
            if (step == FrameStep::Frame) {
                if (reader.payload().size() > kMaxFramePayloadByteCount) {
                    Differ("a frame over the bound");
                }
                reading.frames.push_back({reader.opcode(), reader.payload()});
            }
        }
    }
    reading.partial = reader.Partial();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const Reading whole = Read(stream, data[0], true);
    if (Read(stream, data[0], false) != whole) {
        Differ("in pieces and in one piece");
    }

    std::string encoded;
    for (const Frame& frame : whole.frames) {
        encoded += EncodeFrame(frame.opcode, frame.payload);
        const IpcAnswer answer = ReadAnswer(frame.payload);
        ReadClose(frame.payload);
        for (const char byte : PrintableText(answer.message, kQuotedByteCount)) {
            if (byte < kFirstPrintable || byte > kLastPrintable) {
                Differ("a quoted message with a byte that does not print");
            }
        }
    }
    if (stream.substr(0, encoded.size()) != encoded) {
        Differ("the frames encoded back and the bytes they came from");
    }
    return 0;
}
