// The tray program beside trackbeacon-status --serve, in one run: what each
// costs while nothing changes (CPU over a stretch of idling, both at once),
// their private bytes, handles and threads with 0 and 8 event streams open,
// and how long each takes from its start to the first answer of
// /status.json. Both host the same server; the tray adds its window, its
// icon, the keeping of TrackBeacon and the bridge, and runs here as a user
// starts it, with both of the bridge's sources on (under Wine the media
// session's class is missing, so that source says so and stays off).
#include "bench_http.h"
#include "child_process.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "server_child.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kStatusImage[] = L"trackbeacon-status.exe";
constexpr wchar_t kServeArguments[] = L"--serve --port 0";
constexpr wchar_t kTrayImage[] = L"trackbeacon-tray.exe";
constexpr wchar_t kTrayArguments[] = L"--port 0";
constexpr wchar_t kTrayWindowClass[] = L"TrackBeacon Tray";
constexpr wchar_t kTrayOverlayLine[] = L"overlay: http://";
// The tray's Quit, as its menu sends it (res/resource.h).
constexpr WPARAM kTrayQuitCommand = 218;
constexpr char kStatusTarget[] = "/status.json";
constexpr unsigned kStatusOk = 200;
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr DWORD kPollMs = 1;
constexpr UINT kSendTimeoutMs = 2000;
constexpr std::size_t kStateUnitCount = 8192;
constexpr double kMillisecondsPerSecond = 1e3;
constexpr double kMillisecondsPerTick = 10.0;  // Wine counts another process's CPU in 10 ms ticks
const int kStreamCounts[] = {0, 8};

struct Settings {
    int startCount;  // starts of each host, alternating
    DWORD idleMs;    // the stretch over which idle CPU is read
};
constexpr Settings kDefaultSettings{10, 60000};
constexpr Settings kSmokeSettings{1, 2000};

double MillisecondsSince(LARGE_INTEGER start)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return SecondsBetween(start, now) * kMillisecondsPerSecond;
}

// A running host of the server: its process and the port it serves.
struct Host {
    std::string name;
    ServerChild status;   // trackbeacon-status --serve
    ChildProcess tray;    // or the tray
    HWND trayWindow = nullptr;
    unsigned short port = 0;

    HANDLE process() const { return tray.info.hProcess != nullptr ? tray.info.hProcess : status.child.info.hProcess; }
    DWORD processId() const
    {
        return tray.info.hProcess != nullptr ? tray.info.dwProcessId : status.child.info.dwProcessId;
    }
};

// The port in the tray's state (WM_GETTEXT of its window), once it serves.
unsigned short TrayPort(HWND window)
{
    std::wstring state(kStateUnitCount, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, state.size(), reinterpret_cast<LPARAM>(state.data()),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
        return 0;
    }
    state.resize(copied);
    const std::size_t line = state.find(kTrayOverlayLine);
    if (line == std::wstring::npos) {
        return 0;
    }
    const std::size_t colon = state.find(L':', line + std::wcslen(kTrayOverlayLine));
    return colon == std::wstring::npos ? 0 : static_cast<unsigned short>(std::wcstoul(&state[colon + 1], nullptr, 10));
}

HWND TrayWindowOf(DWORD processId)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) {
            return window;
        }
    }
    return nullptr;
}

bool StartTray(Host& host)
{
    const std::wstring path = SiblingPath(kTrayImage);
    std::wstring commandLine = L"\"" + path + L"\" " + kTrayArguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &host.tray.info)) {
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + kStartTimeoutMs;
    while (GetTickCount64() < deadline && WaitForSingleObject(host.tray.info.hProcess, 0) == WAIT_TIMEOUT) {
        if (host.trayWindow == nullptr) {
            host.trayWindow = TrayWindowOf(host.tray.info.dwProcessId);
        }
        if (host.trayWindow != nullptr && (host.port = TrayPort(host.trayWindow)) != 0) {
            return true;
        }
        Sleep(kPollMs);
    }
    return false;
}

// Starts the host and waits for its first 200 to /status.json; the time
// from the start to that answer, or none.
std::optional<double> StartHost(Host& host, bool tray)
{
    host.name = tray ? "tray" : "trackbeacon-status --serve";
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const bool started = tray ? StartTray(host) : StartServer(host.status, kStatusImage, kServeArguments, kStartTimeoutMs);
    if (!started) {
        return std::nullopt;
    }
    host.port = tray ? host.port : host.status.port;
    const ULONGLONG deadline = GetTickCount64() + kStartTimeoutMs;
    while (GetTickCount64() < deadline) {
        try {
            BenchConnection connection(host.port);
            if (connection.Get(kStatusTarget) == kStatusOk) {
                return MillisecondsSince(start);
            }
        } catch (const std::exception&) {
            // not accepting yet
        }
        Sleep(kPollMs);
    }
    return std::nullopt;
}

void StopHost(Host& host)
{
    if (host.trayWindow != nullptr) {
        PostMessageW(host.trayWindow, WM_COMMAND, kTrayQuitCommand, 0);
        WaitForSingleObject(host.tray.info.hProcess, kStopTimeoutMs);
    }
    // Otherwise (and if the tray did not end) the destructors end them.
}

int Run(const Settings& settings)
{
    const std::string benchmark = "7 tray program (Wine)";
    // TrackBeacon runs, so the tray finds it and starts none.
    ChildProcess program;
    HWND window = nullptr;
    if (!StartChild(program, kImageName) || (window = WaitForWindow(kReceiverClassName, kStartTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "tray_bench: TrackBeacon.exe did not show its window\n");
        return 1;
    }

    // Starts, alternating between the two hosts so that both see the same machine.
    std::vector<double> startMs[2];
    for (int round = 0; round < settings.startCount; ++round) {
        for (const bool tray : {false, true}) {
            Host host;
            const std::optional<double> took = StartHost(host, tray);
            if (!took.has_value()) {
                std::fprintf(stderr, "tray_bench: %s did not answer /status.json\n", host.name.c_str());
                return 1;
            }
            startMs[tray ? 1 : 0].push_back(*took);
            StopHost(host);
        }
    }
    const std::string starts = std::to_string(settings.startCount);
    ReportRow(benchmark, "start to the first answer of /status.json, trackbeacon-status --serve, median of " + starts,
              Fixed(Median(startMs[0]), 1) + " ms", "", "");
    ReportRow(benchmark, "start to the first answer of /status.json, tray, median of " + starts,
              Fixed(Median(startMs[1]), 1) + " ms", "", "");
    ReportRow(benchmark, "start to the first answer, tray / trackbeacon-status --serve",
              Fixed(Median(startMs[1]) / Median(startMs[0]), 2), "", "");

    // Both hosts at once, each with its streams.
    Host hosts[2];
    for (const bool tray : {false, true}) {
        if (!StartHost(hosts[tray ? 1 : 0], tray).has_value()) {
            std::fprintf(stderr, "tray_bench: %s did not start\n", hosts[tray ? 1 : 0].name.c_str());
            return 1;
        }
    }
    std::vector<std::unique_ptr<BenchConnection>> streams[2];
    const std::string idleSeconds = Fixed(settings.idleMs / kMillisecondsPerSecond, 0) + " s";
    for (const int streamCount : kStreamCounts) {
        for (int index = 0; index < 2; ++index) {
            if (!OpenStreams(hosts[index].port, streamCount, streams[index])) {
                std::fprintf(stderr, "tray_bench: an event stream of %s did not open\n", hosts[index].name.c_str());
                return 1;
            }
        }
        if (streamCount == 0) {
            // Idle: nothing changes, no stream is open, both at once.
            double before[2];
            for (int index = 0; index < 2; ++index) {
                before[index] = CpuMilliseconds(hosts[index].process());
            }
            Sleep(settings.idleMs);  // the measured stretch of idling, not a wait for anything
            for (int index = 0; index < 2; ++index) {
                const double used = CpuMilliseconds(hosts[index].process()) - before[index];
                ReportRow(benchmark, "CPU over " + idleSeconds + " idle, nothing changing, " + hosts[index].name,
                          Fixed(used, 1) + " ms (" + Fixed(used / kMillisecondsPerTick, 0) + " ticks)",
                          index == 1 ? "0 ticks" : "", index == 1 ? Verdict(used < kMillisecondsPerTick) : "");
            }
        }
        for (int index = 0; index < 2; ++index) {
            const Footprint footprint = ReadFootprint(hosts[index].process());
            ReportRow(benchmark,
                      "private bytes / handles / threads with " + std::to_string(streamCount) + " streams, " +
                          hosts[index].name,
                      KiB(footprint.privateBytes) + " / " + std::to_string(footprint.handleCount) + " / " +
                          std::to_string(ThreadCountOf(hosts[index].processId())),
                      "", "");
        }
    }
    for (auto& open : streams) {
        open.clear();
    }
    for (Host& host : hosts) {
        StopHost(host);
    }
    StopChild(program, window, kStopTimeoutMs);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    try {
        return Run(smoke ? kSmokeSettings : kDefaultSettings);
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "tray_bench: %s\n", problem.what());
        return 1;
    }
}
