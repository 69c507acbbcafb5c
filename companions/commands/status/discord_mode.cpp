#include "discord_mode.h"

#include "console_stop.h"
#include "console_text.h"
#include "owned.h"
#include "status_feed.h"
#include "status_presence.h"

#include <windows.h>

#include <string>
#include <utility>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";
constexpr wchar_t kConnectedLine[] = L"Discord: connected; its activity follows what plays.";

void Say(const std::wstring& line)
{
    WriteError(kMessagePrefix + line + L"\n");
}

// What the presence tells, on stderr; and a connection, the first and the
// one after each spell of trouble that was told, so that the user learns
// that Discord is back. Both calls come on the presence's one thread.
class LinkLines {
public:
    PresenceHost Host()
    {
        return PresenceHost{[this](const std::wstring& line) {
                                troubleTold_ = true;
                                Say(line);
                            },
                            [this](DiscordLinkState state) {
                                if (state == DiscordLinkState::Connected &&
                                    (std::exchange(firstConnection_, false) || std::exchange(troubleTold_, false))) {
                                    Say(kConnectedLine);
                                }
                            }};
    }

private:
    bool firstConnection_ = true;
    bool troubleTold_ = false;
};

}  // namespace

int ShowInDiscord(const StatusArguments& arguments)
{
    // Set by Ctrl+C, Ctrl+Break or the console's closing; the close waits
    // (up to kCloseGraceMs) until the activity is cleared.
    const UniqueHandle stopAsked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE stopEvent = stopAsked.get();
    if (!stopAsked) {
        Say(L"cannot follow the status (no event)");
        return status_exit::kFailure;
    }
    const ConsoleStop consoleStop([stopEvent] { SetEvent(stopEvent); });
    LinkLines lines;
    StatusPresence presence;
    if (!presence.Start(arguments.discordApplicationId, PresenceOptions{arguments.discordDisplay}, lines.Host())) {
        Say(L"cannot talk to Discord (its thread did not start)");
        return status_exit::kFailure;
    }
    FollowStatus(stopEvent, [&presence](const StatusReport& report) {
        presence.Show(report);
        return true;
    });
    presence.Stop();
    return status_exit::kDone;
}
