// PlayersSource against the players' stand-ins, each a copy of
// fake_player.exe under the player's own file name: each driven through a
// play, a change, a pause, a resume, a stop and its end, then through what a
// player can do wrong. Every report is checked in order, with the player's
// file name in it.
#include "owned.h"
#include "players_source.h"
#include "support/fake_players/fake_player_driver.h"
#include "support/track_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <source_location>
#include <string>
#include <vector>

namespace {

using namespace fake_players;
using namespace std::chrono_literals;

// For what must change nothing: many times what a report takes here.
constexpr auto kQuiet = 1500ms;

BridgeTrack Play(const std::wstring& title, const std::wstring& artist, const std::wstring& album,
                 const std::wstring& app)
{
    return BridgeTrack{true, title, artist, album, app};
}

BridgeTrack Stop(const std::wstring& app)
{
    // Only the app is filled in, so an expected stop says whose player stopped and carries no
    // title, artist or album.
    BridgeTrack stop;
    stop.app = app;
    return stop;
}

// Every report of the source, and which players they came from.
class PlayerRecorder {
public:
    // The callback holds this, so the recorder has to outlive the source's use of it.
    // PlayersSourceTest declares recorder_ ahead of source_, so it is destroyed after it.
    PlayerReport Report()
    {
        return [this](std::uint64_t player, const BridgeTrack& track) {
            {
                // The inner block frees the lock before the track is handed on: mutex_ guards
                // players_ alone and is not held while report_ runs.
                const std::lock_guard lock(mutex_);
                players_.insert(player);
            }
            report_(track);
        };
    }
    // Has to stay above report_: members are initialised in the order of their declaration, and
    // report_ is made by calling tracks.Report().
    TrackRecorder tracks;
    std::set<std::uint64_t> Players() const
    {
        const std::lock_guard lock(mutex_);
        return players_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::uint64_t> players_;
    TrackReport report_ = tracks.Report();
};

class PlayersSourceTest : public testing::Test {
protected:
    void StartSource(PlayersSettings settings = {}) { source_.Start(settings, recorder_.Report()); }
    void TearDown() override { source_.Stop(); }

    // The reports come to be every one so far, then these.
    void Then(const std::vector<BridgeTrack>& tracks, std::source_location where = std::source_location::current())
    {
        // The list is not cleared, even when a test stops the source and starts it again. After
        // Then({stop}) and Then({first}) it holds stop, first, so a surplus report between two
        // steps fails the later check.
        expected_.insert(expected_.end(), tracks.begin(), tracks.end());
        recorder_.tracks.Expect(expected_, where);
    }

    // The default for where is the line of the call, and it is passed on to both checks. For the
    // steps in ThroughItsStates that is a line in there, not one in the test.
    void Step(StandIn& player, Command command, const std::vector<std::wstring>& fields, const BridgeTrack& then,
              std::source_location where = std::source_location::current())
    {
        player.Do(command, fields, where);
        Then({then}, where);
    }

    // A player that says its state (Winamp, AIMP, Kodi), through a play, a
    // change, a pause, a resume, a stop and a play again.
    void ThroughItsStates(StandIn& player, const std::vector<std::wstring>& firstFields, const BridgeTrack& first,
                          const std::vector<std::wstring>& secondFields, const BridgeTrack& second)
    {
        // A pause and a stop are both expected as this same track, so the six steps give first,
        // second, stop, second, stop, first. The player is left playing, which lets the caller
        // expect one more stop when it closes.
        const BridgeTrack stop = Stop(first.app);
        Step(player, kPlay, firstFields, first);
        Step(player, kPlay, secondFields, second);
        Step(player, kPause, {}, stop);
        // The command carries no fields, yet the whole second track has to be reported again, not
        // just that something plays.
        Step(player, kResume, {}, second);
        Step(player, kStop, {}, stop);
        Step(player, kPlay, firstFields, first);
    }

    PlayerRecorder recorder_;
    PlayersSource source_;
    std::vector<BridgeTrack> expected_;
};

constexpr wchar_t kWinampImage[] = L"winamp.exe";
constexpr wchar_t kAimpImage[] = L"AIMP.exe";
constexpr wchar_t kKodiImage[] = L"kodi.exe";

// ---- VLC and Audacious ----

struct TitlePlayerCase {
    const char* name;
    const wchar_t* image;
    // The window title while nothing plays. It has to come out as a stop, not as a track of that
    // name.
    const wchar_t* idle;
    // Titles are given as the window shows them, with the player's name at the end; first and
    // second are what must be read out of them.
    const wchar_t* firstTitle;
    BridgeTrack first;
    const wchar_t* secondTitle;
    BridgeTrack second;
};

// After the player's name is taken off, VLC's title is "artist - title", or a title alone, as
// "Tidewater" with an empty artist. Audacious may put the album in the middle: three parts are
// artist, album and title, two are artist and title.
const TitlePlayerCase kTitlePlayers[] = {
    {"VLC", L"vlc.exe", L"VLC media player", L"The Lamplighters - Harbour Lights - VLC media player",
     Play(L"Harbour Lights", L"The Lamplighters", L"", L"vlc.exe"), L"Tidewater - VLC media player",
     Play(L"Tidewater", L"", L"", L"vlc.exe")},
    {"Audacious", L"audacious.exe", L"Audacious", L"The Lamplighters - Signals at Night - Harbour Lights - Audacious",
     Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", L"audacious.exe"),
     L"Marram - Slow Tide - Audacious", Play(L"Slow Tide", L"Marram", L"", L"audacious.exe")},
};

TEST_F(PlayersSourceTest, TitlePlayersThroughTheirTitles)
{
    StartSource();
    for (const TitlePlayerCase& player : kTitlePlayers) {
        SCOPED_TRACE(player.name);
        const BridgeTrack stop = Stop(player.image);
        {
            StandIn standIn(player.image, StandIn::TitleArguments(player.idle), kTitlePlayerClass);
            Then({stop});  // idle when it appears
            standIn.SetTitle(player.firstTitle);
            Then({player.first});
            // A pause shows in no title: the same title again changes nothing.
            standIn.SetTitle(player.firstTitle);
            recorder_.tracks.ExpectQuietFor(kQuiet);
            standIn.SetTitle(player.secondTitle);
            Then({player.second});
            standIn.SetTitle(player.idle);
            Then({stop});
            standIn.SetTitle(player.firstTitle);
            Then({player.first});
            standIn.Close();
            Then({stop});
        }
        {
            SCOPED_TRACE("ended outright while it plays");
            // Already playing when it appears: the track is the first report, with no stop ahead
            // of it.
            StandIn standIn(player.image, StandIn::TitleArguments(player.firstTitle), kTitlePlayerClass);
            Then({player.first});
            standIn.Kill();
            Then({stop});
        }
    }
}

TEST_F(PlayersSourceTest, ATitleOfAnotherProgramIsNotRead)
{
    StartSource();
    StandIn other(L"player.exe", StandIn::TitleArguments(kTitlePlayers[0].firstTitle), kTitlePlayerClass);
    other.SetTitle(L"Marram - Slow Tide - VLC media player");
    recorder_.tracks.ExpectQuietFor(kQuiet);
}

TEST_F(PlayersSourceTest, AHugeTitleIsCutAtItsBound)
{
    StartSource();
    StandIn vlc(L"vlc.exe", StandIn::TitleArguments(L"VLC media player"), kTitlePlayerClass);
    Then({Stop(L"vlc.exe")});
    // Its end, with the player's name, lies past the bound: no longer a
    // title of VLC's main window.
    vlc.SetTitle(std::wstring(kHugeUnitCount, L'x') + L" - VLC media player");
    recorder_.tracks.ExpectQuietFor(kQuiet);
    // An ordinary title must still be read afterwards. Nothing was added to expected_ for the huge
    // one, so a late report of it would fail here.
    vlc.SetTitle(kTitlePlayers[0].firstTitle);
    Then({kTitlePlayers[0].first});
}

// ---- Winamp ----

const BridgeTrack kWinampFirst = Play(L"Harbour Lights", L"The Lamplighters", L"", kWinampImage);
const BridgeTrack kWinampSecond = Play(L"Slow Tide", L"Marram", L"", kWinampImage);

TEST_F(PlayersSourceTest, WinampThroughItsWindowAndMemory)
{
    // Running before the source: found at its start.
    StandIn winamp(kWinampImage, kWinampArgument, players_table::winamp::kClassName);
    StartSource();
    Then({Stop(kWinampImage)});
    ThroughItsStates(winamp, {L"The Lamplighters - Harbour Lights"}, kWinampFirst, {L"Marram - Slow Tide"},
                     kWinampSecond);
    winamp.Close();
    Then({Stop(kWinampImage)});
}

TEST_F(PlayersSourceTest, WinampsBadAnswers)
{
    StartSource();
    StandIn winamp(kWinampImage, kWinampArgument, players_table::winamp::kClassName);
    Then({Stop(kWinampImage)});
    {
        SCOPED_TRACE("a title of a hundred thousand characters");
        const std::wstring artist = L"Marram - ";
        winamp.Do(kPlay, {artist + std::wstring(kHugeUnitCount, L'x')});
        // The bound counts the whole text, artist included: "Marram - " takes 9 units, so
        // kMaxTitleUnits - 9 of the x's are left for the title.
        Then({Play(std::wstring(kMaxTitleUnits - artist.size(), L'x'), L"Marram", L"", kWinampImage)});
    }
    {
        SCOPED_TRACE("a hang: the source goes on and reads it again once it answers");
        StandIn vlc(L"vlc.exe", StandIn::TitleArguments(L"VLC media player"), kTitlePlayerClass);
        Then({Stop(L"vlc.exe")});
        const UniqueHandle asked(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.WinampAsked"));
        const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.WinampRelease"));
        winamp.Do(kHang, {L"TrackBeacon.Test.WinampAsked", L"TrackBeacon.Test.WinampRelease"});
        winamp.Do(kPlay, {L"The Lamplighters - Harbour Lights"});
        // Waits until the source has really asked Winamp. Changing VLC's title before that could
        // pass without any hang, and prove nothing about one stuck player holding up another.
        ASSERT_EQ(WaitForSingleObject(asked.get(), process::kPatienceMs), WAIT_OBJECT_0) << "Winamp was not asked";
        vlc.SetTitle(kTitlePlayers[0].firstTitle);
        Then({kTitlePlayers[0].first});
        SetEvent(release.get());
        // The expected list goes from VLC's track straight to this one: Winamp's Harbour Lights,
        // played during the hang, is not to be reported.
        Step(winamp, kPlay, {L"Marram - Slow Tide"}, kWinampSecond);
        vlc.Kill();
        Then({Stop(L"vlc.exe")});
    }
    {
        SCOPED_TRACE("a pointer that cannot be read");
        winamp.Do(kBadPointer);
        // The play is noticed but its title cannot be had, so a stop is expected in place of the
        // track last reported.
        Step(winamp, kPlay, {L"The Lamplighters - Harbour Lights"}, Stop(kWinampImage));
    }
}

// ---- AIMP ----

TEST_F(PlayersSourceTest, AimpThroughItsMappingAndNotices)
{
    StartSource();
    const BridgeTrack first = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", kAimpImage);
    const BridgeTrack second = Play(L"Slow Tide", L"Marram", L"Coast", kAimpImage);
    StandIn aimp(kAimpImage, kAimpArgument, players_table::aimp::kClassName);
    Then({Stop(kAimpImage)});
    EXPECT_EQ(aimp.Ask(kAskRegistered), 1) << "the source did not ask for AIMP's notices";
    // The fields for AIMP go album, artist, title, while those for Kodi further down go title,
    // artist, album.
    const std::vector<std::wstring> firstFields{L"Signals at Night", L"The Lamplighters", L"Harbour Lights"};
    const std::vector<std::wstring> secondFields{L"Coast", L"Marram", L"Slow Tide"};
    ThroughItsStates(aimp, firstFields, first, secondFields, second);
    // Garbage in the mapping says nothing of what plays; AIMP's next track
    // is read again.
    Step(aimp, kGarbage, {}, Stop(kAimpImage));
    Step(aimp, kPlay, secondFields, second);

    source_.Stop();
    EXPECT_EQ(aimp.Ask(kAskRegistered), 0) << "the source's notice window is still registered with AIMP";
    // AIMP has gone on playing meanwhile, so the first report after the restart is its track, with
    // no stop ahead of it.
    StartSource();
    Then({second});  // found again at the start
    aimp.Close();
    Then({Stop(kAimpImage)});
}

// ---- Kodi ----

PlayersSettings KodiAt(StandIn& kodi)
{
    PlayersSettings settings;
    settings.kodiPort = static_cast<std::uint16_t>(kodi.Ask(kAskPort));
    return settings;
}

const BridgeTrack kKodiFirst = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", kKodiImage);
const BridgeTrack kKodiSecond = Play(L"Slow Tide", L"Marram", L"Coast", kKodiImage);
const std::vector<std::wstring> kKodiFirstFields{L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
const std::vector<std::wstring> kKodiSecondFields{L"Slow Tide", L"Marram", L"Coast"};

TEST_F(PlayersSourceTest, KodiThroughItsJsonRpc)
{
    StandIn kodi(kKodiImage, kKodiArgument, kKodiClass);
    StartSource(KodiAt(kodi));
    Then({Stop(kKodiImage)});
    ThroughItsStates(kodi, kKodiFirstFields, kKodiFirst, kKodiSecondFields, kKodiSecond);
    kodi.Close();
    Then({Stop(kKodiImage)});
    // Stops included, the reports have to come under one player number.
    EXPECT_EQ(recorder_.Players(), std::set<std::uint64_t>{kKodiPlayer});
}

TEST_F(PlayersSourceTest, KodisBadAnswers)
{
    StandIn kodi(kKodiImage, kKodiArgument, kKodiClass);
    StartSource(KodiAt(kodi));
    Then({Stop(kKodiImage)});
    Step(kodi, kPlay, kKodiFirstFields, kKodiFirst);
    {
        SCOPED_TRACE("garbage: passed over on the same connection");
        kodi.Do(kGarbage);
        recorder_.tracks.ExpectQuietFor(kQuiet);
        Step(kodi, kPlay, kKodiSecondFields, kKodiSecond);
        // Still the first connection: had the garbage led to a reconnect, the count would be 2.
        EXPECT_EQ(kodi.Ask(kAskConnections), 1);
    }
    {
        SCOPED_TRACE("an object of a mebibyte: the connection is cut, and made again");
        kodi.Do(kHuge);
        // No command plays anything here. Losing the connection gives the stop, and reading Kodi's
        // state over the new one gives the second track again.
        Then({Stop(kKodiImage), kKodiSecond});
        EXPECT_EQ(kodi.Ask(kAskConnections), 2);
    }
    {
        SCOPED_TRACE("silence: nothing is told, and nothing waits on it");
        kodi.Do(kSilent);
        // The track changes while Kodi is silent, so there is something to report that the source
        // cannot learn.
        kodi.Do(kPlay, kKodiFirstFields);
        recorder_.tracks.ExpectQuietFor(kQuiet);
        const auto before = std::chrono::steady_clock::now();
        source_.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "stopping waited on a silent Kodi";
    }
}

TEST_F(PlayersSourceTest, KodiIsAskedOnlyWhileAKodiRuns)
{
    {
        SCOPED_TRACE("a server on the port, in a program that is not Kodi");
        StandIn other(L"notkodi.exe", kKodiArgument, kKodiClass);
        StartSource(KodiAt(other));
        recorder_.tracks.ExpectQuietFor(kQuiet);
        EXPECT_EQ(other.Ask(kAskConnections), 0) << "a program other than kodi.exe was connected to";
        source_.Stop();
    }
    {
        SCOPED_TRACE("a Kodi that serves some time after its window shows: tried again");
        StandIn kodi(kKodiImage, std::wstring(kKodiArgument) + L" " + kListenLaterArgument, kKodiClass);
        StartSource(KodiAt(kodi));
        // While nothing listens on the port, not even a stop is reported, though Kodi's window is
        // there.
        recorder_.tracks.ExpectQuietFor(kQuiet);
        kodi.Do(kListen);
        Then({Stop(kKodiImage)});
        EXPECT_EQ(kodi.Ask(kAskConnections), 1);
    }
}

}  // namespace
