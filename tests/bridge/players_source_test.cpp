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
    BridgeTrack stop;
    stop.app = app;
    return stop;
}

// Every report of the source, and which players they came from.
class PlayerRecorder {
public:
    PlayerReport Report()
    {
        return [this](std::uint64_t player, const BridgeTrack& track) {
            {
                const std::lock_guard lock(mutex_);
                players_.insert(player);
            }
            report_(track);
        };
    }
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

    PlayerRecorder recorder_;
    PlayersSource source_;
};

// ---- VLC and Audacious ----

struct TitlePlayerCase {
    const char* name;
    const wchar_t* image;
    const wchar_t* idle;
    const wchar_t* firstTitle;
    BridgeTrack first;
    const wchar_t* secondTitle;
    BridgeTrack second;
};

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
        TrackRecorder& tracks = recorder_.tracks;
        std::vector<BridgeTrack> expected = tracks.All();
        const auto then = [&](const BridgeTrack& track) {
            expected.push_back(track);
            tracks.Expect(expected);
        };
        {
            StandIn standIn(player.image, StandIn::TitleArguments(player.idle), kTitlePlayerClass);
            then(Stop(player.image));  // idle when it appears
            standIn.SetTitle(player.firstTitle);
            then(player.first);
            // A pause shows in no title: the same title again changes nothing.
            standIn.SetTitle(player.firstTitle);
            tracks.ExpectQuietFor(kQuiet);
            standIn.SetTitle(player.secondTitle);
            then(player.second);
            standIn.SetTitle(player.idle);
            then(Stop(player.image));
            standIn.SetTitle(player.firstTitle);
            then(player.first);
            standIn.Close();
            then(Stop(player.image));
        }
        {
            SCOPED_TRACE("ended outright while it plays");
            StandIn standIn(player.image, StandIn::TitleArguments(player.firstTitle), kTitlePlayerClass);
            then(player.first);
            standIn.Kill();
            then(Stop(player.image));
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
    recorder_.tracks.Expect({Stop(L"vlc.exe")});
    // Its end, with the player's name, lies past the bound: no longer a
    // title of VLC's main window.
    vlc.SetTitle(std::wstring(kHugeUnitCount, L'x') + L" - VLC media player");
    recorder_.tracks.ExpectQuietFor(kQuiet);
    vlc.SetTitle(kTitlePlayers[0].firstTitle);
    recorder_.tracks.Expect({Stop(L"vlc.exe"), kTitlePlayers[0].first});
}

// ---- Winamp ----

constexpr wchar_t kWinampImage[] = L"winamp.exe";

TEST_F(PlayersSourceTest, WinampThroughItsWindowAndMemory)
{
    // Running before the source: found at its start.
    StandIn winamp(kWinampImage, kWinampArgument, players_table::winamp::kClassName);
    StartSource();
    TrackRecorder& tracks = recorder_.tracks;
    const BridgeTrack first = Play(L"Harbour Lights", L"The Lamplighters", L"", kWinampImage);
    const BridgeTrack second = Play(L"Slow Tide", L"Marram", L"", kWinampImage);
    const BridgeTrack stop = Stop(kWinampImage);
    std::vector<BridgeTrack> expected{stop};
    tracks.Expect(expected);
    const auto step = [&](Command command, std::vector<std::wstring> fields, const BridgeTrack& then) {
        winamp.Do(command, fields);
        expected.push_back(then);
        tracks.Expect(expected);
    };
    step(kPlay, {L"The Lamplighters - Harbour Lights"}, first);
    step(kPlay, {L"Marram - Slow Tide"}, second);
    step(kPause, {}, stop);
    step(kResume, {}, second);
    step(kStop, {}, stop);
    step(kPlay, {L"The Lamplighters - Harbour Lights"}, first);
    winamp.Close();
    expected.push_back(stop);
    tracks.Expect(expected);
}

TEST_F(PlayersSourceTest, WinampsBadAnswers)
{
    StartSource();
    StandIn winamp(kWinampImage, kWinampArgument, players_table::winamp::kClassName);
    TrackRecorder& tracks = recorder_.tracks;
    std::vector<BridgeTrack> expected{Stop(kWinampImage)};
    tracks.Expect(expected);

    {
        SCOPED_TRACE("a title of a hundred thousand characters");
        winamp.Do(kPlay, {L"Marram - " + std::wstring(kHugeUnitCount, L'x')});
        expected.push_back(Play(std::wstring(kMaxTitleUnits - std::wstring(L"Marram - ").size(), L'x'), L"Marram",
                                L"", kWinampImage));
        tracks.Expect(expected);
    }
    {
        SCOPED_TRACE("a hang: the source goes on and reads it again once it answers");
        StandIn vlc(L"vlc.exe", StandIn::TitleArguments(L"VLC media player"), kTitlePlayerClass);
        expected.push_back(Stop(L"vlc.exe"));
        tracks.Expect(expected);
        const UniqueHandle asked(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.WinampAsked"));
        const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, L"TrackBeacon.Test.WinampRelease"));
        winamp.Do(kHang, {L"TrackBeacon.Test.WinampAsked", L"TrackBeacon.Test.WinampRelease"});
        winamp.Do(kPlay, {L"The Lamplighters - Harbour Lights"});
        ASSERT_EQ(WaitForSingleObject(asked.get(), process::kPatienceMs), WAIT_OBJECT_0) << "Winamp was not asked";
        vlc.SetTitle(kTitlePlayers[0].firstTitle);
        expected.push_back(kTitlePlayers[0].first);
        tracks.Expect(expected);
        SetEvent(release.get());
        winamp.Do(kPlay, {L"Marram - Slow Tide"});
        expected.push_back(Play(L"Slow Tide", L"Marram", L"", kWinampImage));
        tracks.Expect(expected);
        vlc.Kill();
        expected.push_back(Stop(L"vlc.exe"));
        tracks.Expect(expected);
    }
    {
        SCOPED_TRACE("a pointer that cannot be read");
        winamp.Do(kBadPointer);
        winamp.Do(kPlay, {L"The Lamplighters - Harbour Lights"});
        expected.push_back(Stop(kWinampImage));
        tracks.Expect(expected);
    }
}

// ---- AIMP ----

constexpr wchar_t kAimpImage[] = L"AIMP.exe";

TEST_F(PlayersSourceTest, AimpThroughItsMappingAndNotices)
{
    StartSource();
    TrackRecorder& tracks = recorder_.tracks;
    const BridgeTrack first = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", kAimpImage);
    const BridgeTrack second = Play(L"Slow Tide", L"Marram", L"Coast", kAimpImage);
    const BridgeTrack stop = Stop(kAimpImage);
    std::vector<BridgeTrack> expected;
    std::optional<StandIn> aimp;
    aimp.emplace(kAimpImage, kAimpArgument, players_table::aimp::kClassName);
    expected.push_back(stop);
    tracks.Expect(expected);
    EXPECT_EQ(aimp->Ask(kAskRegistered), 1) << "the source did not ask for AIMP's notices";
    const auto step = [&](Command command, std::vector<std::wstring> fields, const BridgeTrack& then) {
        aimp->Do(command, fields);
        expected.push_back(then);
        tracks.Expect(expected);
    };
    step(kPlay, {L"Signals at Night", L"The Lamplighters", L"Harbour Lights"}, first);
    step(kPlay, {L"Coast", L"Marram", L"Slow Tide"}, second);
    step(kPause, {}, stop);
    step(kResume, {}, second);
    step(kStop, {}, stop);
    step(kPlay, {L"Signals at Night", L"The Lamplighters", L"Harbour Lights"}, first);
    // Garbage in the mapping says nothing of what plays; AIMP's next
    // track is read again.
    step(kGarbage, {}, stop);
    step(kPlay, {L"Coast", L"Marram", L"Slow Tide"}, second);

    source_.Stop();
    EXPECT_EQ(aimp->Ask(kAskRegistered), 0) << "the source's notice window is still registered with AIMP";
    StartSource();
    expected.push_back(second);  // found again at the start
    tracks.Expect(expected);
    aimp->Close();
    expected.push_back(stop);
    tracks.Expect(expected);
}

// ---- Kodi ----

constexpr wchar_t kKodiImage[] = L"kodi.exe";

PlayersSettings KodiAt(StandIn& kodi)
{
    PlayersSettings settings;
    settings.kodiPort = static_cast<std::uint16_t>(kodi.Ask(kAskPort));
    return settings;
}

TEST_F(PlayersSourceTest, KodiThroughItsJsonRpc)
{
    StandIn kodi(kKodiImage, kKodiArgument, kKodiClass);
    StartSource(KodiAt(kodi));
    TrackRecorder& tracks = recorder_.tracks;
    const BridgeTrack first = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", kKodiImage);
    const BridgeTrack second = Play(L"Slow Tide", L"Marram", L"Coast", kKodiImage);
    const BridgeTrack stop = Stop(kKodiImage);
    std::vector<BridgeTrack> expected{stop};
    tracks.Expect(expected);
    const auto step = [&](Command command, std::vector<std::wstring> fields, const BridgeTrack& then) {
        kodi.Do(command, fields);
        expected.push_back(then);
        tracks.Expect(expected);
    };
    step(kPlay, {L"Harbour Lights", L"The Lamplighters", L"Signals at Night"}, first);
    step(kPlay, {L"Slow Tide", L"Marram", L"Coast"}, second);
    step(kPause, {}, stop);
    step(kResume, {}, second);
    step(kStop, {}, stop);
    step(kPlay, {L"Harbour Lights", L"The Lamplighters", L"Signals at Night"}, first);
    kodi.Close();
    expected.push_back(stop);
    tracks.Expect(expected);
    EXPECT_EQ(recorder_.Players(), std::set<std::uint64_t>{kKodiPlayer});
}

TEST_F(PlayersSourceTest, KodisBadAnswers)
{
    StandIn kodi(kKodiImage, kKodiArgument, kKodiClass);
    StartSource(KodiAt(kodi));
    TrackRecorder& tracks = recorder_.tracks;
    const BridgeTrack first = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", kKodiImage);
    const BridgeTrack second = Play(L"Slow Tide", L"Marram", L"Coast", kKodiImage);
    std::vector<BridgeTrack> expected{Stop(kKodiImage)};
    tracks.Expect(expected);
    kodi.Do(kPlay, {L"Harbour Lights", L"The Lamplighters", L"Signals at Night"});
    expected.push_back(first);
    tracks.Expect(expected);
    {
        SCOPED_TRACE("garbage: passed over on the same connection");
        kodi.Do(kGarbage);
        tracks.ExpectQuietFor(kQuiet);
        kodi.Do(kPlay, {L"Slow Tide", L"Marram", L"Coast"});
        expected.push_back(second);
        tracks.Expect(expected);
        EXPECT_EQ(kodi.Ask(kAskConnections), 1);
    }
    {
        SCOPED_TRACE("an object of a mebibyte: the connection is cut, and made again");
        kodi.Do(kHuge);
        expected.push_back(Stop(kKodiImage));
        expected.push_back(second);
        tracks.Expect(expected);
        EXPECT_EQ(kodi.Ask(kAskConnections), 2);
    }
    {
        SCOPED_TRACE("silence: nothing is told, and nothing waits on it");
        kodi.Do(kSilent);
        kodi.Do(kPlay, {L"Harbour Lights", L"The Lamplighters", L"Signals at Night"});
        tracks.ExpectQuietFor(kQuiet);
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
        recorder_.tracks.ExpectQuietFor(kQuiet);
        kodi.Do(kListen);
        recorder_.tracks.Expect({Stop(kKodiImage)});
        EXPECT_EQ(kodi.Ask(kAskConnections), 1);
    }
}

}  // namespace
