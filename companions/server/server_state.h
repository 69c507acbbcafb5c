// What the status server's connections share. Everything here is touched
// only on the server's one thread, inside its io_context.
//
// The server, each session, each stream and each handler waiting in the
// io_context holds a share of it, so that it outlives all of them: when a
// handler throws, Run ends with handlers still pending, and they are
// destroyed with the io_context, sessions and streams with them, whose
// destructors take themselves off the state's registries.
#pragma once

#include "host_rule.h"
#include "served_cover.h"
#include "status_report.h"
#include "track_line.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <optional>
#include <unordered_map>

class HttpSession;
class EventStream;
class TracklistView;

struct ServerState : std::enable_shared_from_this<ServerState> {
    // serverContext: the StatusServer's. The state's acceptor and timers are
    // its I/O objects, so the state goes before the context does, at the
    // latest while the context destroys the handlers that hold it.
    explicit ServerState(boost::asio::io_context& serverContext) : context(serverContext) {}

    boost::asio::io_context& context;
    boost::asio::ip::tcp::acceptor acceptor{context};
    boost::asio::steady_timer acceptRetry{context};
    boost::asio::steady_timer heartbeat{context};
    std::optional<HostRule> hosts;
    unsigned short port = 0;
    // Set once Stop is handled. Wine reports a read cancelled by closing its
    // socket as error 676, not as operation_aborted, so handlers look here to
    // tell a stop from a failure.
    bool stopping = false;
    std::shared_ptr<const StatusReport> report = std::make_shared<const StatusReport>();
    // The picture of the report's cover, loaded when the report was handed
    // over; the report names a cover only while this holds its picture.
    std::shared_ptr<const ServedCover> cover = std::make_shared<const ServedCover>(LoadCover(std::nullopt));
    // The tracklist that its host keeps, read on the reading thread; none
    // when the host keeps none.
    TracklistView* tracklist = nullptr;
    // That thread, the StatusServer's, there with the tracklist.
    boost::asio::thread_pool* reading = nullptr;
    // For /tracklist.txt's since=start: when the server began to listen, and
    // whether a track played then (the first report's word).
    UtcSeconds startedAt{};
    std::optional<bool> playingAtStart;

    std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> sessions;
    std::unordered_map<EventStream*, std::weak_ptr<EventStream>> streams;
    std::size_t refusalCount = 0;  // sessions among them that only answer 503
    std::size_t startingStreamCount = 0;  // sessions among them sending a stream's header

    std::size_t StreamCount() const { return streams.size() + startingStreamCount; }

    std::size_t ConnectionCount() const { return sessions.size() - refusalCount + streams.size(); }

    // The one heartbeat timer of all streams runs only while a stream is open.
    void StreamOpened(EventStream* stream, const std::shared_ptr<EventStream>& owner);
    void StreamClosed(EventStream* stream);
};
