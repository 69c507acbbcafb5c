// What the bridge (trackbeacon-send --follow) costs beside TrackBeacon.exe,
// all in one run, the measures interleaved round by round:
// - how long a player's SendMessageW waits: TrackBeacon's own announcement
//   walked through every window of the class, the bridge's first, against
//   the same walk past the bridge's window to TrackBeacon's alone; and
//   another player's announcement on the bridge's window against the
//   transport floor (answers 0 at once) and TrackBeacon's own (drops it);
// - from the bridge's receipt of a new track to TrackBeacon's key;
// - the bridge's CPU while nothing changes, and its memory and handles over
//   many changes.
// Only the ratios mean much; the absolute figures are this machine's and Wine's.
#include "child_process.h"
#include "floor_classes.h"
#include "key_wait.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "typical_announcement.h"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kBridgeImage[] = L"trackbeacon-send.exe";
constexpr wchar_t kBridgeArguments[] = L"--follow --from messenger --quiet";
constexpr char kBenchmark[] = "8 bridge (Wine)";
constexpr DWORD kWindowTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr DWORD kKeyTimeoutMs = 10000;
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr double kTargetWaitRatio = 1.05;
// Wine counts another process's CPU time in the kernel's ticks of 10 ms.
constexpr double kTickMs = 10.0;
constexpr SIZE_T kAllowedGrowthBytes = 64 * 1024;
constexpr DWORD kAllowedHandleGrowth = 0;

struct Settings {
    int warmUpCount;
    int roundCount;   // of the four waits
    int changeCount;  // new tracks through the bridge, each waited for in the key
    DWORD idleMs;
};
constexpr Settings kDefaultSettings{200, 3000, 10000, 60000};
constexpr Settings kSmokeSettings{5, 10, 20, 500};

// The typical announcement under an empty tag, as most other players send
// it: TrackBeacon drops it, the bridge passes it on.
constexpr char16_t kOtherPlayerAnnouncement[] =
    u"\\0Music\\01\\0{0} - {1}\\0Morning Light Over the Harbour\\0The Example Ensemble\\0"
    u"Songs for Quiet Rooms\\0";

std::wstring OtherPlayerTrack(const std::wstring& title)
{
    return L"\\0Music\\01\\0{0}\\0" + title + L"\\0The Example Ensemble\\0Songs for Quiet Rooms\\0";
}

LRESULT Send(HWND window, const void* data, DWORD byteCount)
{
    COPYDATASTRUCT block{};
    block.cbData = byteCount;
    block.lpData = const_cast<void*>(data);
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
}

// The first top-level window of the class that belongs to the process.
HWND WindowOf(const ChildProcess& child)
{
    return WaitForWindowOf(kReceiverClassName, child.info.dwProcessId, kWindowTimeoutMs);
}

// One way of sending, and the waits it gave.
struct Wait {
    const char* name;
    std::vector<double> microseconds;
    int nonZeroResults = 0;
};

template <typename Sending>
void Measure(Wait& wait, Sending sending, bool record)
{
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    wait.nonZeroResults += sending();
    QueryPerformanceCounter(&end);
    if (record) {
        wait.microseconds.push_back(SecondsBetween(start, end) * kMicrosecondsPerSecond);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;

    // The bridge first: TrackBeacon's newer window then goes ahead of any
    // older one that is not topmost, and the bridge must stay ahead of it.
    ChildProcess bridge;
    ChildProcess program;
    ChildProcess transportFloor;
    HWND bridgeWindow = nullptr;
    HWND programWindow = nullptr;
    HWND floorWindow = nullptr;
    if (!StartChild(bridge, kBridgeImage, kBridgeArguments) || (bridgeWindow = WindowOf(bridge)) == nullptr ||
        !StartChild(program, kImageName) || (programWindow = WindowOf(program)) == nullptr ||
        !StartChild(transportFloor, kTransportFloorImage) ||
        (floorWindow = WaitForWindow(kTransportFloorClassName, kWindowTimeoutMs)) == nullptr) {
        std::fprintf(stderr,
                     "bridge_bench: the bridge, TrackBeacon or the floor did not show its window within %lu ms\n",
                     kWindowTimeoutMs);
        return 1;
    }
    const bool bridgeFirst = FindWindowW(kReceiverClassName, nullptr) == bridgeWindow;

    // A player that walks every window of the class, as most do; the walk
    // alone passes the bridge's window by, so that both pay for the walk.
    const auto walk = [bridgeWindow](bool pastBridge) {
        int nonZero = 0;
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, kReceiverClassName, nullptr)) != nullptr) {
            if (!(pastBridge && window == bridgeWindow)) {
                nonZero += Send(window, kTypicalAnnouncement, kTypicalAnnouncementByteCount) != 0 ? 1 : 0;
            }
        }
        return nonZero;
    };
    const auto other = [](HWND window) {
        return Send(window, kOtherPlayerAnnouncement, sizeof(kOtherPlayerAnnouncement)) != 0 ? 1 : 0;
    };
    Wait walked{"ZUNE announcement, every window of the class (the bridge's, then TrackBeacon's)", {}, 0};
    Wait alone{"ZUNE announcement, the same walk past the bridge's window (TrackBeacon alone)", {}, 0};
    Wait onBridge{"another tag's announcement, the bridge's window", {}, 0};
    Wait onFloor{"another tag's announcement, the transport floor's window", {}, 0};
    Wait onProgram{"another tag's announcement, TrackBeacon's window (dropped)", {}, 0};
    Wait* const waits[] = {&walked, &alone, &onBridge, &onFloor, &onProgram};
    const std::function<int()> sendings[] = {
        [&] { return walk(false); }, [&] { return walk(true); }, [&] { return other(bridgeWindow); },
        [&] { return other(floorWindow); }, [&] { return other(programWindow); }};
    constexpr int kWaitCount = sizeof(waits) / sizeof(waits[0]);
    for (int i = 0; i < settings.warmUpCount; ++i) {
        for (int slot = 0; slot < kWaitCount; ++slot) {
            Measure(*waits[slot], sendings[slot], false);
        }
    }
    // Rounds rotate the order, so that no way of sending always follows the same one.
    for (int round = 0; round < settings.roundCount; ++round) {
        for (int slot = 0; slot < kWaitCount; ++slot) {
            const int which = (round + slot) % kWaitCount;
            Measure(*waits[which], sendings[which], true);
        }
    }

    // New tracks through the bridge, each until TrackBeacon has stored it.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_NOTIFY,
                    nullptr, &key, nullptr);
    const HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::vector<double> toKey;
    int lost = 0;
    const auto change = [&](int number, bool record) {
        const std::wstring title = L"Bridged track #" + std::to_wstring(number);
        const std::wstring text = OtherPlayerTrack(title);
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        Send(bridgeWindow, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        const bool stored = WaitForTitle(key, changed, title, kKeyTimeoutMs);
        QueryPerformanceCounter(&end);
        if (!stored) {
            ++lost;
        } else if (record) {
            toKey.push_back(SecondsBetween(start, end) * kMicrosecondsPerSecond);
        }
    };
    // Whatever the bridge sets up once, it has set up before the first reading.
    int number = 0;
    for (; number < settings.warmUpCount; ++number) {
        change(number, false);
    }
    // Read at the start, half-way and at the end: a lock that is first
    // contended half-way through may take a handle once, under Wine as on
    // Windows; what grows with the changes grows in the second half too.
    const Footprint before = ReadFootprint(bridge.info.hProcess);
    Footprint halfWay;
    for (int measured = 0; measured < settings.changeCount; ++measured) {
        if (measured == settings.changeCount / 2) {
            halfWay = ReadFootprint(bridge.info.hProcess);
        }
        change(number++, true);
    }
    const Footprint after = ReadFootprint(bridge.info.hProcess);

    // Nothing changes: the bridge's CPU time, read before and after.
    const double cpuBefore = CpuMilliseconds(bridge.info.hProcess);
    Sleep(settings.idleMs);
    const double idleCpuMs = CpuMilliseconds(bridge.info.hProcess) - cpuBefore;

    CloseHandle(changed);
    RegCloseKey(key);
    StopChild(program, programWindow, kStopTimeoutMs);
    StopChild(transportFloor, floorWindow, kStopTimeoutMs);
    // The bridge's window ignores a close; it ends with its process.

    const std::string rounds = std::to_string(settings.roundCount) + " sends";
    ReportRow(kBenchmark, "the bridge's window first of its class, TrackBeacon started after it",
              bridgeFirst ? "yes" : "no", "yes", Verdict(bridgeFirst));
    for (const Wait* wait : waits) {
        ReportRow(kBenchmark, std::string(wait->name) + ", median / p99, " + rounds,
                  MedianAndP99(wait->microseconds, "us"), "", "");
    }
    const double walkedRatio = Median(walked.microseconds) / Median(alone.microseconds);
    ReportRow(kBenchmark, "ZUNE sender's wait with the bridge / TrackBeacon alone, median", Fixed(walkedRatio, 3),
              "<= " + Fixed(kTargetWaitRatio, 2), Verdict(walkedRatio <= kTargetWaitRatio));
    ReportRow(kBenchmark, "ZUNE sender's wait with the bridge / TrackBeacon alone, p99",
              Fixed(Percentile(walked.microseconds, kP99Share) / Percentile(alone.microseconds, kP99Share), 3), "",
              "");
    const double floorRatio = Median(onBridge.microseconds) / Median(onFloor.microseconds);
    ReportRow(kBenchmark, "wait on the bridge's window / on the transport floor's, another tag, median",
              Fixed(floorRatio, 3), "<= " + Fixed(kTargetWaitRatio, 2), Verdict(floorRatio <= kTargetWaitRatio));
    ReportRow(kBenchmark, "wait on the bridge's window / on TrackBeacon's, another tag, median",
              Fixed(Median(onBridge.microseconds) / Median(onProgram.microseconds), 3), "", "");
    int nonZero = 0;
    for (const Wait* wait : waits) {
        nonZero += wait->nonZeroResults;
    }
    ReportRow(kBenchmark, "SendMessageW results other than 0", std::to_string(nonZero), "0", Verdict(nonZero == 0));

    ReportRow(kBenchmark,
              "bridge's receipt to TrackBeacon's key, median / p99, " + std::to_string(toKey.size()) + " changes",
              MedianAndP99(toKey, "us"), "", "");
    ReportRow(kBenchmark, "changes that never reached the key", std::to_string(lost), "0", Verdict(lost == 0));
    ReportRow(kBenchmark, "bridge idle CPU over " + Fixed(settings.idleMs / 1000.0, 1) + " s",
              Fixed(idleCpuMs, 1) + " ms", "0 ticks (< " + Fixed(kTickMs, 0) + " ms)", Verdict(idleCpuMs >= 0.0 && idleCpuMs < kTickMs));
    const std::string changes = std::to_string(settings.changeCount) + " changes";
    ReportRow(kBenchmark, "bridge private bytes at the start / half-way / end of " + changes,
              KiB(before.privateBytes) + " / " + KiB(halfWay.privateBytes) + " / " + KiB(after.privateBytes), "", "");
    const bool memoryFlat = after.privateBytes <= before.privateBytes + kAllowedGrowthBytes;
    ReportRow(kBenchmark, "bridge private bytes growth over " + changes,
              SignedKiB(before.privateBytes, after.privateBytes), "<= " + KiB(kAllowedGrowthBytes),
              Verdict(memoryFlat));
    const bool handlesFlat = after.handleCount <= halfWay.handleCount + kAllowedHandleGrowth;
    ReportRow(kBenchmark, "bridge handles at the start / half-way / end of " + changes,
              std::to_string(before.handleCount) + " / " + std::to_string(halfWay.handleCount) + " / " +
                  std::to_string(after.handleCount),
              "none more in the second half", Verdict(handlesFlat));
    return 0;
}
