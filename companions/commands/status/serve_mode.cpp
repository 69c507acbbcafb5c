#include "serve_mode.h"

#include "console_text.h"
#include "host_rule.h"
#include "status_server.h"
#include "status_feed.h"

#include <windows.h>

#include <exception>
#include <string>
#include <thread>

namespace {

constexpr int kExitStopped = 0;
constexpr int kExitFailure = 1;
constexpr int kExitCannotListen = 4;

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";
constexpr wchar_t kStartLinePrefix[] = L"TrackBeacon status at ";

// The start line waits this long at most for the first settled report, so
// that the first request already gets the real status.
constexpr DWORD kFirstReportWaitMs = 5000;
// Windows ends the process this soon after a console close event's handler
// returns; the handler waits for the streams to close first, but not for ever.
constexpr DWORD kCloseWaitMs = 3000;

// The one server of the process, reached from the console control handler,
// which Windows calls on a thread of its own.
StatusServer* g_server = nullptr;
HANDLE g_stopped = nullptr;  // set once the server has closed everything

BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_server->Stop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends as soon as this returns: let the streams close first.
        g_server->Stop();
        WaitForSingleObject(g_stopped, kCloseWaitMs);
        return TRUE;
    default:
        return FALSE;
    }
}

// Hands every settled report to the server, on a thread of its own, until
// stopFeed is set.
std::thread StartFeed(StatusServer& server, HANDLE stopFeed, HANDLE firstReport)
{
    return std::thread([&server, stopFeed, firstReport] {
        FollowStatus(stopFeed, [&server, firstReport](const StatusReport& report) {
            server.Publish(report);
            SetEvent(firstReport);
            return true;
        });
    });
}

}  // namespace

int ServeStatus(const StatusArguments& arguments)
{
    const std::string address = ToUtf8(arguments.listenAddress);
    // Said before listening, so that it is said even when listening fails.
    if (IsAddressBeyondLoopback(address)) {
        WriteError(kMessagePrefix + (L"--listen " + arguments.listenAddress) +
                   L": the status is visible to the network, not only to this machine\n");
    }
    StatusServer server;
    std::string problem;
    const ListenOutcome outcome = server.Listen(address, arguments.port, problem);
    if (outcome != ListenOutcome::Listening) {
        const std::wstring where = arguments.listenAddress + L" port " + std::to_wstring(arguments.port);
        std::wstring message = kMessagePrefix + (L"cannot listen on " + where) + L": ";
        if (outcome == ListenOutcome::AddressInUse) {
            message += L"the port is in use by another program; choose another one with --port\n";
        } else {
            message += L"not an address of this machine (" +
                       std::wstring(problem.begin(), problem.end()) + L")\n";
        }
        WriteError(message);
        return kExitCannotListen;
    }

    g_server = &server;
    g_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    HANDLE firstReport = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stopFeed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread feed = StartFeed(server, stopFeed, firstReport);
    WaitForSingleObject(firstReport, kFirstReportWaitMs);

    const std::string url = server.Url();
    WriteOut(kStartLinePrefix + std::wstring(url.begin(), url.end()) + L"\n");
    int exitCode = kExitStopped;
    try {
        server.Run();
    } catch (const std::exception& failure) {
        const std::string what = failure.what();
        WriteError(kMessagePrefix + (L"the server failed: " + std::wstring(what.begin(), what.end())) + L"\n");
        exitCode = kExitFailure;
    }
    SetEvent(stopFeed);
    feed.join();
    CloseHandle(stopFeed);
    CloseHandle(firstReport);
    SetEvent(g_stopped);
    // The server ends with this function; the handler must not reach it then.
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    return exitCode;
}
