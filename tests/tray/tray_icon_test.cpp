// The tray's icon in the notification area of Wine's explorer: added at the
// start and again after Explorer restarts, its tooltip following the track,
// a stop and TrackBeacon's end, and each failure told on the icon and in one
// balloon (read from the tray's state: Wine shows no balloon).
#include "announcement.h"
#include "delivery.h"
#include "support/process.h"
#include "support/text.h"
#include "tray/tray_drive.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tray::State;

void Announce(const std::wstring& title, const std::wstring& artist)
{
    EXPECT_EQ(DeliverPayload(Utf16Payload(PlayingAnnouncement(title, artist, L"An Album"))), DeliveryResult::Delivered);
}

void AnnounceStop() { EXPECT_EQ(DeliverPayload(Utf16Payload(StoppedAnnouncement())), DeliveryResult::Delivered); }

TEST(TrayIcon, TooltipFollowsPlayStopAndTrackBeaconsEnd)
{
    tray::CleanRegistry registry;
    // A tray with no TrackBeacon.exe beside it: the test starts and ends
    // TrackBeacon itself, and the tray never starts one of its own.
    tray::TrayCopy copy;
    process::StartedProgram program = process::StartProgram();
    AnnounceStop();
    tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
    ASSERT_NE(running.window(), nullptr);
    running.WaitFor([](const State& state) { return state.One(L"icon") == L"added"; }, "the icon was not added");
    EXPECT_TRUE(tray::IconShown(running.window())) << "the shell has no icon of the tray";

    struct Step {
        const char* name;
        void (*act)(process::StartedProgram& program);
        std::wstring tip;
    };
    const Step steps[] = {
        {"stopped at the start", [](process::StartedProgram&) {}, L"Nothing playing"},
        {"play", [](process::StartedProgram&) { Announce(L"Harbour Lights", L"The Lamplighters"); },
         L"The Lamplighters - Harbour Lights"},
        {"another track", [](process::StartedProgram&) { Announce(L"Caf\u00e9 \u00dcber", L"M\u00f6tley"); },
         L"M\u00f6tley - Caf\u00e9 \u00dcber"},
        {"stop", [](process::StartedProgram&) { AnnounceStop(); }, L"Nothing playing"},
        {"play again", [](process::StartedProgram&) { Announce(L"Harbour Lights", L"The Lamplighters"); },
         L"The Lamplighters - Harbour Lights"},
        {"TrackBeacon ends", [](process::StartedProgram& started) { started.program.Stop(); },
         L"TrackBeacon is not running\nTrackBeacon.exe is missing"},
        {"TrackBeacon starts again", [](process::StartedProgram& started) { started = process::StartProgram(); },
         L"The Lamplighters - Harbour Lights"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(program);
        running.WaitFor([&](const State& state) { return state.Tip() == step.tip; },
                        std::string("the tooltip did not become \"") + text::Narrow(step.tip) + "\"");
    }
    const State state = *running.Read();
    EXPECT_EQ(state.BalloonCount(L"TrackBeacon.exe is missing"), 1u) << state.Readable();
    EXPECT_TRUE(state.HasBalloon(copy.folder())) << "the balloon names the folder:\n" << state.Readable();
    EXPECT_EQ(state.One(L"started"), L"0") << "the tray started a TrackBeacon of its own";
}

TEST(TrayIcon, PortInUseShowsOnTheIconInOneBalloonAndIsTriedAgain)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    WSADATA winsock{};
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
    // Another program's socket on the port, as a web server would hold it.
    SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, SOMAXCONN), 0);
    int length = sizeof(address);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::wstring port = std::to_wstring(ntohs(address.sin_port));

    tray::RunningTray running(copy.path(), L"--port " + port + L" --no-media --no-relay");
    const std::wstring inUse = L"The overlay's port " + port + L" is in use";
    State state = running.WaitFor([&](const State& s) { return s.Tip().find(inUse) != std::wstring::npos; },
                                  "the tooltip did not name the port in use");
    EXPECT_EQ(state.One(L"overlay"), L"none");
    std::wstring balloon;
    for (const std::wstring& shown : state.All(L"balloon")) {
        balloon = shown.starts_with(inUse) ? shown : balloon;
    }
    for (const wchar_t* part : {inUse.c_str(), L"--port PORT", L"netsh interface ipv4 show excludedportrange protocol=tcp"}) {
        EXPECT_NE(balloon.find(part), std::wstring::npos) << "the balloon says no \"" << text::Narrow(part) << "\": "
                                                           << text::Narrow(balloon);
    }
    closesocket(holder);
    WSACleanup();
    // Tried again every 5 s: served once the port is free, without a second
    // balloon for the tries in between.
    state = running.WaitFor([](const State& s) { return s.One(L"overlay").starts_with(L"http://"); },
                            "the tray did not serve once the port was free", 3 * process::kPatienceMs);
    EXPECT_EQ(state.One(L"overlay"), L"http://127.0.0.1:" + port + L"/");
    EXPECT_EQ(state.Tip().find(inUse), std::wstring::npos) << text::Narrow(state.Tip());
    EXPECT_EQ(state.BalloonCount(inUse), 1u) << state.Readable();
}

TEST(TrayIcon, AddedAgainWhenExplorerRestarts)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
    running.WaitFor([](const State& state) { return state.One(L"icon") == L"added"; }, "the icon was not added");
    // A restarted Explorer has forgotten every icon and tells every top-level
    // window so.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = running.window();
    data.uID = kTrayIconId;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(tray::IconShown(running.window()));
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(running.window(), taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, tray::kSendTimeoutMs, &ignored);
    EXPECT_TRUE(process::PollFor([&] { return tray::IconShown(running.window()); },
                                 "the icon was not added again after TaskbarCreated"));
}

}  // namespace
