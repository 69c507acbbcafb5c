// The tooltip's text within the 127 units the shell shows: the track line
// gives way first, whole characters only, so that every problem stays; and
// the now-playing line for each state of the status.
#include "tray_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kLimit = 127;

// Builds a report with a readable key and a fixed album. The extras keep their defaults, so a test
// that needs an app's name sets it afterwards. The running flag is apart from the stored track,
// which lets a test combine a stopped TrackBeacon with a track left behind.
StatusReport Report(bool running, bool playing, std::wstring title, std::wstring artist)
{
    StatusReport report;
    report.running = running;
    report.read.state = KeyState::Sound;
    report.read.status = {playing, std::move(title), std::move(artist), L"Album"};
    return report;
}

TEST(TrayText, NowPlayingLineForEachState)
{
    // Running, playing and with a full track, so that the key's state is the one thing that can
    // turn the line into "Nothing playing".
    StatusReport faulty = Report(true, true, L"Kept", L"Away");
    faulty.read.state = KeyState::Faulty;
    const struct {
        const char* name;
        std::optional<StatusReport> report;
        std::wstring line;
    } cases[] = {
        {"before the first report", std::nullopt, L"TrackBeacon Tray"},
        {"playing", Report(true, true, L"Harbour Lights", L"The Lamplighters"), L"The Lamplighters - Harbour Lights"},
        {"a title alone", Report(true, true, L"Solo", L""), L"Solo"},
        {"neither", Report(true, true, L"", L""), L"Playing"},
        {"stopped", Report(true, false, L"", L""), L"Nothing playing"},
        {"a key in another shape", faulty, L"Nothing playing"},
        {"TrackBeacon not running, a track stored", Report(false, true, L"Old", L"Band"),
         L"TrackBeacon is not running"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NowPlayingLine(row.report), row.line);
    }
}

TEST(TrayText, FollowedAppLineOnlyWhileTheExtrasNameIt)
{
    StatusReport fromSpotify = Report(true, true, L"Harbour Lights", L"The Lamplighters");
    fromSpotify.extras.app = L"Spotify.exe";
    // Keeps the app's name and clears just the running flag: a name left in the extras must not
    // show once TrackBeacon has ended.
    StatusReport ended = fromSpotify;
    ended.running = false;
    const struct {
        const char* name;
        std::optional<StatusReport> report;
        std::wstring line;
    } cases[] = {
        {"a media session's track", fromSpotify, L"from Spotify.exe"},
        {"a messenger-style player's track", Report(true, true, L"Harbour Lights", L"The Lamplighters"), L""},
        {"TrackBeacon not running", ended, L""},
        {"before the first report", std::nullopt, L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FollowedAppLine(row.report), row.line);
    }
    // The app's line stays whole; the track's gives way.
    const std::wstring tip = TipText(std::wstring(200, L'x'), {FollowedAppLine(fromSpotify)}, 127);
    EXPECT_EQ(tip.size(), 127u);
    EXPECT_TRUE(tip.ends_with(L"\u2026\nfrom Spotify.exe"));
}

TEST(TrayText, TheTrackLineGivesWayToTheProblems)
{
    const std::wstring port = PortInUseText(41875).tipLine;
    const std::wstring media = MediaSessionUnavailableText(L"Windows 10 version 1809").tipLine;
    const std::wstring longTrack(200, L'x');
    // U+1F3B5 as a surrogate pair, placed so that a plain cut would split it.
    const std::wstring problemsPart = L"\n" + port + L"\n" + media;
    // What the track line may take, its ellipsis included. Both problem lines and their line
    // breaks must stay well below the limit, or this unsigned subtraction would wrap.
    const std::size_t room = kLimit - problemsPart.size();
    // The pair fills the last two units of the room. Cutting at room - 1 to fit the ellipsis would
    // keep its first half, so the whole pair has to go, and the tip ends one unit short of the
    // limit, at 126.
    const std::wstring pairAtCut = std::wstring(room - 2, L'a') + L"\U0001F3B5" + L"tail";
    // In the last row the problems need 100 + 1 + 40 = 141 units, so the second is dropped whole.
    // The track is left out too, although "Track" and a line break would have fitted beside the
    // first.
    const struct {
        const char* name;
        std::wstring track;
        std::vector<std::wstring> problems;
        std::wstring tip;
    } cases[] = {
        {"fits", L"The Lamplighters - Harbour Lights", {port},
         L"The Lamplighters - Harbour Lights\n" + port},
        {"a long track is cut with an ellipsis", longTrack, {port, media},
         std::wstring(room - 1, L'x') + L"\u2026" + problemsPart},
        {"never half a surrogate pair", pairAtCut, {port, media},
         std::wstring(room - 2, L'a') + L"\u2026" + problemsPart},
        {"problems past the room: as many as fit whole", L"Track", {std::wstring(100, L'p'), std::wstring(40, L'q')},
         std::wstring(100, L'p')},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::wstring tip = TipText(row.track, row.problems, kLimit);
        EXPECT_EQ(tip, row.tip);
        // Holds apart from the comparison above: it would also catch a row whose expected text is
        // itself too long.
        EXPECT_LE(tip.size(), kLimit);
    }
}

}  // namespace
