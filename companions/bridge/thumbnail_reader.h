// Reads players' thumbnails into covers on a thread of its own: the stream
// comes from the player's process, may be slow or never end, and a title
// waits for none of it. Each async call is bounded in time, and the read
// never takes more than kMaxThumbnailByteCount + 1 bytes (the one past the
// bound tells a thumbnail too large).
#pragma once

#include "com_ref.h"
#include "cover_image.h"
#include "storage_streams_abi.h"
#include "winrt_functions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// A thumbnail that has not come whole by then is no cover.
inline constexpr std::chrono::milliseconds kThumbnailPatience{5000};
// What one read of the stream asks for; a thumbnail is most often smaller.
inline constexpr std::uint32_t kThumbnailPieceByteCount = 256 * 1024;

struct ThumbnailMailbox;

class ThumbnailReader {
public:
    // Called on the reader's thread with the ticket of the request read;
    // never for one given up, nor after Stop has returned.
    using Done = std::function<void(std::uint64_t ticket, CoverOutcome outcome)>;

    ThumbnailReader(const WinRtFunctions& functions, Done done,
                    std::chrono::milliseconds patience = kThumbnailPatience);
    ThumbnailReader(const ThumbnailReader&) = delete;
    ThumbnailReader& operator=(const ThumbnailReader&) = delete;
    ~ThumbnailReader();

    // Reads the thumbnail, giving up a read that still runs for an earlier
    // request: only the newest counts.
    void Read(ComRef<media_abi::IRandomAccessStreamReference> thumbnail, std::uint64_t ticket);

    void Stop();

private:
    void Run();

    const WinRtFunctions& functions_;
    const Done done_;
    const std::chrono::milliseconds patience_;
    const std::shared_ptr<ThumbnailMailbox> mailbox_;
    std::thread thread_;
};
