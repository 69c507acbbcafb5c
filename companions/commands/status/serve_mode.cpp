#include "serve_mode.h"

#include "ascii_text.h"
#include "console_stop.h"
#include "console_text.h"
#include "owned.h"
#include "server_runner.h"
#include "status_follower.h"
#include "tracklist_keeper.h"

#include <windows.h>

#include <optional>
#include <string>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";
constexpr wchar_t kStartLinePrefix[] = L"TrackBeacon status at ";

// The start line waits this long at most for the first settled report, so
// that the first request already gets the real status.
constexpr DWORD kFirstReportWaitMs = 5000;

}  // namespace

int ServeStatus(const StatusArguments& arguments)
{
    const ServeOptions& options = arguments.serveOptions;
    // Said before listening, so that it is said even when listening fails.
    if (IsVisibleToNetwork(options)) {
        WriteError(kMessagePrefix + (L"--listen " + options.listenAddress) +
                   L": the status is visible to the network, not only to this machine\n");
    }
    ServerRunner runner;
    // Kept beside the server, which reads it; each line it takes goes out
    // as a history event.
    std::optional<TracklistKeeper> tracklist;
    if (!arguments.historyPath.empty()) {
        TracklistKeeperOptions keeping;
        keeping.path = arguments.historyPath;
        keeping.notify = [](const TracklistNotice& notice) { WriteError(kMessagePrefix + notice.text + L"\n"); };
        keeping.added = [&runner](const TrackLine& line) { runner.PublishTrack(line); };
        tracklist.emplace(std::move(keeping));
        runner.UseTracklist(&*tracklist);
    }
    std::wstring problem;
    const ListenOutcome outcome = runner.Listen(options, problem);
    if (outcome != ListenOutcome::Listening) {
        const std::wstring where = options.listenAddress + L" port " + std::to_wstring(options.port);
        std::wstring message = kMessagePrefix + (L"cannot listen on " + where) + L": ";
        if (outcome == ListenOutcome::AddressInUse) {
            message += L"the port is in use by another program; choose another one with --port\n";
        } else {
            message += L"not an address of this machine (" + problem + L")\n";
        }
        WriteError(message);
        return status_exit::kCannotListen;
    }

    // A close lets the streams close before the process ends.
    ConsoleStop consoleStop([&runner] { runner.RequestStop(); });

    const UniqueHandle firstReportEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE firstReport = firstReportEvent.get();
    StatusFollower follower;
    follower.Start([&runner, &tracklist, firstReport](const StatusReport& report) {
        runner.Publish(report);
        if (tracklist.has_value()) {
            tracklist->Take(report);
        }
        SetEvent(firstReport);
    });
    WaitForSingleObject(firstReport, kFirstReportWaitMs);

    WriteOut(kStartLinePrefix + AsciiWidened(runner.Url()) + L"\n");
    runner.Serve();
    const std::wstring failure = runner.Wait();
    int exitCode = status_exit::kDone;
    if (!failure.empty()) {
        WriteError(kMessagePrefix + (L"the server failed: " + failure) + L"\n");
        exitCode = status_exit::kFailure;
    }
    follower.Stop();
    return exitCode;
}
