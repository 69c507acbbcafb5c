// A small HTTP/1.1 server for the status: the overlay page, /status.json,
// /status.txt and /events, and the tracklist's /history.json and
// /tracklist.txt. It runs on one thread with one io_context and knows
// nothing of where the status comes from: it is handed each report, and a
// tracklist to read.
#pragma once

#include "status_report.h"
#include "track_line.h"

#include <memory>
#include <mutex>
#include <string>

enum class ListenOutcome {
    Listening,
    AddressInUse,     // another program listens on the port
    AddressUnusable,  // not a numeric address of this machine, or refused
};

class TracklistView;
struct ServedCover;
struct ServerState;
namespace boost::asio {
class io_context;
class thread_pool;
}

class StatusServer {
public:
    StatusServer();
    ~StatusServer();
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    // address: numeric IPv4 or IPv6. port 0: any free port. problem: the
    // system's words when it fails.
    ListenOutcome Listen(const std::string& address, unsigned short port, std::wstring& problem);
    // The address the server is reached at, e.g. "http://127.0.0.1:41875/".
    std::string Url() const;

    // Before Run: the tracklist to serve, read on a thread of the server's
    // own beside the one that serves, so that a slow read holds up no other
    // answer (so it must be safe to read from another thread than its
    // keeper's, and outlive the server). Without one the tracklist's routes
    // say so.
    void UseTracklist(TracklistView* tracklist);

    // Serves until Stop; then every connection and stream is closed.
    void Run();

    // Both may be called from any thread.
    // Each report that differs from the last goes out to every event stream.
    // A report that names a new cover has its picture read here, on the
    // caller's thread, so that no answer waits for the file.
    void Publish(const StatusReport& report);
    // A line the tracklist took: a history event to every stream.
    void PublishTrack(const TrackLine& line);
    void Stop();

private:
    // The picture of the report's cover: the one loaded last while it has
    // the same hash, else read now.
    std::shared_ptr<const ServedCover> CoverOf(const StatusReport& report);

    std::mutex coverMutex_;  // Publish's callers share the picture loaded last
    std::shared_ptr<const ServedCover> loadedCover_;
    // Let go of in this order by the destructor, whatever their order here.
    std::unique_ptr<boost::asio::thread_pool> reading_;  // with a tracklist
    std::unique_ptr<boost::asio::io_context> context_;
    std::shared_ptr<ServerState> state_;
    std::string address_;
};
