// MediaSessionSource against the fake session manager, registered in the
// test run's Wine prefix the way the platform's own class is found, and
// driven as players and Windows would drive the real one. After every case
// the source must have removed each handler it registered and released every
// object of the fake, and the fake must have seen no misuse.
#include "bridge/media_source_fixture.h"
#include "support/thread_join.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using fake_media::kStop;
using fake_media::Player;
using namespace std::chrono_literals;
using namespace media_source_fixture;
namespace playback = media_table::playback_info;

TEST_F(MediaSessionSourceTest, ReportsWhatTheCurrentSessionPlays)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    // Title, Artist and AlbumTitle, not Subtitle or AlbumArtist.
    reports_.Expect({player.Playing()});
}

TEST_F(MediaSessionSourceTest, NoSessionAtTheStartIsAStop)
{
    Start();
    reports_.Expect({kStop});
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Other);
    reports_.ExpectQuietFor(kQuiet);  // a session that is not current is not followed
    player.MakeCurrent();
    reports_.Expect({kStop, player.Playing()});
}

// Players set the title and then the artist, each with an event of its own:
// one report of the final pair, once the properties have settled.
TEST_F(MediaSessionSourceTest, TrackSetInStepsIsReportedOnceSettled)
{
    // Long enough that a slow machine's stall between the steps stays inside.
    constexpr std::chrono::milliseconds kWideWindow{600};
    Player player = PlayingPlayer(L"Spotify.exe", {L"First Song", L"First Artist", L"First Album"}, Session::Current);
    Start({}, kWideWindow);
    reports_.Expect({player.Playing()});

    const BridgeTrack first = player.Playing();
    const long taken = FakeMediaSession_PropertiesTaken();
    player.Show(L"Second Song", L"First Artist", L"First Album");
    WaitForPropertiesTaken(taken);  // the source has the half-set track in hand
    player.Show(L"Second Song", L"Second Artist", L"Second Album");
    reports_.Expect({first, player.Playing()});
    player.Pause();
    reports_.Expect({first, player.Playing(), kStop});
}

TEST_F(MediaSessionSourceTest, PauseStopsAndPlayingAgainPlays)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    const BridgeTrack first = player.Playing();
    std::vector<BridgeTrack> expected{first};
    reports_.Expect(expected);

    struct Step {
        const char* name;
        int status;
        bool plays;
    };
    const Step steps[] = {
        {"Paused", playback::kPaused, false},   {"Playing", playback::kPlaying, true},
        {"Stopped", playback::kStopped, false}, {"Playing", playback::kPlaying, true},
        {"Closed", playback::kClosed, false},   {"Playing", playback::kPlaying, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        player.Set(step.status);
        expected.push_back(step.plays ? first : kStop);
        reports_.Expect(expected);
    }

    // A track that changes while paused comes when it plays.
    player.Pause();
    expected.push_back(kStop);
    reports_.Expect(expected);
    player.Show(L"Next Song", L"Next Artist", L"Next Album");
    reports_.ExpectQuietFor(kQuiet);
    player.Play();
    expected.push_back(player.Playing());
    reports_.Expect(expected);
}

TEST_F(MediaSessionSourceTest, OpenedAndChangingChangeNothing)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    reports_.Expect({player.Playing()});
    for (const int status : {playback::kChanging, playback::kOpened}) {
        SCOPED_TRACE(status);
        player.Set(status);
        reports_.ExpectQuietFor(kQuiet);
    }
    player.Pause();
    reports_.Expect({player.Playing(), kStop});
}

TEST_F(MediaSessionSourceTest, SameTrackIsNotReportedTwice)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    reports_.Expect({player.Playing()});
    Plays(player, kHarbourLights, Session::Current);
    reports_.ExpectQuietFor(kQuiet);
    player.Pause();
    player.Set(playback::kStopped);
    reports_.Expect({player.Playing(), kStop});
}

TEST_F(MediaSessionSourceTest, FollowsTheCurrentSessionToAnotherApp)
{
    Player spotify = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Player browser = PlayingPlayer(L"Chrome", {L"A Video", L"A Channel", L""}, Session::Other);
    Start();
    const BridgeTrack first = spotify.Playing();
    reports_.Expect({first});

    browser.MakeCurrent();
    reports_.Expect({first, browser.Playing()});
    // The one left behind is no longer followed.
    spotify.Show(L"Other Song", L"Other Artist", L"Other Album");
    reports_.ExpectQuietFor(kQuiet);
    browser.Pause();
    reports_.Expect({first, browser.Playing(), kStop});
}

TEST_F(MediaSessionSourceTest, SessionGoingAwayStops)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    reports_.Expect({player.Playing()});
    player.GoAway();
    reports_.Expect({player.Playing(), kStop});

    Player next = PlayingPlayer(L"Music.UI.exe", {L"Next Song", L"Next Artist", L"Next Album"}, Session::Current);
    reports_.Expect({player.Playing(), kStop, next.Playing()});
}

// --app follows the sessions whose app id contains the text, letter case
// ignored, whichever Windows calls current; of those, the one that played last.
TEST_F(MediaSessionSourceTest, AppFilterChoosesAmongSessions)
{
    Player browser = PlayingPlayer(L"Chrome", {L"A Video", L"A Channel", L""}, Session::Current);
    Player spotify = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Other);
    Start({L"SPOTIFY"});
    reports_.Expect({spotify.Playing()});

    browser.Show(L"Another Video", L"Another Channel", L"");
    reports_.ExpectQuietFor(kQuiet);

    // A second matching player that begins playing later is the one followed;
    // while it pauses, the first, still playing, is.
    Player spotifyBeta =
        PlayingPlayer(L"SpotifyBeta.exe", {L"Beta Song", L"Beta Artist", L"Beta Album"}, Session::Other);
    reports_.Expect({spotify.Playing(), spotifyBeta.Playing()});
    spotifyBeta.Pause();
    reports_.Expect({spotify.Playing(), spotifyBeta.Playing(), spotify.Playing()});
    spotify.Pause();
    reports_.Expect({spotify.Playing(), spotifyBeta.Playing(), spotify.Playing(), kStop});
    spotify.GoAway();
    spotifyBeta.Play();
    reports_.Expect({spotify.Playing(), spotifyBeta.Playing(), spotify.Playing(), kStop, spotifyBeta.Playing()});
}

// Stop while a player keeps changing on another thread: no report after
// Stop returns, nothing left registered or referenced (checked after each
// case), and a new Start follows again.
TEST_F(MediaSessionSourceTest, StopsCleanlyWhileEventsArrive)
{
    constexpr int kRounds = 5;
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    std::atomic<bool> busy{true};
    std::thread changes([&] {
        for (int i = 0; busy; ++i) {
            player.Show(L"Song " + std::to_wstring(i % 3), L"The Lamplighters", L"Signals at Night");
            player.Set(i % 2 == 0 ? playback::kPlaying : playback::kPaused);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TrackRecorder round_reports;
        MediaSessionSource source;
        ASSERT_TRUE(source.Start({}, round_reports.Report()));
        round_reports.WaitFor(1);
        source.Stop();
        const std::size_t count = round_reports.All().size();
        EXPECT_EQ(FakeMediaSession_RegisteredHandlers(), 0);
        round_reports.ExpectQuietFor(2 * kMediaSettleWindow);
        EXPECT_EQ(round_reports.All().size(), count);
    }
    busy = false;
    process::JoinWithin(changes, "the player's changes did not stop");
}

TEST(MediaSessionMissing, StartIsFalseWithoutTheClass)
{
    FakeMediaSession_Reset();
    fake_media::Registration::Remove();
    TrackRecorder reports;
    MediaSessionSource source;
    EXPECT_FALSE(source.Start({}, reports.Report()));
    source.Stop();
    EXPECT_TRUE(reports.All().empty());
    EXPECT_EQ(FakeMediaSession_Activations(), 0);
    EXPECT_EQ(FakeMediaSession_LiveObjects(), 0);
}

}  // namespace
