// trackbeacon-status --discord against the stand-in Discord, beside the real
// TrackBeacon.exe, the status written into its key as TrackBeacon writes it:
// the handshake with the id given, the activity of what plays as the member
// list was asked to read it, its clear on a stop and on Ctrl+C, Discord's
// absence, return and refusal said on stderr, and the message without an id.
#include "application_id.h"
#include "companions/status_values.h"
#include "companions/tool_run.h"
#include "support/discord_frames.h"
#include "support/exit_codes.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using discord_frames::HandshakeId;
using discord_frames::Json;
using discord_frames::kApplicationId;
using discord_frames::kApplicationIdText;
using discord_frames::kBeyondSpacingMs;
using discord_frames::StartedStandIn;
using discord_frames::WaitForActivity;
using discord_stand_in::Fault;
using status_values::Values;

// The start of the tool's messages on stderr; the usage test checks that its error output begins
// with it.
constexpr char kPrefix[] = "trackbeacon-status: ";
// Includes the line end, so comparing against it also shows that nothing follows on the same line.
constexpr char kConnected[] = "trackbeacon-status: Discord: connected; its activity follows what plays.\n";
// The presence looks for Discord again within its back-off's first steps.
constexpr DWORD kReturnPatienceMs = discord_frames::kPatienceMs;

const Values kPlaying{1, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
// Differs from kPlaying in the first value alone, so a clear can come from nothing but the stop.
const Values kStopped{0, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};

// Arguments for a valid run, with `more` put after them. An option repeated in `more` is therefore
// given twice, which one of the usage cases needs.
std::vector<std::wstring> Discord(std::vector<std::wstring> more = {})
{
    std::vector<std::wstring> arguments{L"--discord", L"--discord-app", kApplicationId};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The standard error once it holds `part`.
std::string WaitForError(tool::Running& running, const std::string& part,
                         std::source_location where = std::source_location::current())
{
    // The lambda gives an empty optional until the part is there, which keeps the poll going, and
    // then the text that was searched, not a later reading.
    const auto error = process::PollWithin(
        kReturnPatienceMs,
        [&]() -> std::optional<std::string> {
            std::string text = running.Error();
            return text.find(part) != std::string::npos ? std::optional(text) : std::nullopt;
        },
        "the tool did not say \"" + part + "\"", where);
    // If the wait ran out, the caller gets whatever was said so far, so its own checks can show
    // the actual text.
    return error.value_or(running.Error());
}

// TrackBeacon runs (the status counts only then) and the key says kPlaying.
class Beside {
public:
    // The program is started in the initializer, before the body runs. The key is then deleted and
    // written anew, so values left by an earlier run or by the start itself are gone.
    Beside() : program_(process::StartProgram())
    {
        status_key::Delete();
        status_values::Write(kPlaying);
    }
    bool started() const { return program_.receiver != nullptr; }

private:
    process::StartedProgram program_;
};

TEST(StatusDiscord, FollowsTheStatusAndClearsOnAStopAndOnCtrlC)
{
    Beside program;
    ASSERT_TRUE(program.started());
    StartedStandIn discord;
    tool::Running running(tool::kStatusFileName, Discord({L"--discord-shows", L"title"}));
    // The presence lives in the tool's process here and not in the test's, so the tool's id is
    // handed to the waits below.
    const DWORD tool = running.guard().id();
    EXPECT_EQ(HandshakeId(discord.standIn), kApplicationIdText);
    // The whole object is compared, so timestamps would fail it: the status in the key carries no
    // timeline. The 2 at the end comes from "--discord-shows title".
    EXPECT_EQ(WaitForActivity(discord.standIn, 1, tool),
              (Json{{"type", 2}, {"details", "Harbour Lights"}, {"state", "The Lamplighters"}, {"status_display_type", 2}}));

    // Only the key changes; the running tool has to notice it by itself.
    status_values::Write(kStopped);
    EXPECT_TRUE(WaitForActivity(discord.standIn, 2, tool).is_null()) << "a stop clears";
    status_values::Write(kPlaying);
    EXPECT_EQ(WaitForActivity(discord.standIn, 3, tool).value("details", ""), "Harbour Lights") << "a resume sets";

    Sleep(kBeyondSpacingMs);  // so that the rate lets the clear go
    ASSERT_TRUE(running.Interrupt());
    // Ctrl+C is the normal way to end this mode, so it has to count as success.
    EXPECT_EQ(tool::WaitForEnd(running), exit_code::kOk);
    EXPECT_TRUE(WaitForActivity(discord.standIn, 4, tool).is_null()) << "Ctrl+C clears";
    running.Stop();
    EXPECT_EQ(running.Out(), "");
    // An exact match: a stop, a resume and the end by Ctrl+C add no lines of their own.
    EXPECT_EQ(running.Error(), kConnected);
}

TEST(StatusDiscord, SaysOnStderrWhenDiscordIsNotRunningAndWhenItIsBack)
{
    Beside program;
    ASSERT_TRUE(program.started());
    tool::Running running(tool::kStatusFileName, Discord());
    WaitForError(running, "Discord is not running");
    StartedStandIn discord;
    EXPECT_EQ(WaitForActivity(discord.standIn, 1, running.guard().id()).value("state", ""), "The Lamplighters");
    const std::string error = WaitForError(running, kConnected);
    // The complete text is compared, so the tries that failed between the two messages must have
    // stayed silent.
    EXPECT_EQ(error,
              std::string(kPrefix) +
                  "Discord is not running (no discord-ipc pipe is open); trying again in 1 s, then up to every 15 s.\n" +
                  kConnected);
    ASSERT_TRUE(running.Interrupt());
    EXPECT_EQ(tool::WaitForEnd(running), exit_code::kOk);
}

TEST(StatusDiscord, SaysARefusedIdOnceWithWhatToCheck)
{
    Beside program;
    ASSERT_TRUE(program.started());
    StartedStandIn discord;
    // Enough refusals for the tool's later tries, so that it does not connect while the test still
    // looks for the single message.
    discord.standIn.FaultNext(Fault::RefuseId, 3);
    tool::Running running(tool::kStatusFileName, Discord());
    const std::string error = WaitForError(running, "refused the application id");
    EXPECT_NE(error.find(kApplicationIdText), std::string::npos) << error;
    EXPECT_NE(error.find("https://discord.com/developers/applications"), std::string::npos) << error;
    EXPECT_EQ(tool::LineCount(error), 1u) << error;
    ASSERT_TRUE(running.Interrupt());
    EXPECT_EQ(tool::WaitForEnd(running), exit_code::kOk);
    running.Stop();
    // Counted again after the end, since a repeated refusal or the shutdown could have added a
    // line since the first count.
    EXPECT_EQ(tool::LineCount(running.Error()), 1u) << running.Error();
    EXPECT_EQ(discord_frames::ActivityCount(discord.standIn.Frames()), 0u);
}

TEST(StatusDiscord, UsageErrorsAndAMissingIdSayWhatIsWrong)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        const char* said;
    };
    // Not const, because the rows for a missing id are added below only where they apply. Two rows
    // need care: "--discord-app" as the last argument has no value to read, and the second id is
    // well-formed, so the repetition itself is the error.
    std::vector<Case> cases = {
        {"an id of letters", {L"--discord", L"--discord-app", L"12ab"}, "--discord-app needs an ID"},
        {"no id after the option", {L"--discord", L"--discord-app"}, "--discord-app needs an ID"},
        {"two ids", Discord({L"--discord-app", L"2"}), "--discord-app given twice"},
        {"an unknown display", Discord({L"--discord-shows", L"album"}), "--discord-shows needs artist|title|app"},
        {"an id without --discord", {L"--discord-app", kApplicationId}, "go with --discord"},
        {"with --watch", Discord({L"--watch"}), "--discord takes only --discord-app and --discord-shows"},
        {"with --json", Discord({L"--json"}), "--discord takes only"},
    };
    // With an id built in, "--discord" alone is a valid command and no usage error, so these rows
    // would not hold.
    if (DefaultApplicationId().empty()) {
        cases.push_back({"no id given, none built in", {L"--discord"},
                         "--discord needs the id of a Discord application, and this build has none. Register an "
                         "application at https://discord.com/developers/applications"});
        // Checks the second half of the same message, and does so with a display option given,
        // which must not hide that the id is missing.
        cases.push_back({"no id given, none built in (the rest)", {L"--discord", L"--discord-shows", L"app"},
                         "copy its Application ID from its General Information page, and give it with "
                         "--discord-app ID."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tool::Result result = tool::Status(c.arguments);
        EXPECT_EQ(result.exitCode, exit_code::kUsage);
        EXPECT_EQ(result.out, "");
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the prefix.
        EXPECT_EQ(result.error.rfind(std::string(kPrefix), 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.said), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("usage: trackbeacon-status"), std::string::npos) << result.error;
    }
}

}  // namespace
