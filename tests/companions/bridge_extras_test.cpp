// The bridge's extras end to end: a player of the media session's stand-in
// reaches the real TrackBeacon.exe, and the extras key names the very texts
// TrackBeacon stored, with the player's app, timeline and cover (cover.png,
// decoded and compared with the picture sent); a seek changes the timeline,
// a position on course changes nothing, and a messenger player's track, a
// stop and the bridge's end leave no extras and a transparent cover.
#include "bridge.h"
#include "cover_file.h"
#include "extras_reader.h"
#include "media_session_source.h"
#include "media_timeline.h"
#include "support/code_page.h"
#include "support/copy_data.h"
#include "support/fake_media_session/fake_player.h"
#include "support/files.h"
#include "support/image_files.h"
#include "support/messenger_senders.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/status_wait.h"
#include "support/thumbnail_pixels.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using status_key::Playing;
using status_key::WaitForStatus;

constexpr long long kSecond = 10'000'000;
constexpr std::uint64_t kNewYearUnixMs = 1'767'225'600'000;
constexpr long long kNewYear = kUnixEpochTicks + static_cast<long long>(kNewYearUnixMs) * 10'000;
// How long the bridge is given to write what must not come: several settle
// windows of its media source.
constexpr DWORD kQuietMs = 4 * static_cast<DWORD>(kMediaSettleWindow.count());

FakeTimeline TimelineAt(long long positionTicks, long long lastUpdated)
{
    return FakeTimeline{5 * kSecond, 246 * kSecond, 6 * kSecond, 240 * kSecond, positionTicks, lastUpdated};
}

ExtrasRead WaitForExtras(const std::function<bool(const ExtrasRead&)>& wanted, const std::string& what,
                         std::source_location where = std::source_location::current())
{
    return process::PollFor(
               [&]() -> std::optional<ExtrasRead> {
                   std::optional<ExtrasRead> read = ReadExtras();
                   return read && wanted(*read) ? read : std::nullopt;
               },
               what, where)
        .value_or(ExtrasRead{});
}

// The cover file as a picture.
std::optional<thumbnail::Thumbnail> CoverFilePicture()
{
    const std::optional<std::string> bytes = files::ReadWholeFile(CoverFilePath());
    if (!bytes) {
        return std::nullopt;
    }
    return image_files::Decoded(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

void ExpectNoCoverShown(std::source_location where = std::source_location::current())
{
    SCOPED_TRACE(testing::Message() << "from line " << where.line());
    const std::optional<thumbnail::Thumbnail> shown = CoverFilePicture();
    ASSERT_TRUE(shown.has_value()) << "cover.png is no picture";
    EXPECT_EQ(shown->widthPixels(), 1u);
    EXPECT_EQ(shown->heightPixels(), 1u);
    EXPECT_EQ(shown->pixels()[thumbnail::kBytesPerPixel - 1], 0) << "the picture of no cover is not transparent";
}

// A player that announces to a messenger-class window, under an empty tag.
bool MessengerPlayerSends(const std::u16string& title)
{
    return messenger::SendToFirst(payload::Utf16(u"|Music|1|{0} - {1}|" + title + u"|Messenger Artist|Album|"));
}

TEST(BridgeExtras, FollowTheTrackThatTrackBeaconStores)
{
    ASSERT_EQ(code_page::PinProblem(), "");
    const image_files::Com com;
    const fake_media::Registration registration;
    FakeMediaSession_Reset();
    status_key::Delete();
    RegDeleteTreeW(HKEY_CURRENT_USER, kExtrasKeyPath);
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);

    const thumbnail::Thumbnail banded = thumbnail::Banded();
    fake_media::Player player(L"Spotify.exe");
    player.SetTimeline(TimelineAt(65 * kSecond, kNewYear));
    // What TrackBeacon cannot hold whole arrives as the low bytes of UTF-16
    // ("Кино" is 1A 38 3D 3E): the extras name it so too.
    player.Show(L"Harbour Lights", L"\u041a\u0438\u043d\u043e", L"Caf\u00e9",
                fake_media::Picture{image_files::Encoded(banded, image_files::Format::Png)});
    player.MakeCurrent();
    player.Play();
    {
        Bridge bridge;
        std::vector<std::pair<std::wstring, CoverProblem>> coverProblems;
        ASSERT_TRUE(bridge.Start(
            BridgeOptions{}, {}, {},
            [&](const BridgeTrack& track, CoverProblem problem) { coverProblems.emplace_back(track.title, problem); }));
        WaitForStatus(Playing(L"Harbour Lights", L"\x1a" L"8=>", L"Caf\u00e9"));
        const ExtrasRead shown = WaitForExtras([](const ExtrasRead& read) { return read.track && read.cover; },
                                               "the track's extras and cover were not published");
        EXPECT_EQ(shown.track, (ExtrasTrack{L"Harbour Lights", L"\x1a" L"8=>", L"Caf\u00e9"}));
        EXPECT_EQ(shown.app, L"Spotify.exe");
        EXPECT_EQ(shown.timeline, (ExtrasTimeline{241'000, 60'000, kNewYearUnixMs, 100}));
        ASSERT_TRUE(shown.cover.has_value());
        const std::optional<std::string> file = files::ReadWholeFile(CoverFilePath());
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(shown.cover->hash, CoverHashOf(std::vector<std::uint8_t>(file->begin(), file->end())));
        const std::optional<thumbnail::Thumbnail> cover = CoverFilePicture();
        ASSERT_TRUE(cover.has_value()) << "cover.png is no picture";
        const PixelRect art{kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels};
        ASSERT_EQ(cover->widthPixels(), art.widthPixels) << "Spotify's band was not cut";
        ASSERT_EQ(cover->heightPixels(), art.heightPixels);
        EXPECT_FALSE(thumbnail::Difference(*cover, banded, art, 0, 0).has_value());

        // A position on course writes nothing; a seek writes the new one.
        const RegistryKey key = OpenExtrasKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        const UniqueHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(key && changed && ArmExtrasKey(key.get(), changed.get()));
        const long taken = FakeMediaSession_TimelinesTaken();
        // Three seconds on, three seconds further: more than the tolerance
        // away from a position that stood still.
        player.SetTimeline(TimelineAt(68 * kSecond, kNewYear + 3 * kSecond));
        process::PollFor([taken] { return FakeMediaSession_TimelinesTaken() > taken; },
                         "the bridge did not read the timeline");
        EXPECT_EQ(WaitForSingleObject(changed.get(), kQuietMs), static_cast<DWORD>(WAIT_TIMEOUT))
            << "a position on course was written";
        player.SetTimeline(TimelineAt(200 * kSecond, kNewYear + 4 * kSecond));
        const ExtrasRead seeked = WaitForExtras(
            [](const ExtrasRead& read) { return read.timeline && read.timeline->positionMs == 195'000; },
            "the seek was not written");
        EXPECT_EQ(seeked.track, shown.track);
        EXPECT_EQ(seeked.cover, shown.cover);

        // A messenger player's track has no extras.
        ASSERT_TRUE(process::PollFor(
            [] {
                DWORD owner = 0;
                GetWindowThreadProcessId(FindWindowW(kReceiverClassName, nullptr), &owner);
                return owner == GetCurrentProcessId();
            },
            "the bridge's window is not the first of its class"));
        ASSERT_TRUE(MessengerPlayerSends(u"Messenger Song"));
        WaitForStatus(Playing(L"Messenger Song", L"Messenger Artist", L"Album"));
        WaitForExtras([](const ExtrasRead& read) { return !read.track && !read.cover && read.app.empty(); },
                      "the extras stayed while a messenger player's track played");
        ExpectNoCoverShown();
        // It stops, so that the media player's stop below is the bridge's.
        ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"|Music|0|")));

        // The media player's next track has them again; its stop has none.
        player.Show(L"Morning Tide", L"The Early Risers", L"Low Water", std::nullopt);
        WaitForStatus(Playing(L"Morning Tide", L"The Early Risers", L"Low Water"));
        const ExtrasRead next = WaitForExtras([](const ExtrasRead& read) { return read.track.has_value(); },
                                              "the next track's extras were not published");
        EXPECT_EQ(next.track, (ExtrasTrack{L"Morning Tide", L"The Early Risers", L"Low Water"}));
        EXPECT_FALSE(next.cover.has_value()) << "the next track came with the last one's cover";
        ExpectNoCoverShown();
        player.Pause();
        WaitForStatus(status_key::kStopped);
        WaitForExtras([](const ExtrasRead& read) { return !read.track && !read.timeline; },
                      "the extras stayed after a stop");

        player.Play();
        WaitForExtras([](const ExtrasRead& read) { return read.track.has_value(); },
                      "the extras did not come back with the play");
        bridge.Stop();
        EXPECT_EQ(ReadExtras(), std::optional(ExtrasRead{})) << "the extras outlived the bridge";
        ExpectNoCoverShown();
        EXPECT_TRUE(coverProblems.empty());
    }
    EXPECT_TRUE(fake_media::Problems().empty()) << text::Narrow(fake_media::Problems());
    FakeMediaSession_Reset();
    EXPECT_TRUE(process::PollFor([] { return FakeMediaSession_LiveObjects() == 0; },
                                 "the stand-in's objects were not all released"));
    RegDeleteTreeW(HKEY_CURRENT_USER, kExtrasKeyPath);
    DeleteFileW(CoverFilePath().c_str());
}

}  // namespace
