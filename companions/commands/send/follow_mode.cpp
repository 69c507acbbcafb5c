#include "follow_mode.h"

#include "announcement_line.h"
#include "bridge.h"
#include "console_text.h"
#include "media_session_source.h"
#include "program_windows.h"

#include <windows.h>

#include <string>

namespace {

constexpr int kExitStopped = 0;
constexpr int kExitCannotFollow = 1;

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-send: ";

// Set by Ctrl+C, Ctrl+Break or the console's closing.
HANDLE g_stop = nullptr;
// Set once the bridge has stopped: Windows ends the process as soon as the
// handler of a close, logoff or shutdown returns, so it waits for this, but
// not for ever.
HANDLE g_stopped = nullptr;
constexpr DWORD kCloseGraceMs = 3000;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    SetEvent(g_stop);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(g_stopped, kCloseGraceMs);
    }
    return TRUE;
}

std::wstring MediaSessionMissing()
{
    return std::wstring(L"Windows' media session is not available here (it needs ") + kMediaSessionNeeds +
           L" or later)";
}

}  // namespace

int FollowPlayers(const FollowRequest& request)
{
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_stop == nullptr || g_stopped == nullptr) {
        WriteError(kMessagePrefix + std::wstring(L"cannot follow (no event)\n"));
        return kExitCannotFollow;
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    BridgeOptions options;
    options.media = request.media;
    options.messenger = request.messenger;
    options.app = request.app;
    bool alreadyRunning = false;
    bool mediaMissing = false;
    Bridge bridge;
    const bool quiet = request.quiet;
    const bool started = bridge.Start(
        options,
        [quiet](const BridgeTrack& track) {
            if (!quiet) {
                WriteOut(AnnouncementLine(track));
            }
        },
        [&](Bridge::Problem problem) {
            switch (problem) {
            case Bridge::Problem::AlreadyRunning:
                alreadyRunning = true;
                break;
            case Bridge::Problem::MediaSessionUnavailable:
                mediaMissing = true;
                break;
            }
        });

    int exitCode = kExitStopped;
    if (!started) {
        WriteError(kMessagePrefix + std::wstring(alreadyRunning
                                                     ? L"--follow already runs in this session; a second one "
                                                       L"would announce everything twice\n"
                                                     : L"cannot follow: the bridge's window cannot be made\n"));
        exitCode = kExitCannotFollow;
    } else if (mediaMissing && !request.messenger) {
        WriteError(kMessagePrefix + MediaSessionMissing() + L"\n");
        exitCode = kExitCannotFollow;
    } else {
        if (mediaMissing) {
            WriteError(kMessagePrefix + MediaSessionMissing() +
                       L"; following players that announce to a messenger window only\n");
        }
        if (!quiet && ProgramWindows().empty()) {
            WriteError(kMessagePrefix + std::wstring(L"TrackBeacon is not running; what plays is announced "
                                                     L"once it starts\n"));
        }
        WaitForSingleObject(g_stop, INFINITE);
    }
    bridge.Stop();
    SetEvent(g_stopped);
    return exitCode;
}
