#include "serve_mode.h"

#include "console_text.h"
#include "server_runner.h"
#include "status_follower.h"

#include <windows.h>

#include <string>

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
ServerRunner* g_runner = nullptr;
HANDLE g_stopped = nullptr;  // set once the server has closed everything

BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_runner->RequestStop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends as soon as this returns: let the streams close first.
        g_runner->RequestStop();
        WaitForSingleObject(g_stopped, kCloseWaitMs);
        return TRUE;
    default:
        return FALSE;
    }
}

std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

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
    std::string problem;
    const ListenOutcome outcome = runner.Listen(options, problem);
    if (outcome != ListenOutcome::Listening) {
        const std::wstring where = options.listenAddress + L" port " + std::to_wstring(options.port);
        std::wstring message = kMessagePrefix + (L"cannot listen on " + where) + L": ";
        if (outcome == ListenOutcome::AddressInUse) {
            message += L"the port is in use by another program; choose another one with --port\n";
        } else {
            message += L"not an address of this machine (" + Widened(problem) + L")\n";
        }
        WriteError(message);
        return kExitCannotListen;
    }

    g_runner = &runner;
    g_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    HANDLE firstReport = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    StatusFollower follower;
    follower.Start([&runner, firstReport](const StatusReport& report) {
        runner.Publish(report);
        SetEvent(firstReport);
    });
    WaitForSingleObject(firstReport, kFirstReportWaitMs);

    WriteOut(kStartLinePrefix + Widened(runner.Url()) + L"\n");
    runner.Serve();
    const std::string failure = runner.Wait();
    int exitCode = kExitStopped;
    if (!failure.empty()) {
        WriteError(kMessagePrefix + (L"the server failed: " + Widened(failure)) + L"\n");
        exitCode = kExitFailure;
    }
    follower.Stop();
    CloseHandle(firstReport);
    SetEvent(g_stopped);
    // The server ends with this function; the handler must not reach it then.
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    return exitCode;
}
