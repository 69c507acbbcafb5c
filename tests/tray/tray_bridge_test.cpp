// The bridge inside the tray: a player announcing to the messenger window
// under its own tag reaches TrackBeacon through the tray's window, which
// stands ahead of TrackBeacon's; Windows' media session is followed (the
// tests' stand-in for it, driven in this process, with the tray running
// here too) and said to be missing where it is; the players that reach
// neither (VLC's stand-in) are read; each of the menu's three choices
// starts or ends its source; skipped apps are never followed; and a
// thumbnail that is no picture is said in a balloon.
#include "program_contract.h"
#include "support/fake_media_session/fake_player.h"
#include "support/fake_players/fake_player_driver.h"
#include "support/messenger_senders.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/text.h"
#include "support/thread_join.h"
#include "tray/tray_drive.h"
#include "tray_app.h"
#include "tray_options.h"
#include "tray_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using tray::State;

constexpr wchar_t kMediaMissing[] = L"Windows' media session is unavailable";
constexpr wchar_t kFollowMedia[] = L"Follow Windows' media";
constexpr wchar_t kPassOn[] = L"Pass on other players' announcements";
constexpr wchar_t kReadPlayers[] = L"Read other players (VLC, Winamp, AIMP, Kodi)";
// Ample for a title's change to reach the tooltip: the players source takes
// it from a WinEvent hook, with no timer between.
constexpr DWORD kQuietMs = 1500;
constexpr wchar_t kVlcFirst[] = L"The Lamplighters - Harbour Lights - VLC media player";
constexpr wchar_t kVlcNext[] = L"Marram - Slow Tide - VLC media player";

bool FirstReceiverIsOf(DWORD processId)
{
    const HWND first = FindWindowW(kReceiverClassName, nullptr);
    return first != nullptr && process::OwnerOf(first) == processId;
}

TEST(TrayBridge, PassesOnOtherPlayersAndSaysWhenTheMediaSessionIsMissing)
{
    tray::CleanRegistry registry;
    fake_media::Registration::Remove();
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    tray::RunningTray running(tray::TrayPath(), L"--port 0");
    State state = running.WaitFor([](const State& s) { return s.Tip().find(kMediaMissing) != std::wstring::npos; },
                                  "the tooltip did not say that the media session is missing");
    EXPECT_EQ(state.BalloonCount(L"Windows 10 version 1809"), 1u) << state.Readable();

    // A player that gives its announcement to the first window of the class
    // only: the tray's, ahead of TrackBeacon's.
    ASSERT_TRUE(process::PollFor([&] { return FirstReceiverIsOf(running.process().id()); },
                                 "the tray's window of the receiver class is not the first"));
    ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"Winamp|Music|1|{0} - {1}|Harbour Lights|The Lamplighters|"
                                                      u"Signals at Night|")));
    running.WaitFor([](const State& s) { return s.Tip().starts_with(L"The Lamplighters - Harbour Lights"); },
                    "the player's track did not reach TrackBeacon through the tray");

    {
        SCOPED_TRACE("Pass on other players' announcements, off");
        running.Command(ID_TRAY_PASS_ON);
        state = running.WaitFor([](const State& s) { return s.MenuItem(kPassOn) == kPassOn; }, "it did not turn off");
        EXPECT_TRUE(process::PollFor([&] { return process::ReceiverWindowsOf(running.process().id()).empty(); },
                                     "the tray's window of the receiver class stayed"));
        EXPECT_EQ(FindWindowW(kReceiverClassName, nullptr), program.receiver);
    }
    {
        SCOPED_TRACE("Follow Windows' media, off: nothing is missing any more");
        running.Command(ID_TRAY_FOLLOW_MEDIA);
        state = running.WaitFor([](const State& s) { return s.Tip().find(kMediaMissing) == std::wstring::npos; },
                                "the tooltip still says that the media session is missing");
        EXPECT_EQ(state.MenuItem(kFollowMedia), kFollowMedia);
    }
    {
        SCOPED_TRACE("Pass on, on again");
        running.Command(ID_TRAY_PASS_ON);
        ASSERT_TRUE(process::PollFor([&] { return FirstReceiverIsOf(running.process().id()); },
                                     "the tray's window did not come back ahead of TrackBeacon's"));
        ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"|Music|1|{0}|Caf\u00e9|M\u00f6tley|Live|")));
        state = running.WaitFor([](const State& s) { return s.Tip() == L"M\u00f6tley - Caf\u00e9"; },
                                "the next track did not reach TrackBeacon");
    }
    // Each choice was told once, not at every change of the other.
    EXPECT_EQ(state.BalloonCount(L"Windows 10 version 1809"), 1u) << state.Readable();
}

TEST(TrayBridge, ReadsOtherPlayersOnlyWhileTheChoiceIsOn)
{
    tray::CleanRegistry registry;
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    fake_players::StandIn vlc(L"vlc.exe", fake_players::StandIn::TitleArguments(kVlcFirst),
                              fake_players::kTitlePlayerClass);
    const auto tipIs = [](const wchar_t* tip) { return [tip](const State& s) { return s.Tip() == tip; }; };
    {
        // The players alone: the other two sources set aside.
        tray::RunningTray running(tray::TrayPath(), L"--port 0 --no-media --no-relay");
        running.WaitFor(tipIs(L"The Lamplighters - Harbour Lights"), "VLC's track did not reach the tooltip");

        running.Command(ID_TRAY_READ_PLAYERS);
        running.WaitFor([](const State& s) { return s.MenuItem(kReadPlayers) == kReadPlayers; },
                        "it did not turn off");
        vlc.SetTitle(kVlcNext);
        process::NeverWithin(
            kQuietMs, [&] { return tipIs(L"Marram - Slow Tide")(running.Read().value_or(State{})); },
            "VLC was read with the choice off");

        // On again: what VLC plays by then is read at once.
        running.Command(ID_TRAY_READ_PLAYERS);
        running.WaitFor(tipIs(L"Marram - Slow Tide"), "VLC was not read once the choice was on again");
    }
    {
        SCOPED_TRACE("--no-players, with the choice on");
        tray::RunningTray running(tray::TrayPath(), L"--port 0 --no-media --no-relay --no-players");
        running.WaitFor([](const State& s) { return s.MenuItem(kReadPlayers).ends_with(L"[greyed]"); },
                        "the choice was not set aside");
        vlc.SetTitle(kVlcFirst);
        process::NeverWithin(
            kQuietMs,
            [&] { return tipIs(L"The Lamplighters - Harbour Lights")(running.Read().value_or(State{})); },
            "VLC was read with --no-players");
    }
}

// The tray of this process, on a thread of its own with its message loop.
class InProcessTray {
public:
    explicit InProcessTray(const std::vector<std::wstring>& arguments)
        : thread_([this, arguments] {
              threadId_ = GetCurrentThreadId();
              TrayApp tray(GetModuleHandleW(nullptr), ParseTrayOptions(arguments));
              if (tray.Start()) {
                  tray.Run();
              }
          })
    {
        window_ = process::PollFor([] { return tray::TrayWindowOf(GetCurrentProcessId()); },
                                   "the tray's window did not appear");
    }
    InProcessTray(const InProcessTray&) = delete;
    InProcessTray& operator=(const InProcessTray&) = delete;
    ~InProcessTray()
    {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_COMMAND, ID_TRAY_QUIT, 0);
        }
        // Without a window that was found, its loop can only be ended from
        // outside; the message is lost while the thread has no queue yet.
        process::JoinWithin(thread_, "the tray's thread did not end on Quit", [this] {
            if (window_ == nullptr) {
                PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            }
        });
        // A process holds one tray, whose class stays for the process's
        // life; the next test's tray of this process registers it again.
        UnregisterClassW(kTrayWindowClass, GetModuleHandleW(nullptr));
    }

    HWND window() const { return window_; }

    template <typename Accept>
    State WaitFor(Accept accept, const std::string& what, std::source_location where = std::source_location::current())
    {
        std::optional<State> last;
        const auto found = process::PollFor(
            [&]() -> std::optional<State> {
                last = tray::ReadState(window_);
                return last.has_value() && accept(*last) ? last : std::nullopt;
            },
            what, where);
        return found.value_or(last.value_or(State{}));
    }

private:
    std::atomic<DWORD> threadId_{0};
    std::thread thread_;
    HWND window_ = nullptr;
};

// The media session's stand-in registered in this process, where the tray
// runs too, and TrackBeacon started beside them; the stand-in's sessions
// are let go at the end.
class TrayMediaTest : public testing::Test {
protected:
    void SetUp() override
    {
        FakeMediaSession_Reset();
        program_ = process::StartProgram();
        ASSERT_NE(program_.receiver, nullptr);
    }
    void TearDown() override { FakeMediaSession_Reset(); }

private:
    tray::CleanRegistry registry_;
    const fake_media::Registration registration_;
    process::StartedProgram program_;
};

TEST_F(TrayMediaTest, FollowsWindowsMediaAndLetsGoOfItWhenTurnedOff)
{
    {
        InProcessTray running({L"--port", L"0", L"--no-relay"});
        ASSERT_NE(running.window(), nullptr);
        fake_media::Player player(L"Spotify.exe");
        player.Show(L"Harbour Lights", L"The Lamplighters", L"Signals at Night");
        player.MakeCurrent();
        player.Play();
        State state = running.WaitFor(
            [](const State& s) { return s.Tip() == L"The Lamplighters - Harbour Lights\nfrom Spotify.exe"; },
            "the media session's track, and its app, did not reach the tooltip");
        EXPECT_EQ(state.BalloonCount(kMediaMissing), 0u) << state.Readable();

        PostMessageW(running.window(), WM_COMMAND, ID_TRAY_FOLLOW_MEDIA, 0);
        running.WaitFor([](const State& s) { return s.MenuItem(kFollowMedia) == kFollowMedia; }, "it did not turn off");
        // Its players' sessions stay, but nothing of the tray listens to them.
        EXPECT_TRUE(process::PollFor([] { return FakeMediaSession_RegisteredHandlers() == 0; },
                                     "the tray's handlers stayed registered with the session manager"))
            << FakeMediaSession_RegisteredHandlers() << " registered";

        PostMessageW(running.window(), WM_COMMAND, ID_TRAY_FOLLOW_MEDIA, 0);
        player.Pause();
        running.WaitFor([](const State& s) { return s.Tip() == L"Nothing playing"; },
                        "the pause was not followed once the choice was on again");
    }
    EXPECT_EQ(FakeMediaSession_RegisteredHandlers(), 0) << "handlers left registered after Quit";
    EXPECT_EQ(fake_media::Problems(), L"");
    // Once its players are gone, nothing of the session manager's is held.
    FakeMediaSession_Reset();
    EXPECT_TRUE(process::PollFor([] { return FakeMediaSession_LiveObjects() == 0; }, "objects alive after Quit"))
        << FakeMediaSession_LiveObjects() << " alive";
}

// A thumbnail that is no picture gives no cover and one balloon that says
// so, naming the track; the track itself is followed as ever.
TEST_F(TrayMediaTest, AThumbnailThatIsNoPictureIsSaidOnceInABalloon)
{
    {
        InProcessTray running({L"--port", L"0", L"--no-relay", L"--no-players"});
        ASSERT_NE(running.window(), nullptr);
        fake_media::Player player(L"Spotify.exe");
        player.Show(L"Harbour Lights", L"The Lamplighters", L"Signals at Night",
                    fake_media::Picture{{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}});
        player.MakeCurrent();
        player.Play();
        const State state = running.WaitFor(
            [](const State& s) {
                return s.Tip() == L"The Lamplighters - Harbour Lights\nfrom Spotify.exe" &&
                       s.HasBalloon(L"No cover for this track");
            },
            "the track and the balloon for its thumbnail did not come");
        EXPECT_EQ(state.BalloonCount(L"no cover for \"Harbour Lights\" from Spotify.exe"), 1u) << state.Readable();
    }
}

// A skipped app's session is never followed, not even while Windows calls
// it current: --skip-app (letter case ignored) and the menu's Skip browsers.
// The tooltip names the app that is followed instead.
TEST_F(TrayMediaTest, SkippedAppsAreNeverFollowed)
{
    {
        InProcessTray running({L"--port", L"0", L"--no-relay", L"--no-players", L"--skip-app", L"SPOTIFY"});
        ASSERT_NE(running.window(), nullptr);
        const auto tipIs = [](const wchar_t* tip) { return [tip](const State& s) { return s.Tip() == tip; }; };
        const auto read = [&] {
            const std::optional<State> state = tray::ReadState(running.window());
            return state.value_or(State{});
        };
        fake_media::Player foobar(L"foobar2000.exe");
        foobar.Show(L"Slow Tide", L"Marram", L"Shore");
        foobar.MakeCurrent();
        foobar.Play();
        running.WaitFor(tipIs(L"Marram - Slow Tide\nfrom foobar2000.exe"), "the player that is not skipped");

        fake_media::Player spotify(L"Spotify.exe");
        spotify.Show(L"Harbour Lights", L"The Lamplighters", L"Signals at Night");
        spotify.MakeCurrent();
        spotify.Play();
        process::NeverWithin(
            kQuietMs, [&] { return read().Tip().find(L"Harbour Lights") != std::wstring::npos; },
            "a session of --skip-app was followed");

        fake_media::Player chrome(L"chrome.exe");
        chrome.Show(L"Lecture Four", L"A Channel", L"");
        chrome.MakeCurrent();
        chrome.Play();
        running.WaitFor(tipIs(L"A Channel - Lecture Four\nfrom chrome.exe"),
                        "a browser was not followed with Skip browsers off");
        PostMessageW(running.window(), WM_COMMAND, ID_TRAY_SKIP_BROWSERS, 0);
        running.WaitFor(tipIs(L"Marram - Slow Tide\nfrom foobar2000.exe"),
                        "the browser was still followed with Skip browsers on");
        chrome.Show(L"Lecture Five", L"A Channel", L"");
        process::NeverWithin(
            kQuietMs, [&] { return read().Tip().find(L"Lecture Five") != std::wstring::npos; },
            "a browser was followed with Skip browsers on");
    }
}

}  // namespace
