// What the bridge's players source costs, beside the media session's, in
// one run: from a title change of each player's stand-in to TrackBeacon's
// key, median and p99, with the media session's stand-in's change measured
// in the same rounds; and the bridge's CPU over a quiet time with every
// player absent, then with every stand-in present and unchanged.
//
// The bridge runs in this process, as trackbeacon-send --follow runs it,
// with the media session's and the players' sources; the stand-ins and
// TrackBeacon are processes of their own. Only the differences mean much; the
// absolute figures are this machine's and Wine's.
#include "bridge.h"
#include "child_process.h"
#include "fake_media_session.h"
#include "fake_registration.h"
#include "key_wait.h"
#include "media_session_table.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "support/fake_players/fake_player_protocol.h"
#include "support/fake_players/players_table.h"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace fake_players;

constexpr char kBenchmark[] = "10 players source (Wine)";
constexpr wchar_t kStandInFile[] = L"fake_player.exe";
constexpr DWORD kWindowTimeoutMs = 10'000;
constexpr DWORD kStopTimeoutMs = 10'000;
constexpr DWORD kKeyTimeoutMs = 10'000;
constexpr UINT kCommandTimeoutMs = 10'000;
constexpr double kMicrosecondsPerMillisecond = 1e3;
constexpr double kMicrosecondsPerSecond = 1e6;
// A players' figure may lie this far above the media session's.
constexpr double kAllowedAboveMediaMs = 5.0;
// Wine counts CPU time in the kernel's ticks of 10 ms.
constexpr double kTickMs = 10.0;
// After its first announcement the bridge is left this long to finish
// starting (the media session's manager comes on a thread of its own)
// before its idle time is measured.
constexpr DWORD kStartSettleMs = 1000;
constexpr wchar_t kArtist[] = L"The Example Ensemble";
constexpr wchar_t kAlbum[] = L"Songs for Quiet Rooms";

struct Settings {
    int warmUpCount;
    int roundCount;  // each round changes every source once
    DWORD idleMs;
};
constexpr Settings kDefaultSettings{5, 300, 60'000};
constexpr Settings kSmokeSettings{1, 5, 500};

// A stand-in copied under its player's file name and started.
struct StandIn {
    std::wstring path;
    ChildProcess child;
    HWND window = nullptr;
};

std::wstring CopyFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"trackbeacon-players-bench-" + std::to_wstring(GetCurrentProcessId());
}

bool Start(StandIn& standIn, const std::wstring& folder, const wchar_t* image, const std::wstring& arguments,
           const wchar_t* className)
{
    standIn.path = folder + L"\\" + image;
    if (!CopyFileW(SiblingPath(kStandInFile).c_str(), standIn.path.c_str(), FALSE) ||
        !StartChildAt(standIn.child, standIn.path, arguments.c_str())) {
        return false;
    }
    standIn.window = WaitForWindowOf(className, standIn.child.info.dwProcessId, kWindowTimeoutMs);
    return standIn.window != nullptr;
}

bool Send(HWND window, Command command, const std::vector<std::wstring>& fields)
{
    return SendCommand(window, command, fields, kCommandTimeoutMs);
}

bool SetTitle(HWND window, const std::wstring& title)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_NORMAL,
                               kCommandTimeoutMs, &result) != 0;
}

LRESULT Ask(HWND window, UINT question)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, question, 0, 0, SMTO_NORMAL, kCommandTimeoutMs, &answer);
    return static_cast<LRESULT>(answer);
}

// The bridge's own CPU, as this process's: the benchmark's thread sleeps
// meanwhile.
double IdleCpuMs(DWORD idleMs)
{
    Sleep(kStartSettleMs);
    const double before = CpuMilliseconds(GetCurrentProcess());
    Sleep(idleMs);
    return CpuMilliseconds(GetCurrentProcess()) - before;
}

// One way a new track reaches the bridge, and how long each took to reach
// TrackBeacon's key.
struct Route {
    const char* name;
    std::function<bool(const std::wstring& title)> change;
    std::vector<double> milliseconds;
    int lost = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;

    if (fake_media::RegisterFake() != ERROR_SUCCESS) {
        std::fprintf(stderr, "players_bench: the media session's stand-in could not be registered\n");
        return 1;
    }
    FakeMediaSession_Reset();
    ChildProcess program;
    HWND programWindow = nullptr;
    if (!StartChild(program, kImageName) ||
        (programWindow = WaitForWindow(kReceiverClassName, kWindowTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "players_bench: TrackBeacon did not show its window\n");
        return 1;
    }

    // Every player absent: the bridge with both sources, and nothing to hear.
    BridgeOptions options;
    options.messenger = false;
    double absentCpuMs = 0;
    {
        Bridge bridge;
        const HANDLE announced = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!bridge.Start(options, [announced](const BridgeTrack&) { SetEvent(announced); }, nullptr) ||
            WaitForSingleObject(announced, kKeyTimeoutMs) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "players_bench: the bridge did not start\n");
            return 1;
        }
        absentCpuMs = IdleCpuMs(settings.idleMs);
        bridge.Stop();
        CloseHandle(announced);
    }

    const std::wstring folder = CopyFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    StandIn vlc, winamp, aimp, kodi;
    if (!Start(vlc, folder, L"vlc.exe", std::wstring(kTitleArgument) + L" \"VLC media player\"", kTitlePlayerClass) ||
        !Start(winamp, folder, L"winamp.exe", kWinampArgument, players_table::winamp::kClassName) ||
        !Start(aimp, folder, L"AIMP.exe", kAimpArgument, players_table::aimp::kClassName) ||
        !Start(kodi, folder, L"kodi.exe", kKodiArgument, kKodiClass)) {
        std::fprintf(stderr, "players_bench: a stand-in did not show its window\n");
        return 1;
    }
    options.playersSettings.kodiPort = static_cast<std::uint16_t>(Ask(kodi.window, kAskPort));

    const int session = FakeMediaSession_AddSession(L"Spotify.exe");
    FakeMediaSession_SetCurrent(session);
    FakeMediaSession_SetPlayback(session, media_table::playback_info::kPlaying);

    double presentCpuMs = 0;
    std::vector<Route> routes;
    {
        Bridge bridge;
        if (!bridge.Start(options, nullptr, nullptr)) {
            std::fprintf(stderr, "players_bench: the bridge did not start\n");
            return 1;
        }
        routes.push_back({"media session (stand-in's properties)",
                          [session](const std::wstring& title) {
                              const FakeMediaProperties properties{title.c_str(), L"", kArtist, kArtist, kAlbum, 1, 1};
                              FakeMediaSession_SetProperties(session, &properties);
                              return true;
                          },
                          {},
                          0});
        routes.push_back({"VLC (window title)",
                          [&](const std::wstring& title) {
                              return SetTitle(vlc.window, std::wstring(kArtist) + L" - " + title + L" - VLC media player");
                          },
                          {},
                          0});
        routes.push_back({"Winamp (window messages and memory)",
                          [&](const std::wstring& title) {
                              return Send(winamp.window, kPlay, {std::wstring(kArtist) + L" - " + title});
                          },
                          {},
                          0});
        routes.push_back({"AIMP (mapping and notices)",
                          [&](const std::wstring& title) { return Send(aimp.window, kPlay, {kAlbum, kArtist, title}); },
                          {},
                          0});
        routes.push_back({"Kodi (JSON-RPC notifications)",
                          [&](const std::wstring& title) { return Send(kodi.window, kPlay, {title, kArtist, kAlbum}); },
                          {},
                          0});

        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_NOTIFY, nullptr, &key, nullptr);
        const HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        int number = 0;
        const auto change = [&](Route& route, bool record) {
            // A track no source has had: each change is the one that
            // changed last, and is announced.
            const std::wstring title = L"Track #" + std::to_wstring(++number);
            LARGE_INTEGER start;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            const bool stored = route.change(title) && WaitForTitle(key, changed, title, kKeyTimeoutMs);
            QueryPerformanceCounter(&end);
            if (!stored) {
                ++route.lost;
            } else if (record) {
                route.milliseconds.push_back(SecondsBetween(start, end) * kMicrosecondsPerSecond /
                                             kMicrosecondsPerMillisecond);
            }
        };
        for (int i = 0; i < settings.warmUpCount; ++i) {
            for (Route& route : routes) {
                change(route, false);
            }
        }
        // Rounds rotate the order, so that no route always follows the same one.
        for (int round = 0; round < settings.roundCount; ++round) {
            for (std::size_t slot = 0; slot < routes.size(); ++slot) {
                change(routes[(static_cast<std::size_t>(round) + slot) % routes.size()], true);
            }
        }
        CloseHandle(changed);
        RegCloseKey(key);

        // Every stand-in present, none changing.
        presentCpuMs = IdleCpuMs(settings.idleMs);
    }

    StopChild(vlc.child, vlc.window, kStopTimeoutMs);
    StopChild(winamp.child, winamp.window, kStopTimeoutMs);
    StopChild(aimp.child, aimp.window, kStopTimeoutMs);
    StopChild(kodi.child, kodi.window, kStopTimeoutMs);
    for (const StandIn* standIn : {&vlc, &winamp, &aimp, &kodi}) {
        DeleteFileW(standIn->path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    StopChild(program, programWindow, kStopTimeoutMs);
    FakeMediaSession_Reset();
    fake_media::UnregisterFake();

    const Route& media = routes.front();
    const double mediaMedian = Median(media.milliseconds);
    const double mediaTail = Percentile(media.milliseconds, kP99Share);
    const std::string rounds = std::to_string(settings.roundCount) + " changes";
    for (const Route& route : routes) {
        ReportRow(kBenchmark, std::string("change to TrackBeacon's key, median / p99, ") + route.name + ", " + rounds,
                  MedianAndP99(route.milliseconds, "ms"), "", "");
    }
    int lost = 0;
    for (const Route& route : routes) {
        lost += route.lost;
    }
    for (auto it = routes.begin() + 1; it != routes.end(); ++it) {
        const double medianAbove = Median(it->milliseconds) - mediaMedian;
        const double tailAbove = Percentile(it->milliseconds, kP99Share) - mediaTail;
        ReportRow(kBenchmark, std::string(it->name) + " above the media session, median / p99",
                  Fixed(medianAbove, 1) + " / " + Fixed(tailAbove, 1) + " ms",
                  "<= " + Fixed(kAllowedAboveMediaMs, 0) + " ms",
                  Verdict(medianAbove <= kAllowedAboveMediaMs && tailAbove <= kAllowedAboveMediaMs));
    }
    ReportRow(kBenchmark, "changes that never reached the key", std::to_string(lost), "0", Verdict(lost == 0));
    const std::string idle = " over " + Fixed(settings.idleMs / 1000.0, 1) + " s";
    const std::string noTick = "0 ticks (< " + Fixed(kTickMs, 0) + " ms)";
    ReportRow(kBenchmark, "bridge idle CPU, every player absent" + idle, Fixed(absentCpuMs, 1) + " ms", noTick,
              Verdict(absentCpuMs >= 0.0 && absentCpuMs < kTickMs));
    ReportRow(kBenchmark, "bridge idle CPU, every stand-in present and unchanged" + idle,
              Fixed(presentCpuMs, 1) + " ms", noTick, Verdict(presentCpuMs >= 0.0 && presentCpuMs < kTickMs));
    return 0;
}
