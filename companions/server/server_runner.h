// The status server as every host runs it: listening as the options say,
// serving on a thread of its own, handed each status report by whatever
// follows the status, and stopped from any thread. trackbeacon-status --serve
// and the tray program run the server through this, so both serve the same
// routes, limits and Host rule.
#pragma once

#include "serve_options.h"
#include "status_report.h"
#include "status_server.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ServerRunner {
public:
    // Called on the server's thread when serving ends by a failure, with the
    // failure's words; never after a stop that was asked for.
    using Failed = std::function<void(const std::wstring& failure)>;

    ServerRunner() = default;
    ServerRunner(const ServerRunner&) = delete;
    ServerRunner& operator=(const ServerRunner&) = delete;
    ~ServerRunner();

    // Opens the listening socket; nothing is served before Serve. problem:
    // the system's words when it cannot. Again after a failed Listen or after
    // Wait, with a server of its own each time.
    ListenOutcome Listen(const ServeOptions& options, std::wstring& problem);
    // Serves on a thread of its own, after a Listen that gave Listening.
    void Serve(Failed failed = {});
    // Listen and then Serve.
    ListenOutcome Start(const ServeOptions& options, std::wstring& problem, Failed failed = {});

    // The address the server is reached at ("http://127.0.0.1:41875/");
    // empty while nothing listens.
    std::string Url() const;

    // From any thread. The last report is kept, and is the first that a
    // server listening later serves.
    void Publish(const StatusReport& report);
    // Before Listen: the tracklist that the servers of this runner serve (see
    // StatusServer::UseTracklist); it must outlive them.
    void UseTracklist(TracklistView* tracklist);
    // From any thread: a line the tracklist took, as a history event.
    void PublishTrack(const TrackLine& line);
    // From any thread, also a console control handler's: asks the server to
    // close every connection and stream, and returns at once.
    void RequestStop();
    // Until the server's thread has ended (after RequestStop or a failure);
    // the failure's words, or empty. Afterwards nothing listens.
    std::wstring Wait();
    // RequestStop and Wait.
    void Stop();

private:
    mutable std::mutex mutex_;
    std::unique_ptr<StatusServer> server_;  // while listening or serving
    std::optional<StatusReport> lastReport_;
    TracklistView* tracklist_ = nullptr;
    bool stopAsked_ = false;
    std::wstring failure_;
    std::thread thread_;
};
