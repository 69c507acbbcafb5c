// What the media session adds to a track, as MediaSessionSource reports it
// from the fake session manager: the timeline and its rate, carried forward
// so that a player that keeps reporting its place causes no report; the
// cover of the thumbnail, read off the source's thread, never with another
// track's text, and no cover (told once) for a thumbnail that is none; and
// the sessions of skipped apps, never followed.
#include "bridge.h"
#include "bridge/media_source_fixture.h"
#include "cover_file.h"
#include "media_timeline.h"
#include "session_choice.h"
#include "support/image_files.h"
#include "support/thumbnail_pixels.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using fake_media::kStop;
using fake_media::kNever;
using fake_media::Picture;
using fake_media::Player;
using image_files::Format;
using namespace media_source_fixture;
using thumbnail::Thumbnail;

// 2026-01-01T00:00:00Z as a DateTime, and a second in 100 ns units.
constexpr long long kSecond = 10'000'000;
constexpr std::uint64_t kNewYearUnixMs = 1'767'225'600'000;
constexpr long long kNewYear = kUnixEpochTicks + static_cast<long long>(kNewYearUnixMs) * 10'000;

// A track of 4:01 that starts 5 s into the player's timeline; its seek
// bounds differ from its ends, so that a getter in another's slot shows.
FakeTimeline TimelineAt(long long positionTicks, long long lastUpdated)
{
    return FakeTimeline{5 * kSecond, 246 * kSecond, 6 * kSecond, 240 * kSecond, positionTicks, lastUpdated};
}

constexpr std::uint64_t kDurationMs = 241'000;

ExtrasTimeline Expected(std::uint64_t positionMs, std::uint64_t atUnixMs, std::uint32_t ratePercent = 100)
{
    return ExtrasTimeline{kDurationMs, positionMs, atUnixMs, ratePercent};
}

TrackExtras WithTimeline(std::optional<ExtrasTimeline> timeline) { return TrackExtras{timeline, std::nullopt}; }

// The cover the bridge makes of the bytes: what a report of it must carry.
CoverPicture CoverOf(const std::vector<std::uint8_t>& thumbnail)
{
    const auto cover = MakeCover(thumbnail);
    EXPECT_TRUE(cover.has_value()) << "the test's thumbnail makes no cover";
    return cover ? MakeCoverPicture(cover->png) : CoverPicture{};
}

// The first report that satisfies the condition, once it has come.
template <typename Condition>
std::optional<BridgeTrack> WaitForReport(TrackRecorder& reports, Condition condition)
{
    std::optional<BridgeTrack> found;
    PollUntil([&] {
        for (const BridgeTrack& track : reports.All()) {
            if (condition(track)) {
                found = track;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool HasCover(const BridgeTrack& track) { return track.extras && track.extras->cover; }

using MediaExtrasTest = MediaSessionSourceTest;

TEST_F(MediaExtrasTest, TimelinesAreReportedAtTheirRateOrAsUnknown)
{
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    std::vector<BridgeTrack> expected{player.Playing()};
    reports_.Expect(expected);
    const struct {
        const char* name;
        FakeTimeline timeline;
        std::optional<double> rate;
        std::optional<ExtrasTimeline> reported;
    } steps[] = {
        {"65 s in, at normal speed", TimelineAt(65 * kSecond, kNewYear), std::nullopt,
         Expected(60'000, kNewYearUnixMs)},
        {"no last-updated time", TimelineAt(70 * kSecond, 0), std::nullopt, std::nullopt},
        {"80 s in", TimelineAt(80 * kSecond, kNewYear + 80 * kSecond), std::nullopt,
         Expected(75'000, kNewYearUnixMs + 80'000)},
        {"an end not after the start", {9 * kSecond, 9 * kSecond, 0, 0, 9 * kSecond, kNewYear}, std::nullopt,
         std::nullopt},
        {"twice as fast", TimelineAt(100 * kSecond, kNewYear + 120 * kSecond), 2.0,
         Expected(95'000, kNewYearUnixMs + 120'000, 200)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.rate) {
            player.SetRate(*step.rate);
        }
        player.SetTimeline(step.timeline);
        expected.push_back(player.Playing(WithTimeline(step.reported)));
        reports_.Expect(expected);
    }
}

// Players report where they are now and then, some every second: a
// snapshot on the course of the last one reported is no report, a seek is.
TEST_F(MediaExtrasTest, APositionThatKeepsPaceIsNoChange)
{
    const struct {
        const char* name;
        double rate;
        std::uint32_t ratePercent;
    } rates[] = {{"normal speed", 1.0, 100}, {"twice as fast", 2.0, 200}};
    for (const auto& row : rates) {
        SCOPED_TRACE(row.name);
        FakeMediaSession_Reset();
        TrackRecorder reports;
        Player player(L"Spotify.exe");
        player.SetRate(row.rate);
        player.SetTimeline(TimelineAt(65 * kSecond, kNewYear));
        Plays(player, kHarbourLights, Session::Current);
        MediaSessionSource source;
        ASSERT_TRUE(source.Start({}, reports.Report()));
        const BridgeTrack first = player.Playing(WithTimeline(Expected(60'000, kNewYearUnixMs, row.ratePercent)));
        reports.Expect({first});
        const auto rateTicks = static_cast<long long>(row.rate * kSecond);
        for (long long second = 1; second <= 5; ++second) {
            const long taken = FakeMediaSession_TimelinesTaken();
            player.SetTimeline(TimelineAt(65 * kSecond + second * rateTicks, kNewYear + second * kSecond));
            WaitForTimelinesTaken(taken);
        }
        reports.ExpectQuietFor(kQuiet);
        player.SetTimeline(TimelineAt(30 * kSecond, kNewYear + 6 * kSecond));
        const ExtrasTimeline seeked = Expected(25'000, kNewYearUnixMs + 6'000, row.ratePercent);
        reports.Expect({first, player.Playing(WithTimeline(seeked))});
        source.Stop();
    }
}

// The player's new rate holds from the moment it changes: the position it
// came to at the old one is where it goes on from.
TEST_F(MediaExtrasTest, ARateThatChangesCarriesThePositionOn)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto nowTicks = static_cast<long long>(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
    Player player(L"Spotify.exe");
    player.SetTimeline(TimelineAt(65 * kSecond, nowTicks - 10 * kSecond));
    Plays(player, kHarbourLights, Session::Current);
    Start();
    reports_.WaitFor(1);
    player.SetRate(2.0);
    const std::vector<BridgeTrack> came = reports_.WaitFor(2);
    ASSERT_EQ(came.size(), 2u);
    ASSERT_TRUE(came[1].extras && came[1].extras->timeline);
    const ExtrasTimeline& timeline = *came[1].extras->timeline;
    EXPECT_EQ(timeline.ratePercent, 200u);
    // 60 s into the track 10 s before the change, at normal speed until then.
    const std::uint64_t movedMs = timeline.positionMs - 60'000;
    const std::uint64_t sinceMs = timeline.positionAtUnixMs - UnixMsOfFileTime(nowTicks - 10 * kSecond);
    EXPECT_LE(movedMs > sinceMs ? movedMs - sinceMs : sinceMs - movedMs, 1'000u)
        << "moved " << movedMs << " ms in " << sinceMs << " ms";
}

struct CoverCase {
    const char* name;
    Thumbnail picture;
    Format format;
    PixelRect shown;  // the part of the picture the cover holds
    int tolerance;
    std::uint32_t edgePixels;
};

TEST_F(MediaExtrasTest, TheThumbnailIsTheCoverWithTheBandCutWhereItIs)
{
    const image_files::Com com;
    const PixelRect bandedArt{kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels};
    const std::vector<CoverCase> cases = {
        {"a PNG", thumbnail::Art(64, 64), Format::Png, {0, 0, 64, 64}, 0, 0},
        {"a JPEG", thumbnail::Art(200, 200), Format::Jpeg, {0, 0, 200, 200}, thumbnail::kJpegTolerance, 0},
        {"Spotify's band", thumbnail::Banded(), Format::Png, bandedArt, 0, 0},
        {"plain art of the band's size", thumbnail::Art(kBandedSidePixels, kBandedSidePixels), Format::Png,
         {0, 0, kBandedSidePixels, kBandedSidePixels}, 0, 0},
    };
    Player player(L"Spotify.exe");
    player.Play();
    player.MakeCurrent();
    Start();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CoverCase& row = cases[i];
        SCOPED_TRACE(row.name);
        const std::wstring title = L"Track " + std::to_wstring(i);
        player.Show(title, L"The Lamplighters", L"Signals at Night",
                    Picture{image_files::Encoded(row.picture, row.format)});
        const auto shown = WaitForReport(reports_, [&](const BridgeTrack& track) {
            return track.title == title && HasCover(track);
        });
        ASSERT_TRUE(shown.has_value()) << "no cover came for the track";
        const std::optional<Thumbnail> cover = image_files::Decoded(*shown->extras->cover->png);
        ASSERT_TRUE(cover.has_value()) << "the cover is no PNG";
        ASSERT_EQ(cover->widthPixels(), row.shown.widthPixels);
        ASSERT_EQ(cover->heightPixels(), row.shown.heightPixels);
        const auto differs = thumbnail::Difference(*cover, row.picture, row.shown, row.tolerance, row.edgePixels);
        EXPECT_FALSE(differs.has_value()) << "the cover differs from the picture " << differs.value_or("");
    }
}

// Players set the thumbnail a moment after the title: it is that track's.
TEST_F(MediaExtrasTest, ALateThumbnailIsItsTracksCover)
{
    const image_files::Com com;
    const Picture picture{image_files::Encoded(thumbnail::Art(64, 64), Format::Png)};
    Player player = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Current);
    Start();
    reports_.Expect({player.Playing()});
    player.ShowThumbnail(picture);
    reports_.Expect({player.Playing(), player.Playing({std::nullopt, CoverOf(picture.bytes)})});
}

// The covers the reports of a track came with (empty for none).
std::vector<std::wstring> CoversShownWith(const TrackRecorder& reports, const std::wstring& title)
{
    std::vector<std::wstring> hashes;
    for (const BridgeTrack& track : reports.All()) {
        if (track.title == title) {
            hashes.push_back(HasCover(track) ? track.extras->cover->hash : std::wstring());
        }
    }
    return hashes;
}

// Every report with a cover carries its own track's: a new track starts
// with none until its own thumbnail is read, and a read still on its way
// when its track has gone is dropped.
TEST_F(MediaExtrasTest, ACoverNeverGoesWithAnotherTrack)
{
    const image_files::Com com;
    constexpr int kSlowMs = 300;
    const std::vector<std::uint8_t> first = image_files::Encoded(thumbnail::Art(64, 64), Format::Png);
    const std::vector<std::uint8_t> second = image_files::Encoded(thumbnail::Art(80, 48), Format::Png);
    const std::wstring firstHash = CoverOf(first).hash;
    const std::wstring secondHash = CoverOf(second).hash;
    Player player(L"Spotify.exe");
    player.Show(L"First Song", L"First Artist", L"First Album", Picture{first});
    player.Play();
    player.MakeCurrent();
    Start();
    ASSERT_TRUE(WaitForReport(reports_, [&](const BridgeTrack& track) { return HasCover(track); }));

    player.Show(L"Second Song", L"Second Artist", L"Second Album", Picture{second, kSlowMs});
    ASSERT_TRUE(WaitForReport(reports_, [&](const BridgeTrack& track) {
        return track.title == L"Second Song" && HasCover(track);
    }));
    for (const std::wstring& shown : CoversShownWith(reports_, L"Second Song")) {
        EXPECT_TRUE(shown.empty() || shown == secondHash) << "the second track came with the first's cover";
    }

    const long served = FakeMediaSession_ThumbnailBytesServed();
    player.Show(L"Third Song", L"Third Artist", L"Third Album", Picture{first, kSlowMs});
    ASSERT_TRUE(WaitForReport(reports_, [](const BridgeTrack& track) { return track.title == L"Third Song"; }));
    player.Show(L"Fourth Song", L"Fourth Artist", L"Fourth Album", std::nullopt);
    ASSERT_TRUE(WaitForReport(reports_, [](const BridgeTrack& track) { return track.title == L"Fourth Song"; }));
    ASSERT_TRUE(PollUntil([&] {
        return FakeMediaSession_ThumbnailBytesServed() >= served + static_cast<long>(first.size());
    })) << "the third track's thumbnail was never read";
    reports_.ExpectQuietFor(kQuiet + std::chrono::milliseconds(kSlowMs));
    EXPECT_EQ(CoversShownWith(reports_, L"Fourth Song"), std::vector<std::wstring>{std::wstring()})
        << "the third track's late cover went with the fourth";
    EXPECT_EQ(CoversShownWith(reports_, L"First Song").back(), firstHash);
}

TEST_F(MediaExtrasTest, AThumbnailThatIsNoCoverIsToldOnceAndStopsNothing)
{
    const image_files::Com com;
    std::vector<std::uint8_t> nineMegabytes = image_files::Encoded(thumbnail::Art(64, 64), Format::Png);
    nineMegabytes.resize(9 * 1024 * 1024, 0);
    const std::string words = "<html>no picture here</html>";
    const struct {
        const char* name;
        Picture thumbnail;
        CoverProblem problem;
    } cases[] = {
        {"9 MB, its size told", {nineMegabytes}, CoverProblem::TooLarge},
        {"9 MB, its size untold", {nineMegabytes, 0, false}, CoverProblem::TooLarge},
        {"no image", {{words.begin(), words.end()}}, CoverProblem::NotAnImage},
    };
    Player player(L"Spotify.exe");
    player.Play();
    player.MakeCurrent();
    Start();
    std::vector<std::pair<std::wstring, CoverProblem>> told;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& row = cases[i];
        SCOPED_TRACE(row.name);
        const std::wstring title = L"Track " + std::to_wstring(i);
        const long served = FakeMediaSession_ThumbnailBytesServed();
        player.Show(title, L"The Lamplighters", L"Signals at Night", row.thumbnail);
        told.emplace_back(title, row.problem);
        ASSERT_TRUE(WaitForReport(reports_, [&](const BridgeTrack& track) { return track.title == title; }));
        ASSERT_TRUE(PollUntil([&] { return coverProblems_.All().size() == told.size(); })) << "nothing was told";
        EXPECT_EQ(coverProblems_.All(), told);
        EXPECT_LE(FakeMediaSession_ThumbnailBytesServed() - served, static_cast<long>(kMaxThumbnailByteCount) + 1)
            << "more of the thumbnail was read than its bound";
        // The same picture again for the same track: told already.
        const long taken = FakeMediaSession_PropertiesTaken();
        player.ShowThumbnail(row.thumbnail);
        WaitForPropertiesTaken(taken);
        reports_.ExpectQuietFor(kQuiet);
        EXPECT_EQ(coverProblems_.All(), told);
    }
    for (const BridgeTrack& track : reports_.All()) {
        EXPECT_FALSE(HasCover(track)) << Describe(track);
    }
    player.Show(L"Good Song", L"The Lamplighters", L"Signals at Night",
                Picture{image_files::Encoded(thumbnail::Art(64, 64), Format::Png)});
    EXPECT_TRUE(WaitForReport(reports_, [](const BridgeTrack& track) { return HasCover(track); }).has_value())
        << "after thumbnails that were no cover, a good one is none either";
}

// A stream that never answers holds up no title, nor the next track's
// cover; left alone, it is given up in time and told.
TEST_F(MediaExtrasTest, AThumbnailThatNeverComesDelaysNothing)
{
    const image_files::Com com;
    const std::vector<std::uint8_t> png = image_files::Encoded(thumbnail::Art(64, 64), Format::Png);
    Player player(L"Spotify.exe");
    player.Show(kHarbourLights.title, kHarbourLights.artist, kHarbourLights.album, Picture{png, kNever});
    player.Play();
    player.MakeCurrent();
    Start();
    reports_.Expect({player.Playing()});

    const auto asked = std::chrono::steady_clock::now();
    player.Show(L"Next Song", L"Next Artist", L"Next Album", Picture{png});
    ASSERT_TRUE(WaitForReport(reports_, [](const BridgeTrack& track) { return HasCover(track); }));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kThumbnailPatience)
        << "the next cover waited for the stream that never answers";
    EXPECT_TRUE(coverProblems_.All().empty()) << "a read given up for a newer one was told";

    player.Show(L"Stuck Song", L"Stuck Artist", L"Stuck Album", Picture{png, kNever});
    ASSERT_TRUE(PollUntil([&] { return !coverProblems_.All().empty(); })) << "the stuck thumbnail was never given up";
    const std::vector<std::pair<std::wstring, CoverProblem>> expected{{L"Stuck Song", CoverProblem::Unreadable}};
    EXPECT_EQ(coverProblems_.All(), expected);
}

// A skipped app's session is never followed, not even while Windows calls
// it current; the others then are, as with an app filter.
TEST_F(MediaExtrasTest, SkippedAppsAreNeverFollowed)
{
    Player browser = PlayingPlayer(L"Chrome", {L"A Video", L"A Channel", L""}, Session::Current);
    Player spotify = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Other);
    Start({{}, {L"CHROME"}});
    reports_.Expect({spotify.Playing()});
    browser.Show(L"Another Video", L"Another Channel", L"");
    reports_.ExpectQuietFor(kQuiet);
    spotify.MakeCurrent();
    browser.MakeCurrent();
    reports_.ExpectQuietFor(kQuiet);
    spotify.Pause();
    reports_.Expect({spotify.Playing(), kStop});
    spotify.GoAway();
    reports_.ExpectQuietFor(kQuiet);
}

// The browsers' list skips each browser by the app ids its sessions have,
// and no player's.
TEST(BrowserAppIds, SkipEveryBrowserAndNoPlayer)
{
    const std::vector<std::wstring> browsers(kBrowserAppIds.begin(), kBrowserAppIds.end());
    const struct {
        const wchar_t* appId;
        bool skipped;
    } cases[] = {
        {L"Chrome", true},
        {L"chrome.exe", true},
        {L"MSEdge", true},
        {L"msedge.exe", true},
        {L"308046B0AF4A39CB", true},
        {L"firefox.exe", true},
        {L"opera.exe", true},
        {L"Brave", true},
        {L"brave.exe", true},
        {L"Spotify.exe", false},
        {L"SpotifyAB.SpotifyMusic_zpdnekdrzrea0!Spotify", false},
        {L"Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic", false},
        {L"foobar2000.exe", false},
        {L"vlc.exe", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(::IsSkipped(row.appId, browsers), row.skipped) << text::Narrow(row.appId);
    }
}

TEST_F(MediaExtrasTest, ASkippedAppIsSkippedUnderAnAppFilterToo)
{
    Player beta = PlayingPlayer(L"SpotifyBeta.exe", {L"Beta Song", L"Beta Artist", L"Beta Album"}, Session::Current);
    Start({L"spotify", {L"beta"}});
    reports_.Expect({kStop});
    Player spotify = PlayingPlayer(L"Spotify.exe", kHarbourLights, Session::Other);
    reports_.Expect({kStop, spotify.Playing()});
}

}  // namespace
