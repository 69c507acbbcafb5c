// trackbeacon-send --follow --from with the real TrackBeacon.exe: each source
// alone follows what it names and nothing else. --from players reads the
// players that reach neither route (VLC's stand-in here) and makes no window
// of the messenger class; --from media and --from messenger leave those
// players alone; a list goes on without a media session that is missing.
#include "companions/tool_run.h"
#include "program_contract.h"
#include "support/code_page.h"
#include "support/fake_media_session/fake_player.h"
#include "support/fake_players/fake_player_driver.h"
#include "support/messenger_senders.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/status_wait.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using status_key::kStopped;
using status_key::Playing;
using status_key::ReadStatus;
using status_key::WaitForStatus;

constexpr wchar_t kVlcImage[] = L"vlc.exe";
constexpr wchar_t kVlcIdle[] = L"VLC media player";
constexpr wchar_t kVlcPlaying[] = L"The Lamplighters - Harbour Lights - VLC media player";
constexpr wchar_t kVlcNext[] = L"Marram - Slow Tide - VLC media player";
constexpr char kVlcLine[] = "play: The Lamplighters - Harbour Lights from vlc.exe\n";
// Ample for a title's change to reach the key: the players source takes it
// from a WinEvent hook, with no timer between.
constexpr DWORD kQuietMs = 1500;

// VLC, its first track playing before any bridge starts: a bridge that reads
// the players reads it at once.
fake_players::StandIn StartVlc()
{
    return fake_players::StandIn(kVlcImage, fake_players::StandIn::TitleArguments(kVlcPlaying),
                                 fake_players::kTitlePlayerClass);
}

// The bridge's window of the receiver class, once it is the first.
bool BridgeWindowFirst(tool::Running& bridge)
{
    const auto windows = process::ReceiverWindowsOf(bridge.guard().id());
    return !windows.empty() && FindWindowW(kReceiverClassName, nullptr) == windows.front();
}

class BridgeSources : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(code_page::PinProblem(), "");
        status_key::Delete();
        program_ = process::StartProgram();
        ASSERT_NE(program_.receiver, nullptr);
    }

    process::StartedProgram program_;
};

TEST_F(BridgeSources, FromPlayersReadsThePlayersAndNothingElse)
{
    fake_players::StandIn vlc = StartVlc();
    tool::Running bridge(tool::kSendFileName, {L"--follow", L"--from", L"players"});
    WaitForStatus(Playing(L"Harbour Lights", L"The Lamplighters", L""));
    EXPECT_EQ(tool::WaitForLines(bridge, 1), kVlcLine);
    EXPECT_TRUE(process::ReceiverWindowsOf(bridge.guard().id()).empty())
        << "--from players made a window of the messenger class";

    // A messenger player's announcement reaches TrackBeacon alone, which
    // leaves it to the bridge that is not listening.
    ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"Winamp|Music|1|{0} - {1}|Wtitle|Wartist|Walbum|")));
    process::NeverWithin(
        kQuietMs, [&] { return bridge.Out() != kVlcLine; },
        "--from players passed a messenger announcement on");

    vlc.SetTitle(kVlcIdle);
    WaitForStatus(kStopped);
    EXPECT_EQ(tool::WaitForLines(bridge, 2), std::string(kVlcLine) + "stop\n");
    EXPECT_TRUE(bridge.guard().Running()) << "the bridge ended; stderr: " << bridge.Error();
}

TEST_F(BridgeSources, FromMediaOrMessengerLeavesThePlayersAlone)
{
    // The media session's stand-in, so that --from media runs here; in the
    // bridge's process it has no session, and says a stop at once.
    const fake_media::Registration registration;
    FakeMediaSession_Reset();
    fake_players::StandIn vlc = StartVlc();
    const struct {
        const wchar_t* source;
        bool window;  // the messenger source's: a track is sent to it first
    } cases[] = {
        {L"messenger", true},
        {L"media", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(text::Narrow(row.source));
        vlc.SetTitle(kVlcPlaying);
        tool::Running bridge(tool::kSendFileName, {L"--follow", L"--from", row.source});
        if (row.window) {
            ASSERT_TRUE(process::PollFor([&] { return BridgeWindowFirst(bridge); }, "no bridge window came first"));
            ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"|Music|1|{0}|Sentinel|A|B|")));
            WaitForStatus(Playing(L"Sentinel", L"A", L"B"));
        }
        // The first line: the messenger's track, or the media session's stop.
        const std::string settled = tool::WaitForLines(bridge, 1);
        vlc.SetTitle(kVlcNext);
        process::NeverWithin(
            kQuietMs,
            [&] {
                const auto status = ReadStatus();
                return bridge.Out().find("vlc.exe") != std::string::npos ||
                       (status && (status->title == L"Harbour Lights" || status->title == L"Slow Tide"));
            },
            "VLC's track was followed");
        EXPECT_EQ(bridge.Out(), settled);
        EXPECT_TRUE(bridge.guard().Running()) << "the bridge ended; stderr: " << bridge.Error();
    }
}

TEST_F(BridgeSources, AListGoesOnWithoutAMissingMediaSession)
{
    fake_media::Registration::Remove();
    fake_players::StandIn vlc = StartVlc();
    tool::Running bridge(tool::kSendFileName, {L"--follow", L"--from", L"media,players"});
    WaitForStatus(Playing(L"Harbour Lights", L"The Lamplighters", L""));
    EXPECT_EQ(tool::WaitForLines(bridge, 1), kVlcLine);
    EXPECT_TRUE(process::PollFor(
        [&] {
            return bridge.Error().find("Windows 10 version 1809 or later); following VLC, Winamp, AIMP, Kodi and "
                                       "Audacious only") != std::string::npos;
        },
        "the bridge did not say what it follows without the media session; stderr: " + bridge.Error()));
    EXPECT_TRUE(bridge.guard().Running()) << "the bridge ended; stderr: " << bridge.Error();
}

}  // namespace
