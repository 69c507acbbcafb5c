// What TrackBeacon costs the machine while it runs: the size of its file, its
// private bytes and handles when idle and after many announcements, the CPU
// it uses while idle, and how long it takes from CreateProcessW to a window a
// player can find, beside the registry floor receiver.
#include "child_process.h"
#include "floor_classes.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "typical_announcement.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr DWORD kInputIdleTimeoutMs = 10000;
constexpr double kMillisecondsPerSecond = 1000.0;
// The report rows spell this limit out as "<= 64 KiB", so the two must change together.
constexpr SIZE_T kAllowedGrowthBytes = 64 * 1024;
// Sent before the loaded stretch in both modes, so that memory taken by the first announcements is
// not counted as growth per announcement.
constexpr int kWarmUpAnnouncements = 1000;

struct Settings {
    int startCount;             // starts of each receiver
    int announcementCount;      // sent between the two footprint readings
    DWORD idleMs;               // idle time over which CPU is read
};
constexpr Settings kDefaultSettings{10, 100000, 10000};
constexpr Settings kSmokeSettings{1, 100, 200};

// Sends the same block count times and returns how many answers were not 0. SendMessageW returns
// only once the receiver has handled the message, so a footprint read afterwards covers every
// announcement, with none still queued.
int SendTypical(HWND window, int count)
{
    COPYDATASTRUCT block{};
    block.cbData = kTypicalAnnouncementByteCount;
    // The cast only satisfies the non-const lpData field; WM_COPYDATA hands the receiving process
    // a copy, so the constant itself is not written to.
    block.lpData = const_cast<char16_t*>(kTypicalAnnouncement);
    int nonZeroResults = 0;
    for (int i = 0; i < count; ++i) {
        if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)) != 0) {
            ++nonZeroResults;
        }
    }
    return nonZeroResults;
}

// Milliseconds from CreateProcessW until FindWindowW finds the class; -1 when
// the receiver did not start. The receiver is closed again afterwards.
double StartToWindowMs(const wchar_t* imageName, const wchar_t* className)
{
    ChildProcess child;
    LARGE_INTEGER start;
    LARGE_INTEGER found;
    // The clock starts before StartChild so that creating the process is part of the figure.
    QueryPerformanceCounter(&start);
    if (!StartChild(child, imageName)) {
        return -1.0;
    }
    // A tight poll: a sleep between looks would round every figure up to the
    // timer's tick.
    const ULONGLONG deadline = GetTickCount64() + kWindowTimeoutMs;
    HWND window = nullptr;
    while ((window = FindWindowW(className, nullptr)) == nullptr && GetTickCount64() < deadline) {
        SwitchToThread();
    }
    // Read before StopChild, so the time to close the receiver stays out of the result.
    QueryPerformanceCounter(&found);
    StopChild(child, window, kStopTimeoutMs);
    return window == nullptr ? -1.0 : SecondsBetween(start, found) * kMillisecondsPerSecond;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;
    const std::string benchmark = "4 footprint (Wine)";

    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (GetFileAttributesExW(SiblingPath(kImageName).c_str(), GetFileExInfoStandard, &file)) {
        // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 make 4 GiB.
        // The widening has to come before the shift, or the high half would be lost.
        const ULONGLONG byteCount = (static_cast<ULONGLONG>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
        ReportRow(benchmark, "TrackBeacon.exe file size", KiB(static_cast<SIZE_T>(byteCount)), "", "");
    }

    // Start-up, alternating the two receivers so that both see the same machine.
    std::vector<double> programMs;
    std::vector<double> floorMs;
    for (int i = 0; i < settings.startCount; ++i) {
        // Each call closes its receiver before the next start. One left running would be found by
        // its class at once and make the following start look almost instant.
        programMs.push_back(StartToWindowMs(kImageName, kReceiverClassName));
        floorMs.push_back(StartToWindowMs(kRegistryFloorImage, kRegistryFloorClassName));
    }
    const double programStart = Median(programMs);
    const double floorStart = Median(floorMs);
    const std::string starts = ", median of " + std::to_string(settings.startCount);
    ReportRow(benchmark, "CreateProcessW to window, TrackBeacon" + starts, Fixed(programStart, 1) + " ms", "", "");
    ReportRow(benchmark, "CreateProcessW to window, registry floor" + starts, Fixed(floorStart, 1) + " ms", "",
              "");
    ReportRow(benchmark, "start-up, TrackBeacon / registry floor", Fixed(programStart / floorStart, 2), "", "");

    ChildProcess program;
    HWND window = nullptr;
    if (!StartChild(program, kImageName) || (window = WaitForWindow(kReceiverClassName, kWindowTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "footprint_bench: TrackBeacon.exe did not show its window within %lu ms\n",
                     kWindowTimeoutMs);
        return 1;
    }
    // The window can be found before the program has finished starting. Waiting until it is idle
    // for input keeps that remaining work out of the idle readings.
    WaitForInputIdle(program.info.hProcess, kInputIdleTimeoutMs);

    // Taken before any announcement is sent, since this is the baseline for the growth from idle
    // and for the handle count.
    const Footprint idle = ReadFootprint(program.info.hProcess);
    const double cpuBeforeIdle = CpuMilliseconds(program.info.hProcess);
    Sleep(settings.idleMs);  // the measured stretch of idling, not a wait for anything
    const double cpuIdle = CpuMilliseconds(program.info.hProcess) - cpuBeforeIdle;

    int nonZeroResults = SendTypical(window, kWarmUpAnnouncements);
    const Footprint warm = ReadFootprint(program.info.hProcess);
    // Read after the warm-up, so the CPU figure covers only the announcements named in its row:
    // 100000 by default, not 101000.
    const double cpuBeforeLoad = CpuMilliseconds(program.info.hProcess);
    nonZeroResults += SendTypical(window, settings.announcementCount);
    const double cpuLoad = CpuMilliseconds(program.info.hProcess) - cpuBeforeLoad;
    // Has to come before StopChild, while the process still holds the memory and handles being
    // measured.
    const Footprint loaded = ReadFootprint(program.info.hProcess);
    StopChild(program, window, kStopTimeoutMs);

    const std::string count = std::to_string(settings.announcementCount);
    const std::string warmName = "after " + std::to_string(kWarmUpAnnouncements) + " announcements";
    const std::string loadName = "after " + std::to_string(kWarmUpAnnouncements) + " + " + count;
    ReportRow(benchmark, "private bytes: idle / " + warmName + " / " + loadName,
              KiB(idle.privateBytes) + " / " + KiB(warm.privateBytes) + " / " + KiB(loaded.privateBytes), "", "");
    // The limit is added to the earlier reading rather than the readings subtracted: SIZE_T is
    // unsigned, so a process that shrank would wrap to a huge growth. From 1000 KiB after the
    // warm-up, up to 1064 KiB passes.
    ReportRow(benchmark, "private bytes growth over the " + count + " announcements",
              SignedKiB(warm.privateBytes, loaded.privateBytes), "<= 64 KiB",
              Verdict(loaded.privateBytes <= warm.privateBytes + kAllowedGrowthBytes));
    // Stricter than the row above, because whatever the warm-up itself allocated counts here too.
    ReportRow(benchmark, "private bytes growth from idle", SignedKiB(idle.privateBytes, loaded.privateBytes),
              "<= 64 KiB", Verdict(loaded.privateBytes <= idle.privateBytes + kAllowedGrowthBytes));
    ReportRow(benchmark, "working set: idle / " + warmName + " / " + loadName,
              KiB(idle.workingSetBytes) + " / " + KiB(warm.workingSetBytes) + " / " + KiB(loaded.workingSetBytes),
              "", "");
    // Judged against the idle count with no allowance, so a single handle opened by the first
    // announcement and kept would fail it.
    ReportRow(benchmark, "handles: idle / " + warmName + " / " + loadName,
              std::to_string(idle.handleCount) + " / " + std::to_string(warm.handleCount) + " / " +
                  std::to_string(loaded.handleCount),
              "no growth", Verdict(loaded.handleCount <= idle.handleCount));
    // Two equal readings subtract to exactly 0.0, so the exact comparison holds; one counted tick
    // of CPU time is enough to fail the row.
    ReportRow(benchmark, "CPU time over " + Fixed(settings.idleMs / kMillisecondsPerSecond, 1) + " s idle",
              Fixed(cpuIdle, 1) + " ms", "0 ms", Verdict(cpuIdle == 0.0));
    // A counter that never moved would also give 0 ms for the idle row; a figure above 0 here
    // rules that out.
    ReportRow(benchmark, "CPU time over the " + count + " announcements (shows the reading works)",
              Fixed(cpuLoad, 0) + " ms", "", "");
    ReportRow(benchmark, "SendMessageW results other than 0", std::to_string(nonZeroResults), "0",
              Verdict(nonZeroResults == 0));
    return 0;
}
