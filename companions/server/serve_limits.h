// What the status server accepts and how long it waits. A local page and a
// chat bot need little; everything past these bounds is refused with a
// clear answer rather than held.
#pragma once

#include <chrono>
#include <cstddef>

// Request line and headers together; past it the answer is 431.
inline constexpr std::size_t kMaxHeaderByteCount = 8 * 1024;
// GET and HEAD carry no body; a small one is read and ignored so that the
// connection can answer 405 and stay usable.
inline constexpr std::size_t kMaxBodyByteCount = 4 * 1024;

// Open connections, event streams included. Past it a connection gets 503.
inline constexpr std::size_t kMaxConnectionCount = 256;
// Event streams among them. A browser source holds one each.
inline constexpr std::size_t kMaxEventStreamCount = 96;
// Connections answered with 503 at one time; past these they are closed at
// once, so that a flood costs no more than this.
inline constexpr std::size_t kMaxRefusalCount = 64;
// What a client refused for load is told to wait before trying again.
inline constexpr int kRetryAfterSeconds = 5;

// A connection with no request in sight is closed after this.
inline constexpr std::chrono::seconds kIdleTimeout{30};
// A request, once its first byte arrived, must be complete within this.
inline constexpr std::chrono::seconds kRequestTimeout{10};
// A response or an event must be taken by the client within this.
inline constexpr std::chrono::seconds kWriteTimeout{10};
// After a refusal the rest of the request is read and dropped for at most
// this long (or this many bytes), so that the client sees the answer rather
// than a reset.
inline constexpr std::chrono::seconds kDrainTimeout{1};
inline constexpr std::size_t kMaxDrainByteCount = 64 * 1024;
// A refused connection's request must arrive within this.
inline constexpr std::chrono::seconds kRefusalTimeout{2};
// An accept that failed (out of handles, say) is tried again after this.
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{200};

// Event streams: a comment this often keeps proxies and the browser from
// calling the stream dead; the reconnect delay a browser is told to use.
inline constexpr std::chrono::seconds kHeartbeatInterval{15};
inline constexpr int kReconnectDelayMs = 2000;

// The tracklist's routes. /history.json gives its newest lines, this many
// unless ?limit= says otherwise, and at most the most.
inline constexpr std::size_t kDefaultHistoryLimit = 10;
inline constexpr std::size_t kMaxHistoryLimit = 1000;
// /tracklist.txt gives at most this many chapters; a since further back is
// refused rather than read.
inline constexpr std::size_t kMaxChapterCount = 1000;
// The overlay page's recent view: this many tracks unless ?count= says
// otherwise, and at most the most.
inline constexpr std::size_t kDefaultRecentCount = 5;
inline constexpr std::size_t kMaxRecentCount = 20;
// History events waiting for a slow client: as many as the recent view
// shows; older ones are dropped first (the client can read /history.json).
inline constexpr std::size_t kMaxPendingHistoryEventCount = kMaxRecentCount;
