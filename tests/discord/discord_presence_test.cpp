// The Discord presence against a stand-in Discord (tests/support): the
// handshake, the activity's JSON, clears, an end that the host does not wait
// for, the rate over bursts, the second pipe, reconnection, a refused id,
// and each bad input a server may send, cut off while the presence goes on;
// and the presence as the status readers feed it.
#include "discord_presence.h"
#include "ipc_messages.h"
#include "send_schedule.h"
#include "status_presence.h"
#include "support/discord_frames.h"
#include "support/discord_stand_in.h"
#include "support/process.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

namespace {

using discord_frames::ActivityCount;
using discord_frames::ActivityOf;
using discord_frames::Json;
using discord_frames::kApplicationId;
using discord_frames::kApplicationIdText;
using discord_frames::kBeyondSpacingMs;
using discord_frames::kPatienceMs;
using discord_frames::StartedStandIn;
using discord_frames::WaitFor;
using discord_frames::WaitForActivity;
using discord_stand_in::DiscordStandIn;
using discord_stand_in::Fault;
using discord_stand_in::Received;
using Clock = std::chrono::steady_clock;

// Update returns at once, whatever the pipe does: far below any of the
// presence's own bounds (a write's 1 s, an answer's 5 s), with room for a
// busy machine.
constexpr double kLongestUpdateMs = 250.0;
// Frames reach the stand-in a rate spacing apart, give or take what a busy
// machine delays one of them by.
constexpr double kShortestApartMs = static_cast<double>(kFrameSpacingMs) - 1000.0;

// The default for `where` is evaluated at the call, so it names the test's own line and not this
// helper. The result tells whether `done` came true in time; a test whose next steps depend on it
// wraps the call in ASSERT_TRUE.
bool PollFor(const std::function<bool()>& done, const std::string& what, DWORD patienceMs = kPatienceMs,
             std::source_location where = std::source_location::current())
{
    return process::PollWithin(patienceMs, done, what, where);
}

// What the presence told its host.
class Listener {
public:
    // Both callbacks hold a bare `this`, so the Listener has to outlive the presence that was
    // given them. The tests here declare the listener before the presence; locals are destroyed in
    // reverse order, so the presence goes first.
    PresenceHost Host()
    {
        return PresenceHost{[this](const std::wstring& line) {
                                // The lock lets this callback run on another thread than the
                                // test's, which may be reading the lines at that moment.
                                std::lock_guard lock(mutex_);
                                lines_.push_back(line);
                            },
                            [this](DiscordLinkState state) {
                                std::lock_guard lock(mutex_);
                                states_.push_back(state);
                            }};
    }
    // Gives a copy made under the lock, so a caller can walk it freely while more lines come in.
    // Two calls may differ; a test that needs one consistent view keeps the result of a single
    // call.
    std::vector<std::wstring> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<DiscordLinkState> States()
    {
        std::lock_guard lock(mutex_);
        return states_;
    }
    // Takes no lock itself, since Lines() does: std::mutex is not recursive, and locking it here
    // as well would hang or worse. The joined text goes into failure messages.
    std::string LinesText()
    {
        std::string text;
        for (const std::wstring& line : Lines()) {
            text += text::Narrow(line) + "\n";
        }
        return text;
    }

private:
    // Guards both vectors below, for the writing callbacks and the copying readers alike.
    std::mutex mutex_;
    std::vector<std::wstring> lines_;
    std::vector<DiscordLinkState> states_;
};

// A playing track without a timeline, so an activity made from it is expected to carry no
// timestamps. A test that wants them sets `timeline` afterwards.
PresenceTrack Playing(std::wstring title, std::wstring artist = L"The Example Ensemble")
{
    PresenceTrack track;
    track.playing = true;
    track.title = std::move(title);
    track.artist = std::move(artist);
    return track;
}

TEST(DiscordPresence, HandshakesWithTheIdAndAnswersPingWithTheSameData)
{
    StartedStandIn discord;
    // Asked for before Start, because the handshake may be over as soon as the presence runs, and
    // a ping ordered later could miss its moment.
    discord.standIn.PingAfterReady(R"({"probe":7})");
    Listener listener;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, listener.Host()));
    // ASSERT rather than EXPECT: without a PONG the comparisons below would look at frames that
    // never came.
    ASSERT_TRUE(WaitFor(
        discord.standIn,
        [](const auto& frames) {
            return std::any_of(frames.begin(), frames.end(),
                               [](const Received& frame) { return frame.opcode == discord_stand_in::kPong; });
        },
        "a PONG"));
    const std::vector<Received> frames = discord.standIn.Frames();
    // The two frames are indexed next, so a shorter list has to end the test here.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, discord_stand_in::kHandshake);
    // Compared as parsed JSON, so the order of keys and the spacing are free, but the types are
    // not: `v` is a number and `client_id` a string.
    EXPECT_EQ(Json::parse(frames[0].payload), (Json{{"v", 1}, {"client_id", kApplicationIdText}}));
    EXPECT_EQ(frames[1].opcode, discord_stand_in::kPong);
    // Compared as text and not as JSON: the answer has to bring back the ping's payload byte for
    // byte.
    EXPECT_EQ(frames[1].payload, R"({"probe":7})");
    PollFor([&] { return presence.link() == DiscordLinkState::Connected; }, "the presence did not say Connected");
    EXPECT_EQ(ActivityCount(discord.standIn.Frames()), 0u) << "nothing plays: nothing to set";
    EXPECT_TRUE(listener.Lines().empty()) << listener.LinesText();
}

TEST(DiscordPresence, RefusesIdsOfAnotherShape)
{
    // One presence takes all the bad ids in turn, which also shows that a refused Start leaves
    // nothing behind that changes how the next one is judged.
    DiscordPresence presence;
    struct Case {
        const char* name;
        const wchar_t* id;
    };
    // The last two cases are the subtle ones. The quote and brace would end a JSON string early if
    // the id were pasted into the handshake unescaped. U+FF11 counts as a digit in Unicode, so a
    // check wider than '0' to '9' could let it through.
    for (const Case c : {Case{"empty", L""}, Case{"letters", L"12ab"}, Case{"21 digits", L"123456789012345678901"},
                         Case{"JSON", L"1\"}"}, Case{"a full-width digit", L"1\xFF11"}}) {
        EXPECT_FALSE(presence.Start(c.id, {}, {})) << "taken: " << c.name;
    }
    // A refused Start must not move the state: no Connecting, and nothing left to stop.
    EXPECT_EQ(presence.link(), DiscordLinkState::Off);
}

TEST(DiscordPresence, SetsTheListeningActivityAsDiscordTakesIt)
{
    PresenceTrack timed = Playing(L"Morning Light", L"\x0416");
    // Wall-clock milliseconds since 1970, not the steady clock used for measuring, because the
    // activity's timestamps are compared with this value.
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // A track of 240 s, 60 s in, sampled now at normal speed. The start is therefore now - 60,000
    // ms and the end is start + 240,000, which is now + 180,000.
    timed.timeline = PlaybackTimeline{240'000, 60'000, nowMs, 1.0};
    const std::wstring note = L"\xD83C\xDFB5";  // one character, two units
    // 126 letters of one UTF-16 unit each, then a pair in units 127 and 128, then 50 more: 178
    // units. Keeping 127 units and adding an ellipsis would split the pair, so the whole pair has
    // to go. The same note as the artist is one character in two units, and must still be padded
    // as too short.
    PresenceTrack longTitle = Playing(std::wstring(126, L'\x00E9') + note + std::wstring(50, L'x'), note);
    struct Case {
        const char* name;
        PresenceTrack track;
        StatusDisplay display;
        // Timestamps depend on the moment of the run, so they are checked apart, with a tolerance,
        // and then erased before this comparison.
        Json expected;  // without timestamps
        bool timestamps;
    };
    // Between them the rows cover the three displays: ApplicationName is sent as 0, Artist as 1,
    // Title as 2. The bytes E2 80 8B after a short artist are a zero-width space, which makes it
    // two characters long without showing.
    const Case cases[] = {
        {"non-ASCII, a one-letter artist padded, a timeline", timed, StatusDisplay::Artist,
         {{"type", 2}, {"details", "Morning Light"}, {"state", "\xD0\x96\xE2\x80\x8B"}, {"status_display_type", 1}},
         true},
        {"a long title cut before a pair, a one-character artist padded", longTitle, StatusDisplay::Title,
         {{"type", 2},
          {"details", [] {
               // The expected cut title: 126 letters of two bytes and an ellipsis of three, 255
               // bytes of UTF-8 but 127 characters. A limit counted in bytes would give a much
               // shorter text and fail here.
               std::string cut;
               for (int index = 0; index < 126; ++index) {
                   cut += "\xC3\xA9";
               }
               return cut + "\xE2\x80\xA6";
           }()},
          {"state", "\xF0\x9F\x8E\xB5\xE2\x80\x8B"},
          {"status_display_type", 2}},
         false},
        {"the application's name listed", Playing(L"Song"), StatusDisplay::ApplicationName,
         {{"type", 2}, {"details", "Song"}, {"state", "The Example Ensemble"}, {"status_display_type", 0}}, false},
    };
    StartedStandIn discord;
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presence for each case, as the display is an option of Start and not of Update.
        DiscordPresence presence;
        ASSERT_TRUE(presence.Start(kApplicationId, PresenceOptions{c.display}, {}));
        presence.Update(c.track);
        Json activity = WaitForActivity(discord.standIn, ++count);
        EXPECT_EQ(activity.contains("timestamps"), c.timestamps) << activity.dump();
        // The EXPECT above does not end the test, so presence of the member is asked again:
        // reading a missing start as a number would throw.
        if (c.timestamps && activity.contains("timestamps")) {
            // Started a minute ago, ending in three: within the test's own time.
            const std::int64_t start = activity["timestamps"]["start"];
            const std::int64_t end = activity["timestamps"]["end"];
            EXPECT_NEAR(static_cast<double>(start), static_cast<double>(nowMs - 60'000), 5'000.0);
            // The start may be off by the time the test takes, but the span between the two is the
            // track's length and has to be exact.
            EXPECT_EQ(end - start, 240'000);
        }
        // With this member gone the rest is compared as a whole object, so an unexpected extra key
        // fails as surely as a missing one. Erasing a key that is absent does nothing.
        activity.erase("timestamps");
        EXPECT_EQ(activity, c.expected);
        presence.Stop();
    }
}

TEST(DiscordPresence, ClearsOnPauseSetsOnResumeAndClearsOnStop)
{
    StartedStandIn discord;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    PresenceTrack track = Playing(L"Song");
    presence.Update(track);
    EXPECT_EQ(WaitForActivity(discord.standIn, 1).value("details", ""), "Song");

    // Title and artist stay filled in, so the clear has to follow from `playing` alone.
    track.playing = false;
    presence.Update(track);
    EXPECT_TRUE(WaitForActivity(discord.standIn, 2).is_null()) << "a pause clears";

    track.playing = true;
    presence.Update(track);
    EXPECT_EQ(WaitForActivity(discord.standIn, 3).value("details", ""), "Song") << "a resume sets again";

    Sleep(kBeyondSpacingMs);  // so that the rate lets the clear go
    const auto stopStart = Clock::now();
    presence.Stop();
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopStart).count();
    EXPECT_LT(stopMs, 3000.0) << "Stop took too long";
    EXPECT_TRUE(WaitForActivity(discord.standIn, 4).is_null()) << "Stop clears";
    // Read without polling: once Stop has returned, the state is expected to be settled.
    EXPECT_EQ(presence.link(), DiscordLinkState::Off);

    // The pipe was closed: its one instance serves the next client.
    DiscordPresence next;
    ASSERT_TRUE(next.Start(kApplicationId, {}, {}));
    PollFor([&] { return discord.standIn.ConnectionCount() == 2; }, "the pipe was not free for a second client");
}

TEST(DiscordPresence, BeginStopReturnsAtOnceAndTheNextStartWaitsForItsClear)
{
    StartedStandIn discord;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    presence.Update(Playing(L"Song"));
    EXPECT_EQ(WaitForActivity(discord.standIn, 1).value("details", ""), "Song");
    Sleep(kBeyondSpacingMs);  // so that the rate lets the clear go

    const auto before = Clock::now();
    presence.BeginStop();
    const double beginStopMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    // The same bound as for Update, since a caller of BeginStop must not be held up by the pipe
    // either.
    EXPECT_LT(beginStopMs, kLongestUpdateMs);
    // At once, before the end has come: the clear still goes first, on the
    // first connection, and the new start takes a connection of its own.
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    presence.Update(Playing(L"Again"));
    // The third command, because the clear from BeginStop counts as the second. Waiting for it
    // means that the clear has been recorded as well.
    EXPECT_EQ(WaitForActivity(discord.standIn, 3).value("details", ""), "Again");
    const std::vector<Received> commands = discord_stand_in::ActivityCommands(discord.standIn.Frames());
    // An exact count, and a guard for the indexing below: set, clear, set, with nothing sent twice
    // across the restart.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_TRUE(ActivityOf(commands[1]).is_null()) << commands[1].payload;
    // Connections are numbered from 1. A clear on connection 2 would mean that the new start had
    // overtaken the old end.
    EXPECT_EQ(commands[1].connection, 1);
    EXPECT_EQ(commands[2].connection, 2);
    presence.Stop();
}

TEST(StatusPresence, AReportShowsOnlyATrackThatPlaysWhileTrackBeaconRuns)
{
    const TrackStatus playing{true, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
    // The same texts as in `playing`, so the flag is the one thing that can hide this track.
    const TrackStatus paused{false, L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
    struct Case {
        const char* name;
        StatusReport report;
        bool shows;
    };
    // The second and third rows each change one thing from the first. The last row keeps a status
    // that says it plays beside a faulty key, so a conversion that looked at the status alone
    // would show it.
    const Case cases[] = {
        {"playing", {{KeyState::Sound, playing, {}}, true, {}}, true},
        {"paused or stopped", {{KeyState::Sound, paused, {}}, true, {}}, false},
        {"TrackBeacon not running", {{KeyState::Sound, playing, {}}, false, {}}, false},
        {"no key yet", {{KeyState::Missing, {}, {}}, true, {}}, false},
        {"values TrackBeacon did not write", {{KeyState::Faulty, playing, L"Playing is missing"}, true, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PresenceTrack track = PresenceTrackFor(c.report);
        EXPECT_EQ(track.playing, c.shows);
        // A hidden track has to come out empty and not merely marked as not playing, so that no
        // stale title travels on.
        EXPECT_EQ(track.title, c.shows ? playing.title : L"");
        EXPECT_EQ(track.artist, c.shows ? playing.artist : L"");
        EXPECT_FALSE(track.timeline.has_value());
    }
}

// The extras that the readers joined to the track give the player's name and
// Discord's time bar; a report without them gives neither.
TEST(StatusPresence, TheExtrasGiveThePlayerAndTheTimeline)
{
    const StatusRead playing{KeyState::Sound, {true, L"Harbour Lights", L"The Lamplighters", L""}, {}};
    // The last value is the speed in percent: 125 here has to become 1.25 in the PlaybackTimeline.
    const ExtrasTimeline timeline{241'000, 12'500, 1'766'000'000'000, 125};
    struct Case {
        const char* name;
        ReportExtras extras;
        std::wstring app;
        std::optional<PlaybackTimeline> timeline;
    };
    // "Spotify.exe" loses its ending, while the packaged app's id stays whole: cutting at the last
    // dot would leave it without its final "ZuneMusic". A speed of 0 is still a known timeline and
    // becomes 0.0; it must not be taken for a missing one, which is the last row's case.
    const Case cases[] = {
        {"app and timeline", {L"Spotify.exe", timeline, std::nullopt}, L"Spotify",
         PlaybackTimeline{241'000, 12'500, 1'766'000'000'000, 1.25}},
        {"an app id that is no file name", {L"Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic", std::nullopt,
                                            std::nullopt},
         L"Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic", std::nullopt},
        {"a still player", {L"", ExtrasTimeline{61'000, 5'000, 1'766'000'000'000, 0}, std::nullopt}, L"",
         PlaybackTimeline{61'000, 5'000, 1'766'000'000'000, 0.0}},
        {"none known", {}, L"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PresenceTrack track = PresenceTrackFor(StatusReport{playing, true, {}, c.extras});
        EXPECT_TRUE(track.playing);
        EXPECT_TRUE(track.app == c.app) << "app";
        EXPECT_TRUE(track.timeline == c.timeline) << "timeline";
    }
}

TEST(StatusPresence, StartedLaterItBeginsWithTheNewestReport)
{
    StartedStandIn discord;
    StatusPresence presence;
    const auto report = [](const wchar_t* title) {
        return StatusReport{{KeyState::Sound, {true, title, L"The Lamplighters", L""}, {}}, true, {}};
    };
    // Shown before Start, when there is no connection to send on. The first activity has to be the
    // newer of the two, so the older report must be replaced and not queued.
    presence.Show(report(L"Older"));
    presence.Show(report(L"Newest"));
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    EXPECT_EQ(WaitForActivity(discord.standIn, 1).value("details", ""), "Newest");

    // Ended and started again (Show in Discord off and on): the newest
    // again, on the new connection (whether the end's clear went depends on
    // the rate).
    presence.Stop();
    // Also shown while stopped: the report has to be kept for the next Start, although nothing is
    // sent now.
    presence.Show(report(L"While Off"));
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    EXPECT_TRUE(WaitFor(
        discord.standIn,
        [](const auto& frames) {
            const std::vector<Received> commands = discord_stand_in::ActivityCommands(frames);
            // Looks at the last command and its connection instead of a count, because the new
            // activity is the second or the third command depending on whether the clear went. The
            // empty check must come first, as back() needs an element.
            if (commands.empty() || commands.back().connection != 2) {
                return false;
            }
            const Json activity = ActivityOf(commands.back());
            // is_object() is asked first because a clear has a null activity, and value() throws
            // on anything but an object.
            return activity.is_object() && activity.value("details", "") == "While Off";
        },
        "the newest report on the second connection"));
    presence.Stop();
}

TEST(DiscordPresence, BurstsComeWithinTheRateEndingWithTheNewest)
{
    StartedStandIn discord;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
    // The burst should meet a live connection. Updates given while still connecting could collapse
    // into one before anything was sent, and the rate would not be tested.
    PollFor([&] { return presence.link() == DiscordLinkState::Connected; }, "the presence did not connect");

    constexpr int kBurst = 50;
    double longestUpdateMs = 0.0;
    for (int number = 1; number <= kBurst; ++number) {
        const auto before = Clock::now();
        presence.Update(Playing(L"Track " + std::to_wstring(number)));
        // Keeps the worst call and not the average, so a single Update that waited for the pipe
        // among 50 is enough to fail the test.
        longestUpdateMs =
            std::max(longestUpdateMs, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    const std::string last = "Track " + std::to_string(kBurst);
    ASSERT_TRUE(WaitFor(
        discord.standIn,
        [&](const auto& frames) {
            const auto commands = discord_stand_in::ActivityCommands(frames);
            // Waits for the newest track to come last and leaves open which of the earlier ones
            // were sent: skipping them is how the presence keeps within the rate.
            return !commands.empty() && ActivityOf(commands.back()).value("details", "") == last;
        },
        "the burst's last track"));
    // The newest shown again and again is not sent again.
    for (int again = 0; again < 10; ++again) {
        presence.Update(Playing(L"Track " + std::to_wstring(kBurst)));
    }
    Sleep(kBeyondSpacingMs);  // time for a frame more, were one to come

    const std::vector<Received> commands = discord_stand_in::ActivityCommands(discord.standIn.Frames());
    // 50 changes and ten repeats may cost no more than one window's worth of frames.
    EXPECT_LE(commands.size(), kFramesPerWindow);
    EXPECT_EQ(ActivityOf(commands.back()).value("details", ""), last);
    // Starts at 1 because each frame is compared with the one before it; the index in the message
    // is the later frame of the pair.
    for (std::size_t index = 1; index < commands.size(); ++index) {
        const double apartMs = std::chrono::duration<double, std::milli>(commands[index].at - commands[index - 1].at).count();
        EXPECT_GE(apartMs, kShortestApartMs) << "frame " << index;
    }
    EXPECT_LT(longestUpdateMs, kLongestUpdateMs);
}

TEST(DiscordPresence, TakesTheNextPipeWhenTheFirstIsBusyOrAbsent)
{
    struct Case {
        const char* name;
        bool firstServed;  // pipe 0 exists, serving another client
    };
    for (const Case c : {Case{"busy", true}, Case{"absent", false}}) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop. Its destruction takes pipe 0 away again, so the
        // "absent" round that follows really finds no such pipe.
        std::optional<StartedStandIn> first;
        HANDLE other = INVALID_HANDLE_VALUE;
        if (c.firstServed) {
            first.emplace(0);
            // Plays another Discord client: it opens the only instance of pipe 0 and never writes,
            // so a frame recorded there could come from the presence alone.
            other = CreateFileW(L"\\\\.\\pipe\\discord-ipc-0", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(other, INVALID_HANDLE_VALUE) << "another client could not take pipe 0";
        }
        StartedStandIn second(1);
        DiscordPresence presence;
        ASSERT_TRUE(presence.Start(kApplicationId, {}, {}));
        presence.Update(Playing(L"Song"));
        EXPECT_EQ(WaitForActivity(second.standIn, 1).value("details", ""), "Song");
        if (first.has_value()) {
            EXPECT_TRUE(first->standIn.Frames().empty()) << "the busy pipe got frames";
        }
        presence.Stop();
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        }
    }
}

TEST(DiscordPresence, SetsTheCurrentActivityWhenDiscordComesBack)
{
    Listener listener;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, listener.Host()));
    presence.Update(Playing(L"Before Discord"));
    PollFor([&] { return presence.link() == DiscordLinkState::Absent; }, "the presence did not say Absent");
    Sleep(3000);  // a quiet spell in which two more tries fail
    // The first failure is told and the tries after it are silent, so a host's log does not fill
    // up while Discord is not running.
    EXPECT_EQ(listener.Lines().size(), 1u) << "one line for the spell:\n" << listener.LinesText();
    if (!listener.Lines().empty()) {
        EXPECT_NE(listener.Lines().front().find(L"Discord is not running"), std::wstring::npos)
            << listener.LinesText();
    }

    // Held by pointer so that the test can end this Discord and start another while the same
    // presence runs on.
    auto discord = std::make_unique<StartedStandIn>();
    // This track was given before any Discord existed; the presence has to remember it and send it
    // without another Update.
    EXPECT_EQ(WaitForActivity(discord->standIn, 1).value("details", ""), "Before Discord");
    EXPECT_EQ(presence.link(), DiscordLinkState::Connected);
    // The whole sequence is compared: the failed tries in between must repeat neither Connecting
    // nor Absent.
    EXPECT_EQ(listener.States(),
              (std::vector<DiscordLinkState>{DiscordLinkState::Connecting, DiscordLinkState::Absent,
                                             DiscordLinkState::Connected}));

    // Discord ends while a track plays, and starts again.
    presence.Update(Playing(L"While Away"));
    discord.reset();
    // Waits until the loss is noticed before the pause below, so that the pause is spent without a
    // connection.
    PollFor([&] { return presence.link() != DiscordLinkState::Connected; }, "the presence did not see the end");
    Sleep(2000);  // absent across a try or two
    discord = std::make_unique<StartedStandIn>();
    EXPECT_EQ(WaitForActivity(discord->standIn, 1).value("details", ""), "While Away");
    // Connected for less than kSoundConnectionMs: the same spell, no new line.
    EXPECT_EQ(listener.Lines().size(), 1u) << listener.LinesText();
}

TEST(DiscordPresence, SaysARefusedIdOncePlainly)
{
    StartedStandIn discord;
    // Three connections in a row are refused, so the second try below meets a refusal as well and
    // cannot connect.
    discord.standIn.FaultNext(Fault::RefuseId, 3);
    Listener listener;
    DiscordPresence presence;
    ASSERT_TRUE(presence.Start(kApplicationId, {}, listener.Host()));
    presence.Update(Playing(L"Song"));
    // Has to end the test on failure: front() on an empty vector is undefined.
    ASSERT_TRUE(PollFor([&] { return !listener.Lines().empty(); }, "the refusal was not said"));
    const std::wstring line = listener.Lines().front();
    EXPECT_NE(line.find(L"refused the application id 1234567890123456789"), std::wstring::npos)
        << listener.LinesText();
    EXPECT_NE(line.find(L"discord.com/developers/applications"), std::wstring::npos) << listener.LinesText();
    EXPECT_EQ(presence.link(), DiscordLinkState::Refused);
    // Tried again later, refused again, and not said again.
    PollFor([&] { return discord.standIn.ConnectionCount() >= 2; }, "no second try", kPatienceMs);
    Sleep(500);  // time for a second line, were one to come
    EXPECT_EQ(listener.Lines().size(), 1u) << listener.LinesText();
    // The track was given at the start, but an activity must not be sent on a connection whose
    // handshake was refused.
    EXPECT_EQ(ActivityCount(discord.standIn.Frames()), 0u);
}

TEST(DiscordPresenceBadInput, IsCutOffAndTheActivitySetOnTheNextConnection)
{
    struct Case {
        const char* name;
        Fault fault;
        const wchar_t* said;  // in the spell's one line
    };
    // Two rows, the half frame and the silence, end by the presence's own time limit for an
    // answer, so they take seconds longer than the others. The huge length has to be refused from
    // the header, without waiting for or making room for such a payload.
    const Case cases[] = {
        {"garbage", Fault::Garbage, L"not of Discord's protocol"},
        {"a 4 GB length", Fault::HugeLength, L"over 64 KiB"},
        {"half a frame that stops", Fault::HalfFrame, L"did not answer in time"},
        {"a payload that is not JSON", Fault::NotJson, L"no answer"},
        {"an ERROR event", Fault::ErrorEvent, L"error (code 4000"},
        {"a CLOSE", Fault::Close, L"closed the connection (code 1000"},
        {"silence after the handshake", Fault::Silence, L"did not answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the numbering starts again: connection 1 gets the fault and
        // connection 2 has to work.
        StartedStandIn discord;
        discord.standIn.FaultNext(c.fault);
        Listener listener;
        DiscordPresence presence;
        ASSERT_TRUE(presence.Start(kApplicationId, {}, listener.Host()));
        const auto before = Clock::now();
        presence.Update(Playing(L"Song"));
        const double updateMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        // The host's call must be as quick with a broken server as with a good one.
        EXPECT_LT(updateMs, kLongestUpdateMs);

        ASSERT_TRUE(WaitFor(
            discord.standIn,
            [](const auto& frames) {
                // The opcode matters: connection 2 also brings a handshake, and that alone does
                // not show that the activity was set.
                return std::any_of(frames.begin(), frames.end(), [](const Received& frame) {
                    return frame.connection == 2 && frame.opcode == discord_stand_in::kFrame;
                });
            },
            "the activity on a second connection"));
        const std::vector<Received> commands = discord_stand_in::ActivityCommands(discord.standIn.Frames());
        ASSERT_FALSE(commands.empty());
        // The last command is the one checked, as the faulty connection may have received the
        // activity too before it was cut off.
        EXPECT_EQ(commands.back().connection, 2);
        EXPECT_EQ(ActivityOf(commands.back()).value("details", ""), "Song");
        PollFor([&] { return presence.link() == DiscordLinkState::Connected; }, "the presence did not go on");
        const std::vector<std::wstring> lines = listener.Lines();
        // Exactly one line, so recovering on the second connection adds none; the ASSERT also
        // guards front() below.
        ASSERT_EQ(lines.size(), 1u) << listener.LinesText();
        EXPECT_NE(lines.front().find(c.said), std::wstring::npos) << listener.LinesText();
        presence.Stop();
    }
}

}  // namespace
