// The bridge of trackbeacon-send --follow with Windows' media session, end
// to end: a player of the tests' stand-in for the session manager reaches the
// real TrackBeacon.exe's status key, and stopping the bridge lets go of every
// object of the session manager's.
#include "bridge.h"
#include "support/code_page.h"
#include "support/fake_media_session/fake_player.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/status_wait.h"
#include "support/track_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using status_key::kStopped;
using status_key::Playing;
using status_key::WaitForStatus;

TEST(BridgeWithMediaSession, APlayerInTheMediaControlsReachesTrackBeacon)
{
    ASSERT_EQ(code_page::PinProblem(), "");
    const fake_media::Registration registration;
    FakeMediaSession_Reset();
    status_key::Delete();
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    {
        TrackRecorder announced;
        std::vector<Bridge::Problem> problems;
        Bridge bridge;
        BridgeOptions options;
        options.messenger = false;
        ASSERT_TRUE(bridge.Start(options, announced.Report(), [&](Bridge::Problem problem) {
            problems.push_back(problem);
        }));
        EXPECT_TRUE(problems.empty()) << "the stand-in's class was not found";

        fake_media::Player player(L"Spotify.exe");
        player.Show(L"Harbour Lights", L"The Lamplighters", L"Signals at Night");
        player.MakeCurrent();
        player.Play();
        WaitForStatus(Playing(L"Harbour Lights", L"The Lamplighters", L"Signals at Night"));
        const BridgeTrack first = player.Playing();

        player.Pause();
        WaitForStatus(kStopped);

        // What TrackBeacon cannot hold whole: the separator goes, and text
        // outside code page 1252 goes as UTF-16, of which it keeps the low
        // bytes ("Кино" is 1A 38 3D 3E).
        player.Show(L"AC\\0DC", L"\u041a\u0438\u043d\u043e", L"Caf\u00e9");
        player.Play();
        WaitForStatus(Playing(L"ACDC", L"\x1a" L"8=>", L"Caf\u00e9"));
        announced.Expect({first, fake_media::kStop, player.Playing()});
        bridge.Stop();
    }
    // Ctrl+C's path: nothing of the session manager's is held any more once
    // its players are gone.
    EXPECT_EQ(FakeMediaSession_RegisteredHandlers(), 0) << "handlers left registered after Stop";
    EXPECT_TRUE(fake_media::Problems().empty()) << text::Narrow(fake_media::Problems());
    FakeMediaSession_Reset();
    EXPECT_TRUE(process::PollFor([] { return FakeMediaSession_LiveObjects() == 0; },
                                 "the stand-in's objects were not all released"));
}

}  // namespace
