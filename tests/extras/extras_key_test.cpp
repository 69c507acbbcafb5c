// The extras key and the cover file as the bridge's writer leaves them and
// the readers' reader reads them: what is written is read back, a cover is
// named only once the cover file holds it, what says nothing new writes
// nothing, and values no writer wrote are unknown.
#include "cover_file.h"
#include "extras_reader.h"
#include "extras_writer.h"
#include "settled_read.h"
#include "support/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

static_assert(kExtrasQuietMs == kQuietMs, "the extras settle as TrackBeacon's own key does");

// Stand-ins for PNG bytes: the writer never looks into them.
const std::vector<std::uint8_t> kNoCover{'n', 'o', 'n', 'e'};
const std::vector<std::uint8_t> kHarbourCover{'h', 'a', 'r', 'b', 'o', 'u', 'r'};
const std::vector<std::uint8_t> kMorningCover{'m', 'o', 'r', 'n', 'i', 'n', 'g', '!'};

const ExtrasTrack kHarbourLights{L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
const ExtrasTrack kMorningTide{L"Morning Tide", L"The Early Risers", L"Low Water"};

// In order: duration and position in milliseconds, the Unix time in milliseconds at which that
// position held, and the rate in percent. This one is 241 s long, 12.5 s in, at normal speed; the
// next plays at double speed.
constexpr ExtrasTimeline kHarbourTimeline{241'000, 12'500, 1'766'000'000'000, 100};
constexpr ExtrasTimeline kMorningTimeline{185'250, 3'000, 1'766'000'500'000, 200};

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A clean key and no cover file before and after each case.
class ExtrasKeyTest : public testing::Test {
protected:
    void SetUp() override { Remove(); }
    void TearDown() override { Remove(); }

    // The results are ignored on purpose: a key or file that is already gone is the state wanted
    // here.
    static void Remove()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kExtrasKeyPath);
        RegDeleteKeyW(HKEY_CURRENT_USER, kExtrasKeyPath);
        DeleteFileW(CoverFilePath().c_str());
    }

    // An unsettled read is recorded as a failure and then replaced by empty extras, so the
    // caller's own comparison still runs. Without that check, a test expecting empty extras would
    // pass on a read that never settled.
    static ExtrasRead Settled()
    {
        const std::optional<ExtrasRead> read = ReadExtras();
        EXPECT_TRUE(read.has_value()) << "the extras key did not settle";
        return read.value_or(ExtrasRead{});
    }

    static ExtrasRead Once()
    {
        const RegistryKey key = OpenExtrasKey(KEY_QUERY_VALUE);
        return key ? ReadExtrasValues(key.get()) : ExtrasRead{};
    }

    // The fallback text equals none of the cover contents, so a missing file fails a comparison
    // and shows plainly in its message.
    static std::string CoverFileText() { return files::ReadWholeFile(CoverFilePath()).value_or("(no file)"); }

    // gtest builds a new fixture for each test, so tests share no writer, while the steps within
    // one test do. It is constructed before SetUp runs.
    ExtrasWriter writer_{CoverFilePath(), kNoCover};
};

TEST_F(ExtrasKeyTest, WhatTheWriterWritesIsReadBack)
{
    ASSERT_FALSE(CoverFilePath().empty()) << "the test world has no LOCALAPPDATA";
    const CoverPicture harbour = MakeCoverPicture(kHarbourCover);
    // Asserted before the rows run, because two of them expect this very hash to come back from
    // the key.
    ASSERT_TRUE(IsCoverHash(harbour.hash)) << "no hash of the cover";
    const struct {
        const char* name;
        ExtrasTrack track;
        std::wstring app;
        TrackExtras extras;
        const std::vector<std::uint8_t>& file;
    } cases[] = {
        {"everything known", kHarbourLights, L"Spotify.exe", {kHarbourTimeline, harbour}, kHarbourCover},
        {"no timeline, no cover", kMorningTide, L"Music.UI.exe", {}, kNoCover},
        {"the same track without its app", kMorningTide, L"", {kMorningTimeline, std::nullopt}, kNoCover},
        {"a cover again", kHarbourLights, L"Spotify.exe", {std::nullopt, harbour}, kHarbourCover},
    };
    // The rows run in order on one writer with no cleaning between them, so each must also take
    // away what the row before left. The second must drop the first's timeline and cover, and the
    // fourth must drop the third's timeline while bringing the cover back.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        writer_.Publish(row.track, row.app, row.extras);
        ExtrasRead expected;
        expected.track = row.track;
        expected.app = row.app;
        expected.timeline = row.extras.timeline;
        // The writer is given a picture, but the reader returns the cover file's path and the
        // hash, so the expected value is built from those two.
        if (row.extras.cover) {
            expected.cover = ExtrasCover{CoverFilePath(), row.extras.cover->hash};
        }
        EXPECT_EQ(Settled(), expected);
        EXPECT_EQ(CoverFileText(), Text(row.file));
    }
    // The last row left a cover and its hash behind, so both checks have something to clear. The
    // file is expected to hold the no-cover picture afterwards, not to be deleted.
    writer_.Clear();
    EXPECT_EQ(Settled(), ExtrasRead{}) << "a stop leaves extras behind";
    EXPECT_EQ(CoverFileText(), Text(kNoCover)) << "a stop leaves the cover in the file";
}

// While the cover file cannot be replaced (a reader holds it open past the
// writer's retries), the new track is named with its other values but
// without a cover: the file still shows the old track's picture. The next
// write of the same track, once the file is free, names the cover.
TEST_F(ExtrasKeyTest, ACoverIsNamedOnlyOnceTheFileHoldsIt)
{
    // Puts a first picture in the file, so there is something to hold open and an old cover that
    // could be wrongly named for the next track.
    writer_.Publish(kHarbourLights, L"Spotify.exe", {kHarbourTimeline, MakeCoverPicture(kHarbourCover)});
    const CoverPicture morning = MakeCoverPicture(kMorningCover);
    const TrackExtras morningExtras{kMorningTimeline, morning};
    {
        // Sharing only reads, not writes or deletes, is what makes replacing the file fail while
        // this handle is open. The enclosing block closes it before the second attempt.
        const UniqueHandle held(CreateFileW(CoverFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held) << "the cover file is not there";
        writer_.Publish(kMorningTide, L"Music.UI.exe", morningExtras);
        const ExtrasRead whileHeld{kMorningTide, L"Music.UI.exe", kMorningTimeline, std::nullopt};
        EXPECT_EQ(Settled(), whileHeld) << "a cover is named while the file holds another";
    }
    EXPECT_EQ(CoverFileText(), Text(kHarbourCover)) << "the held file was replaced";
    // The arguments are the same as in the call made while the file was held. A writer that took
    // this for a repeat and skipped it would leave the track without its cover for good.
    writer_.Publish(kMorningTide, L"Music.UI.exe", morningExtras);
    const ExtrasRead expected{kMorningTide, L"Music.UI.exe", kMorningTimeline,
                              ExtrasCover{CoverFilePath(), morning.hash}};
    EXPECT_EQ(Settled(), expected);
    EXPECT_EQ(CoverFileText(), Text(kMorningCover));
}

// Each step, and whether the key may change for it.
TEST_F(ExtrasKeyTest, WhatSaysNothingNewWritesNothing)
{
    // SetUp removed the key, so it is created here: it must exist before the first step for a
    // change to be watched. KEY_NOTIFY is the right that change notifications require.
    const RegistryKey key = [] {
        RegistryKey made;
        RegCreateKeyExW(HKEY_CURRENT_USER, kExtrasKeyPath, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_NOTIFY, nullptr,
                        made.Receive(), nullptr);
        return made;
    }();
    // An auto-reset event that starts unsignalled: a wait that succeeds resets it, so the signal
    // of one step is not counted for the next.
    const UniqueHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_TRUE(key && changed);
    ExtrasTimeline seeked = kHarbourTimeline;
    // Moves the position from 12'500 to 72'500 ms, still inside the track, while the clock time
    // stays the same. Playing on cannot explain that, so it has to be written.
    seeked.positionMs += 60'000;
    const TrackExtras extras{kHarbourTimeline, std::nullopt};
    const struct {
        const char* name;
        std::function<void()> step;
        bool writes;
    } steps[] = {
        {"the first track", [&] { writer_.Publish(kHarbourLights, L"Spotify.exe", extras); }, true},
        {"the same again", [&] { writer_.Publish(kHarbourLights, L"Spotify.exe", extras); }, false},
        {"a seek", [&] { writer_.Publish(kHarbourLights, L"Spotify.exe", {seeked, std::nullopt}); }, true},
        {"a stop", [&] { writer_.Clear(); }, true},
        {"a stop again", [&] { writer_.Clear(); }, false},
    };
    for (const auto& row : steps) {
        SCOPED_TRACE(row.name);
        // A registry notification fires once per registration, so the key is armed again for each
        // row, and before the step so that no change is missed.
        ASSERT_TRUE(ArmExtrasKey(key.get(), changed.get()));
        row.step();
        // A timeout of 0 only looks at the event. The test relies on a step having made its writes
        // by the time it returns, so rows that expect silence cost no waiting.
        EXPECT_EQ(WaitForSingleObject(changed.get(), 0) == WAIT_OBJECT_0, row.writes);
    }
}

// A raw registry value with its type and bytes, set past the writer so that it can hold what
// Publish would not produce.
struct Planted {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

// The added 1 takes in the terminating zero, which REG_SZ data should contain: L"0123" becomes 5
// characters, or 10 bytes.
std::vector<BYTE> TextData(const std::wstring& text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

// The argument's type fixes the size of the data, so it has to match the registry type of the row:
// a DWORD gives 4 bytes for REG_DWORD, a uint64_t gives 8 for REG_QWORD.
template <typename Number>
std::vector<BYTE> NumberData(Number number)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(&number);
    return std::vector<BYTE>(bytes, bytes + sizeof(number));
}

// Anyone of the user may write the key: what no writer of TrackBeacon's
// would write is unknown, and never a path to another file.
TEST_F(ExtrasKeyTest, WhatNoWriterWroteIsUnknown)
{
    // The flags tell which parts must still be known. One bad value costs its whole part but no
    // other: a position of 999'999 ms in a track of 241'000 loses the timeline, while track and
    // cover stay.
    const struct {
        const char* name;
        Planted planted;
        bool track, timeline, cover;
    } cases[] = {
        {"a cover elsewhere", {kCoverValueName, REG_SZ, TextData(L"C:\\Users\\Public\\secret.txt")}, true, true,
         false},
        {"a hash in capitals", {kCoverHashValueName, REG_SZ, TextData(L"0123456789ABCDEF")}, true, true, false},
        {"a hash too short", {kCoverHashValueName, REG_SZ, TextData(L"0123")}, true, true, false},
        {"a duration of 4 bytes", {kDurationValueName, REG_DWORD, NumberData(DWORD{1000})}, true, false, true},
        {"a position past the end", {kPositionValueName, REG_QWORD, NumberData(std::uint64_t{999'999})}, true, false,
         true},
        {"a rate as text", {kRateValueName, REG_SZ, TextData(L"100")}, true, false, true},
        {"a title of numbers", {kExtrasTitleValueName, REG_DWORD, NumberData(DWORD{7})}, false, true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty key and a new writer that publishes good values
        // throughout, so the planted value alone can account for a part being unknown.
        Remove();
        ExtrasWriter writer(CoverFilePath(), kNoCover);
        writer.Publish(kHarbourLights, L"Spotify.exe", {kHarbourTimeline, MakeCoverPicture(kHarbourCover)});
        {
            RegistryKey key;
            // Opens the key without creating it, so the row stops here if Publish made none. The
            // block closes the handle before the values are read.
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kExtrasKeyPath, 0, KEY_SET_VALUE, key.Receive()),
                      ERROR_SUCCESS);
            RegSetValueExW(key.get(), row.planted.name, 0, row.planted.type, row.planted.data.data(),
                           static_cast<DWORD>(row.planted.data.size()));
        }
        const ExtrasRead read = Settled();
        EXPECT_EQ(read.track.has_value(), row.track);
        EXPECT_EQ(read.timeline.has_value(), row.timeline);
        EXPECT_EQ(read.cover.has_value(), row.cover);
        // No row plants an app, so it must survive them all, even the one in which the track
        // itself is unknown.
        EXPECT_EQ(read.app, L"Spotify.exe");
    }
}

// An empty ExtrasRead inside the optional means that the read settled and found nothing; an empty
// optional would mean that it did not settle.
TEST_F(ExtrasKeyTest, AMissingKeyIsNoExtras) { EXPECT_EQ(ReadExtras(), std::optional(ExtrasRead{})); }

}  // namespace
