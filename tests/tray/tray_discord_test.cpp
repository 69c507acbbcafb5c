// Show in Discord, the tray against the stand-in Discord: off by default,
// greyed (saying how to get an id) without one; once on, the activity
// follows the status (a new track, a stop) and Quit clears it; the id, the
// display and the choice are kept across a restart; the tooltip says when
// Discord is not running, with no balloon, and a refused id is said once.
#include "application_id.h"
#include "companions/status_values.h"
#include "support/discord_frames.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"
#include "tray/tray_drive.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using discord_frames::HandshakeId;
using discord_frames::Json;
using discord_frames::kApplicationId;
using discord_frames::kApplicationIdText;
using discord_frames::kBeyondSpacingMs;
using discord_frames::kPatienceMs;
using discord_frames::StartedStandIn;
using discord_frames::WaitForActivity;
using discord_stand_in::Fault;
using discord_stand_in::Received;
using status_values::Values;
using tray::State;

constexpr wchar_t kItem[] = L"Show in Discord";
// MenuItem finds a line by its beginning and returns it whole, marks included. Looking up kItem
// therefore gives this text when the item is checked, and exactly kItem only when it is neither
// checked nor greyed.
constexpr wchar_t kChecked[] = L"Show in Discord [checked]";
constexpr wchar_t kAbsentLine[] = L"Discord is not running";
constexpr wchar_t kRefusedLine[] = L"Discord refused the application id";
constexpr wchar_t kQuietTray[] = L"--port 0 --no-media --no-relay";

const Values kPlaying{1, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
// Differs from kPlaying in the first field alone, so a cleared activity must come from that field
// and not from missing texts.
const Values kStopped{0, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
const Values kNext{1, L"Paper Lanterns", L"Ida Marsh", L""};

// `more` is appended as it stands and must bring its own leading space, as in L" --discord-shows
// title".
std::wstring WithDiscord(const std::wstring& more = L"")
{
    return std::wstring(kQuietTray) + L" --discord-app " + kApplicationId + more;
}

bool IconAdded(const State& state) { return state.One(L"icon") == L"added"; }

// Looks for a part of the tooltip, because Tip joins several lines and the Discord line need not
// be the only one.
bool TipSays(const State& state, const wchar_t* line) { return state.Tip().find(line) != std::wstring::npos; }

std::optional<std::wstring> SettingText(const wchar_t* name)
{
    // Room for 63 characters and the terminator. A longer text, or a value of another type, makes
    // RegGetValueW fail and reads as nullopt, just like a missing value. On success RegGetValueW
    // guarantees the terminator that the conversion to a string relies on.
    wchar_t text[64] = {};
    DWORD byteCount = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, kTraySettingsKeyPath, name, RRF_RT_REG_SZ, nullptr, text, &byteCount) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text);
}

// Keeps "never stored" (nullopt) apart from a stored 0, which the check after turning the choice
// off depends on.
std::optional<DWORD> SettingFlag(const wchar_t* name)
{
    DWORD value = 0;
    DWORD byteCount = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kTraySettingsKeyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &byteCount) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The newest SET_ACTIVITY, once it came on that connection and `accept`
// takes its activity.
template <typename Accept>
Json WaitForNewest(const discord_stand_in::DiscordStandIn& standIn, int connection, DWORD processId, Accept accept,
                   const std::string& what, std::source_location where = std::source_location::current())
{
    // Filled anew by each poll that finds the newest command on the right connection, so it ends
    // as the activity last shown to `accept`, or as a null Json when there was none.
    Json found;
    discord_frames::WaitFor(
        standIn,
        [&](const std::vector<Received>& frames) {
            const std::vector<Received> commands = discord_stand_in::ActivityCommands(frames);
            if (commands.empty() || commands.back().connection != connection) {
                return false;
            }
            found = discord_frames::ActivityOf(commands.back(), processId);
            return accept(found);
        },
        what, kPatienceMs, where);
    return found;
}

TEST(TrayDiscord, WithoutAnIdTheItemIsGreyedAndSaysHowToGetOne)
{
    // A built-in id would do in place of the option, and the greyed item expected below would not
    // appear.
    if (!DefaultApplicationId().empty()) {
        GTEST_SKIP() << "this build has an application id of its own";
    }
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), kQuietTray);
    State state = running.WaitFor(IconAdded, "no icon");
    EXPECT_EQ(state.MenuItem(kItem),
              L"Show in Discord (needs --discord-app ID: an application's id from "
              L"discord.com/developers/applications) [greyed]");
    // A command that comes anyway does nothing.
    running.Command(ID_TRAY_SHOW_IN_DISCORD);
    state = running.WaitFor([](const State&) { return true; }, "the tray did not answer");
    EXPECT_EQ(state.One(L"discord"), L"off");
    // Passes both when nothing was stored and when 0 was; only a stored 1 would mean that the
    // command took effect.
    EXPECT_EQ(SettingFlag(kShowInDiscordValue).value_or(0), 0u);
    EXPECT_FALSE(TipSays(state, L"Discord")) << text::Narrow(state.Tip());
}

TEST(TrayDiscord, OnceOnTheActivityFollowsTheStatusQuitClearsItAndAllIsKept)
{
    tray::CleanRegistry registry;
    status_key::Delete();
    // Outlives both trays below, so its connections count on: the first tray is connection 1, the
    // restarted one connection 2.
    StartedStandIn discord;
    {
        // From the build's folder: the tray starts TrackBeacon, so that the
        // status counts.
        tray::RunningTray running(tray::TrayPath(), WithDiscord(L" --discord-shows title"));
        State state = running.WaitFor(IconAdded, "no icon");
        EXPECT_EQ(state.MenuItem(kItem), kItem) << "off by default";
        status_values::Write(kPlaying);
        // Once the tooltip shows the track, the tray has certainly read the status. Without this
        // wait, the zero connections checked next could just mean that it had not got that far.
        running.WaitFor([](const State& s) { return s.Tip() == L"The Lamplighters - Harbour Lights"; },
                        "the track did not reach the tooltip");
        EXPECT_EQ(discord.standIn.ConnectionCount(), 0) << "Discord was reached while the choice was off";

        running.Command(ID_TRAY_SHOW_IN_DISCORD);
        running.WaitFor([](const State& s) { return s.MenuItem(kItem) == kChecked; }, "the choice did not check");
        const DWORD tray = running.process().id();
        EXPECT_EQ(HandshakeId(discord.standIn), kApplicationIdText);
        // The numbers 1 to 4 given to WaitForActivity in this block follow the order of events:
        // first track, stop, next track, Quit. The whole object is compared, so an extra field,
        // such as one for kPlaying's album, would fail here.
        EXPECT_EQ(WaitForActivity(discord.standIn, 1, tray),
                  (Json{{"type", 2},
                        {"details", "Harbour Lights"},
                        {"state", "The Lamplighters"},
                        {"status_display_type", 2}}));
        running.WaitFor([](const State& s) { return s.One(L"discord") == L"connected"; }, "not connected");

        status_values::Write(kStopped);
        EXPECT_TRUE(WaitForActivity(discord.standIn, 2, tray).is_null()) << "a stop clears";
        status_values::Write(kNext);
        EXPECT_EQ(WaitForActivity(discord.standIn, 3, tray).value("details", ""), "Paper Lanterns")
            << "a new track sets";

        Sleep(kBeyondSpacingMs);  // so that the rate lets the clear go
        // The tray's destructor calls Quit too, but by then the process has ended and it only
        // reads the exit code.
        EXPECT_EQ(running.Quit(), 0u);
        EXPECT_TRUE(WaitForActivity(discord.standIn, 4, tray).is_null()) << "Quit clears";
    }
    // Read after the tray has exited, so these are the values a next start will find.
    EXPECT_EQ(SettingFlag(kShowInDiscordValue), 1u);
    EXPECT_EQ(SettingText(kDiscordApplicationIdValue), kApplicationId);
    EXPECT_EQ(SettingText(kDiscordDisplayValue), L"title");
    EXPECT_EQ(status_key::ReadValue(kShowInDiscordValue), std::nullopt) << "a choice under the status key";
    {
        SCOPED_TRACE("after a restart without the options");
        tray::RunningTray running(tray::TrayPath(), kQuietTray);
        running.WaitFor([](const State& s) { return s.MenuItem(kItem) == kChecked; }, "the choice was not kept");
        status_values::Write(kPlaying);
        // kQuietTray names neither an id nor a display, so a display type of 2 here has to come
        // from the "title" stored by the first run.
        WaitForNewest(
            discord.standIn, 2, running.process().id(),
            [](const Json& activity) {
                // The newest activity may be a clear, which is null, and value() throws on
                // anything but an object, so is_object has to come first. The default of -1 keeps
                // a missing display type from matching.
                return activity.is_object() && activity.value("details", "") == "Harbour Lights" &&
                       activity.value("status_display_type", -1) == 2;
            },
            "the kept id and display on a second connection");
        running.Command(ID_TRAY_SHOW_IN_DISCORD);
        running.WaitFor([](const State& s) { return s.MenuItem(kItem) == kItem && s.One(L"discord") == L"off"; },
                        "the choice did not turn off");
    }
    // Turning the choice off must store a 0; a deleted value would read as nullopt and fail.
    EXPECT_EQ(SettingFlag(kShowInDiscordValue), 0u);
    EXPECT_EQ(SettingText(kDiscordApplicationIdValue), kApplicationId) << "the id stays kept";
}

TEST(TrayDiscord, TheTooltipSaysWhenDiscordIsNotRunningAndARefusedIdIsSaidOnce)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), WithDiscord());
    // Its one balloon: TrackBeacon.exe is missing from the copy's folder.
    const std::size_t balloons =
        running.WaitFor([](const State& s) { return IconAdded(s) && !s.All(L"balloon").empty(); }, "no balloon")
            .All(L"balloon")
            .size();
    running.Command(ID_TRAY_SHOW_IN_DISCORD);
    State state = running.WaitFor([](const State& s) { return TipSays(s, kAbsentLine); },
                                  "the tooltip did not say that Discord is not running", kPatienceMs);
    EXPECT_EQ(state.One(L"discord"), L"absent");
    EXPECT_EQ(state.All(L"balloon").size(), balloons) << "a balloon for Discord's absence:\n" << state.Readable();
    EXPECT_EQ(state.MenuItem(kItem), kChecked) << "nothing else changes";

    {
        SCOPED_TRACE("Discord starts");
        StartedStandIn discord;
        state = running.WaitFor([](const State& s) { return s.One(L"discord") == L"connected"; },
                                "Discord was not found once it ran", kPatienceMs);
        EXPECT_FALSE(TipSays(state, L"Discord")) << text::Narrow(state.Tip());
        running.Command(ID_TRAY_SHOW_IN_DISCORD);
        running.WaitFor([](const State& s) { return s.One(L"discord") == L"off"; }, "it did not turn off");
    }
    {
        SCOPED_TRACE("Discord refuses the id");
        StartedStandIn discord;
        // Set before the choice is turned on, so that the first connection already meets it. Two
        // refusals cover the first try and the later one awaited below.
        discord.standIn.FaultNext(Fault::RefuseId, 2);
        running.Command(ID_TRAY_SHOW_IN_DISCORD);
        state = running.WaitFor([](const State& s) { return TipSays(s, kRefusedLine); },
                                "the tooltip did not say that the id was refused", kPatienceMs);
        EXPECT_EQ(state.BalloonCount(kRefusedLine), 1u) << state.Readable();
        EXPECT_TRUE(state.HasBalloon(L"discord.com/developers/applications")) << state.Readable();
        // Tried again later and refused again: not said again.
        ASSERT_TRUE(process::PollWithin(
            kPatienceMs, [&] { return discord.standIn.ConnectionCount() >= 2; }, "no second try"));
        state = running.WaitFor([](const State&) { return true; }, "the tray did not answer");
        EXPECT_EQ(state.BalloonCount(kRefusedLine), 1u) << state.Readable();
    }
}

}  // namespace
