// The bridge with all three sources at once, end to end to the real
// TrackBeacon.exe: the media session's stand-in and the players' stand-ins
// side by side. A player heard by two routes is announced once; of two that
// play, the one that changed last; and a player that hangs holds up no other
// source.
#include "bridge.h"
#include "owned.h"
#include "support/code_page.h"
#include "support/fake_media_session/fake_player.h"
#include "support/fake_players/fake_player_driver.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/status_wait.h"
#include "support/track_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using status_key::kStopped;
using status_key::Playing;
using status_key::WaitForStatus;

constexpr auto kQuiet = 1500ms;

class BridgeWithPlayers : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(code_page::PinProblem(), "");
        FakeMediaSession_Reset();
        status_key::Delete();
        program_ = process::StartProgram();
        ASSERT_NE(program_.receiver, nullptr);
    }

    void StartBridge(BridgeOptions options = {})
    {
        options.messenger = false;
        std::vector<Bridge::Problem> problems;
        ASSERT_TRUE(bridge_.Start(options, announced_.Report(), [&](Bridge::Problem problem) {
            problems.push_back(problem);
        }));
        EXPECT_TRUE(problems.empty()) << "the media session's stand-in was not found";
    }

    void TearDown() override
    {
        bridge_.Stop();
        FakeMediaSession_Reset();
    }

    const fake_media::Registration registration_;
    process::StartedProgram program_;
    TrackRecorder announced_;
    Bridge bridge_;
};

BridgeTrack Play(const wchar_t* title, const wchar_t* artist, const wchar_t* album, const wchar_t* app)
{
    return BridgeTrack{true, title, artist, album, app};
}

TEST_F(BridgeWithPlayers, VlcWithItsMediaSessionPluginIsAnnouncedOnce)
{
    StartBridge();
    fake_players::StandIn vlc(L"vlc.exe", fake_players::StandIn::TitleArguments(L"VLC media player"),
                              fake_players::kTitlePlayerClass);
    // The plugin shows VLC in the media session under its file name.
    fake_media::Player session(L"vlc.exe");
    session.MakeCurrent();
    announced_.Expect({fake_media::kStop});

    // Both routes say it, the title first, as it is the quicker one.
    vlc.SetTitle(L"The Lamplighters - Harbour Lights - VLC media player");
    session.Show(L"Harbour Lights", L"The Lamplighters", L"Signals at Night");
    session.Play();
    WaitForStatus(Playing(L"Harbour Lights", L"The Lamplighters", L""));
    announced_.ExpectQuietFor(kQuiet);

    // The pause that the title cannot show, the media session does.
    session.Pause();
    WaitForStatus(kStopped);
    session.Play();
    WaitForStatus(Playing(L"Harbour Lights", L"The Lamplighters", L"Signals at Night"));
    announced_.Expect({fake_media::kStop, Play(L"Harbour Lights", L"The Lamplighters", L"", L"vlc.exe"),
                       fake_media::kStop, session.Playing()});
}

TEST_F(BridgeWithPlayers, TheOneThatChangedLastWins)
{
    StartBridge();
    fake_players::StandIn winamp(L"winamp.exe", fake_players::kWinampArgument,
                                 players_table::winamp::kClassName);
    fake_media::Player spotify(L"Spotify.exe");
    spotify.Show(L"Northern Road", L"Aster Vale", L"Compass");
    spotify.MakeCurrent();

    winamp.Do(fake_players::kPlay, {L"Marram - Slow Tide"});
    WaitForStatus(Playing(L"Slow Tide", L"Marram", L""));
    spotify.Play();
    WaitForStatus(Playing(L"Northern Road", L"Aster Vale", L"Compass"));
    winamp.Do(fake_players::kPlay, {L"Marram - Coastline"});
    WaitForStatus(Playing(L"Coastline", L"Marram", L""));
    // Another that stops does not hide the one that still plays.
    spotify.Pause();
    announced_.ExpectQuietFor(kQuiet);
    winamp.Do(fake_players::kPause);
    WaitForStatus(kStopped);
}

TEST_F(BridgeWithPlayers, AHungPlayerHoldsUpNoOtherSource)
{
    // Long enough that a media-session track held up behind it could never
    // come within the report's patience.
    BridgeOptions options;
    options.playersSettings.answerBound = 60s;
    StartBridge(options);
    fake_players::StandIn winamp(L"winamp.exe", fake_players::kWinampArgument,
                                 players_table::winamp::kClassName);
    const UniqueHandle asked(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.BridgeWinampAsked"));
    const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.BridgeWinampRelease"));
    winamp.Do(fake_players::kHang, {L"TrackBeacon.Test.BridgeWinampAsked", L"TrackBeacon.Test.BridgeWinampRelease"});
    // The play's new title makes the bridge ask. A question the bridge asks
    // sooner (its first look at the window, late on a busy machine) hangs
    // the stand-in before it takes the play: it hangs either way, so the
    // play's own answer is not waited for.
    fake_players::SendCommand(winamp.window(), fake_players::kPlay, {L"Marram - Slow Tide"},
                              fake_players::kAnswerTimeoutMs);
    ASSERT_EQ(WaitForSingleObject(asked.get(), process::kPatienceMs), WAIT_OBJECT_0) << "Winamp was not asked";

    fake_media::Player spotify(L"Spotify.exe");
    spotify.Show(L"Northern Road", L"Aster Vale", L"Compass");
    spotify.MakeCurrent();
    spotify.Play();
    WaitForStatus(Playing(L"Northern Road", L"Aster Vale", L"Compass"));
    EXPECT_EQ(WaitForSingleObject(asked.get(), 0), WAIT_OBJECT_0);
    SetEvent(release.get());
    // Once it answers it is read again, and is the one that changed last.
    winamp.Do(fake_players::kPlay, {L"Marram - Coastline"});
    WaitForStatus(Playing(L"Coastline", L"Marram", L""));
}

}  // namespace
