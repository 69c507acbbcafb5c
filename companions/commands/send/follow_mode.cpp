/*
 * Runs a bridge for as long as the console command lasts: it turns the request into bridge
 * options, starts the bridge and blocks until the stop event is set. The bridge's callbacks write
 * the lines and note problems in two flags, which are read once Start has returned to choose the
 * message and the exit code. Once the event exists, each outcome leads through the same shutdown
 * at the end.
 */
#include "follow_mode.h"

#include "announcement_line.h"
#include "bridge.h"
#include "console_stop.h"
#include "cover_problem_text.h"
#include "console_text.h"
#include "media_session_source.h"
#include "owned.h"
#include "program_windows.h"

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-send: ";

std::wstring MediaSessionMissing()
{
    return std::wstring(L"Windows' media session is not available here (it needs ") + kMediaSessionNeeds +
           L" or later)";
}

// What is followed all the same while the media session is missing.
std::wstring FollowedWithoutMedia(const FollowRequest& request)
{
    // The caller asks only when at least one of the two sources is on, so the text is not empty
    // there.
    std::wstring followed;
    if (request.messenger) {
        followed = L"players that announce to a messenger window";
    }
    if (request.players) {
        followed += std::wstring(followed.empty() ? L"" : L" and ") + L"VLC, Winamp, AIMP, Kodi and Audacious";
    }
    return followed;
}

}  // namespace

int FollowPlayers(const FollowRequest& request)
{
    // Set by Ctrl+C, Ctrl+Break or the console's closing.
    const UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop) {
        WriteError(kMessagePrefix + std::wstring(L"cannot follow (no event)\n"));
        return send_exit::kCannotFollow;
    }
    // The handler holds the bare handle; stop is declared earlier and so is closed only after
    // consoleStop is destroyed.
    ConsoleStop consoleStop([event = stop.get()] { SetEvent(event); });

    BridgeOptions options;
    options.media = request.media;
    options.messenger = request.messenger;
    options.players = request.players;
    options.app = request.app;
    options.skippedApps = request.skippedApps;
    bool alreadyRunning = false;
    bool mediaMissing = false;
    // Declared after the two flags, which the problem callback holds by reference, so the bridge
    // is destroyed before them.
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
        },
        // The bridge tells each once a track; the track goes on without it.
        [](const BridgeTrack& track, CoverProblem problem) {
            WriteError(kMessagePrefix + CoverProblemText(track, problem) + L"\n");
        });

    int exitCode = send_exit::kSent;
    if (!started) {
        WriteError(kMessagePrefix + std::wstring(alreadyRunning
                                                     ? L"--follow already runs in this session; a second one "
                                                       L"would announce everything twice\n"
                                                     : L"cannot follow: the bridge's window cannot be made\n"));
        exitCode = send_exit::kCannotFollow;
    } else if (mediaMissing && !request.messenger && !request.players) {
        // The bridge did start, but media was the only source asked for, so waiting would follow
        // nothing.
        WriteError(kMessagePrefix + MediaSessionMissing() + L"\n");
        exitCode = send_exit::kCannotFollow;
    } else {
        if (mediaMissing) {
            WriteError(kMessagePrefix + MediaSessionMissing() + L"; following " + FollowedWithoutMedia(request) +
                       L" only\n");
        }
        // A hint only: following goes on without a window.
        if (!quiet && ProgramWindows().empty()) {
            WriteError(kMessagePrefix + std::wstring(L"TrackBeacon is not running; what plays is announced "
                                                     L"once it starts\n"));
        }
        // The event is manual-reset, so a Ctrl+C that came while the bridge was starting ends this
        // wait at once.
        WaitForSingleObject(stop.get(), INFINITE);
    }
    // Reached after a failed start as well; Finished is called only when the bridge has been
    // stopped.
    bridge.Stop();
    consoleStop.Finished();
    return exitCode;
}
