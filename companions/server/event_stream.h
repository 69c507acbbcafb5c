// One open /events stream: a status event at the start and at each
// published change, a history event for each line the tracklist takes, a
// comment at each heartbeat. Only the newest status waits while the client
// is slow to read: older ones no longer matter. History events wait in
// order, the newest kMaxPendingHistoryEventCount of them.
#pragma once

#include "server_state.h"
#include "status_format.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

class EventStream : public std::enable_shared_from_this<EventStream> {
public:
    // socket: a connection whose response header has been sent.
    EventStream(std::shared_ptr<ServerState> state, boost::asio::ip::tcp::socket socket, LineTemplate lineTemplate);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    void Start();
    void SendStatus();
    void SendTrack(const TrackLine& line);
    void SendHeartbeat();
    void Close();

private:
    void Queue(std::string text);
    void WriteNext();
    void WatchForClose();

    const std::shared_ptr<ServerState> state_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer writeDeadline_;
    LineTemplate lineTemplate_;
    std::string writing_;                 // being written now
    std::optional<std::string> pendingStatus_;  // the newest status event not yet written
    std::deque<std::string> pendingHistory_;   // history events not yet written, oldest first
    bool heartbeatPending_ = false;
    bool closed_ = false;
    std::array<char, 512> readBuffer_{};
};
