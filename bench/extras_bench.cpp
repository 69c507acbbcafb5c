// What the media session's extras cost the bridge, in one run:
// - a cover per track, from the stand-in's thumbnail stream to cover.png
//   (read through Windows.Storage.Streams as the bridge reads it, decode,
//   Spotify's band found and cut, encode, the file replaced in one step),
//   beside the replace alone and a bare write of the same number of bytes,
//   interleaved round by round;
// - the bridge's CPU over a quiet time while a track plays with its timeline
//   and cover, first with nothing reported, then with the player reporting
//   its position every second on course, beside the same reports with no
//   bridge following them; and how often the extras key was written
//   meanwhile (it should not be).
//
// The bridge runs in this process with the media session's source alone, as
// trackbeacon-send --follow --from media runs it; TrackBeacon runs beside it.
// Only the ratios and the ticks mean much; the absolute figures are this
// machine's and Wine's.
#include "bridge.h"
#include "child_process.h"
#include "com_ref.h"
#include "cover_file.h"
#include "extras_contract.h"
#include "fake_media_session.h"
#include "fake_registration.h"
#include "media_session_table.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "storage_streams_abi.h"
#include "support/image_files.h"
#include "support/thumbnail_pixels.h"
#include "thumbnail_reader.h"
#include "winrt_functions.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kBenchmark[] = "11 media extras (Wine)";
constexpr DWORD kWindowTimeoutMs = 10'000;
constexpr DWORD kStopTimeoutMs = 10'000;
constexpr DWORD kCoverTimeoutMs = 10'000;
constexpr DWORD kReportEveryMs = 1000;
// After its first announcement the bridge is left this long to read the
// cover and write the extras before its idle time is measured.
constexpr DWORD kStartSettleMs = 2000;
constexpr double kMillisecondsPerSecond = 1e3;
// Wine counts CPU time in the kernel's ticks of 10 ms.
constexpr double kTickMs = 10.0;
constexpr long long kTicksPerSecond = 10'000'000;
// A track of 4:01, 5 s into the player's timeline.
constexpr long long kStartTicks = 5 * kTicksPerSecond;
constexpr long long kEndTicks = 246 * kTicksPerSecond;

struct Settings {
    int warmUpCount;
    int roundCount;  // covers, each beside a replace and a bare write
    DWORD idleMs;
};
constexpr Settings kDefaultSettings{5, 200, 60'000};
constexpr Settings kSmokeSettings{1, 5, 3000};

long long NowFileTime()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<long long>(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

double MillisecondsSince(LARGE_INTEGER start)
{
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    return SecondsBetween(start, end) * kMillisecondsPerSecond;
}

std::wstring BenchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"trackbeacon-extras-bench-" + std::to_wstring(GetCurrentProcessId());
}

// The bytes written to a new file and closed, nothing more.
bool BareWrite(const std::wstring& path, const std::vector<std::uint8_t>& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
                       written == bytes.size();
    CloseHandle(file);
    return whole;
}

// The covers the reader hands back, one at a time.
struct CoverSlot {
    std::mutex mutex;
    std::optional<CoverOutcome> outcome;
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

struct CoverFigures {
    std::vector<double> cover, replace, bare;
    int failed = 0;
    std::size_t coverByteCount = 0;
};

CoverFigures MeasureCovers(const Settings& settings, const std::vector<std::uint8_t>& thumbnail,
                           const std::wstring& folder)
{
    CoverFigures figures;
    WinRtFunctions functions;
    if (!functions.Load()) {
        figures.failed = 1;
        return figures;
    }
    CoverSlot slot;
    ThumbnailReader reader(functions, [&slot](std::uint64_t, CoverOutcome outcome) {
        {
            const std::lock_guard lock(slot.mutex);
            slot.outcome = std::move(outcome);
        }
        SetEvent(slot.done);
    });
    const std::wstring coverPath = folder + L"\\cover.png";
    const std::wstring replacedPath = folder + L"\\replaced.png";
    const std::wstring barePath = folder + L"\\bare.png";
    const FakeThumbnail made{thumbnail.data(), thumbnail.size(), 0, 1};
    std::uint64_t ticket = 0;
    for (int round = -settings.warmUpCount; round < settings.roundCount; ++round) {
        const bool record = round >= 0;
        auto reference = ComRef<media_abi::IRandomAccessStreamReference>::Adopt(
            static_cast<media_abi::IRandomAccessStreamReference*>(FakeMediaSession_MakeThumbnail(&made)));
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        reader.Read(std::move(reference), ++ticket);
        std::optional<CoverOutcome> outcome;
        if (WaitForSingleObject(slot.done, kCoverTimeoutMs) == WAIT_OBJECT_0) {
            const std::lock_guard lock(slot.mutex);
            outcome = std::move(slot.outcome);
        }
        if (!outcome || !*outcome || ReplaceCoverFile(coverPath, *(*outcome)->png) != ERROR_SUCCESS) {
            ++figures.failed;
            continue;
        }
        const double coverMs = MillisecondsSince(start);
        const std::vector<std::uint8_t>& png = *(*outcome)->png;
        figures.coverByteCount = png.size();

        QueryPerformanceCounter(&start);
        const bool replaced = ReplaceCoverFile(replacedPath, png) == ERROR_SUCCESS;
        const double replaceMs = MillisecondsSince(start);
        QueryPerformanceCounter(&start);
        const bool written = BareWrite(barePath, png);
        const double bareMs = MillisecondsSince(start);
        if (!replaced || !written) {
            ++figures.failed;
        } else if (record) {
            figures.cover.push_back(coverMs);
            figures.replace.push_back(replaceMs);
            figures.bare.push_back(bareMs);
        }
    }
    reader.Stop();
    CloseHandle(slot.done);
    for (const std::wstring* path : {&coverPath, &replacedPath, &barePath}) {
        DeleteFileW(path->c_str());
    }
    return figures;
}

// The player's report of where it is now: on the course of the last one.
FakeTimeline TimelineNow(long long startedAt)
{
    const long long now = NowFileTime();
    return FakeTimeline{kStartTicks, kEndTicks, kStartTicks, kEndTicks, kStartTicks + (now - startedAt), now};
}

struct IdleFigures {
    double quietCpuMs = 0;      // the bridge, nothing reported
    double reportingCpuMs = 0;  // the bridge, the position reported every second
    double floorCpuMs = 0;      // no bridge, the position reported every second
    int writes = 0;             // of the extras key while the position kept pace
    int reports = 0;
    bool started = false;
};

// The whole process's CPU over idleMs, counting each change of the extras
// key; with report, the player reports its place each kReportEveryMs (else
// this thread sleeps throughout).
double CpuOver(DWORD idleMs, bool report, int session, long long startedAt, HKEY extras, HANDLE changed,
               IdleFigures& figures)
{
    const double before = CpuMilliseconds(GetCurrentProcess());
    const ULONGLONG end = GetTickCount64() + idleMs;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const ULONGLONG leftMs = end - now;
        const auto waitMs = static_cast<DWORD>(report ? std::min<ULONGLONG>(leftMs, kReportEveryMs) : leftMs);
        if (WaitForSingleObject(changed, waitMs) == WAIT_OBJECT_0) {
            ++figures.writes;
            RegNotifyChangeKeyValue(extras, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
        } else if (report) {
            const FakeTimeline timeline = TimelineNow(startedAt);
            FakeMediaSession_SetTimeline(session, &timeline);
            ++figures.reports;
        }
    }
    return CpuMilliseconds(GetCurrentProcess()) - before;
}

IdleFigures MeasureIdle(const Settings& settings, const std::vector<std::uint8_t>& thumbnail)
{
    IdleFigures figures;
    const int session = FakeMediaSession_AddSession(L"Spotify.exe");
    const long long startedAt = NowFileTime() - 60 * kTicksPerSecond;
    const FakeTimeline timeline = TimelineNow(startedAt);
    FakeMediaSession_SetTimeline(session, &timeline);
    const FakeMediaProperties properties{L"Morning Light Over the Harbour", L"", L"The Example Ensemble",
                                         L"The Example Ensemble", L"Songs for Quiet Rooms", 1, 1};
    const FakeThumbnail made{thumbnail.data(), thumbnail.size(), 0, 1};
    FakeMediaSession_SetTrack(session, &properties, &made);
    FakeMediaSession_SetCurrent(session);
    FakeMediaSession_SetPlayback(session, media_table::playback_info::kPlaying);

    HKEY extras = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kExtrasKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_NOTIFY,
                    nullptr, &extras, nullptr);
    const HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE announced = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BridgeOptions options;
    options.messenger = false;
    options.players = false;
    {
        Bridge bridge;
        if (bridge.Start(options, [announced](const BridgeTrack&) { SetEvent(announced); }, nullptr) &&
            WaitForSingleObject(announced, kWindowTimeoutMs) == WAIT_OBJECT_0) {
            figures.started = true;
            Sleep(kStartSettleMs);
            RegNotifyChangeKeyValue(extras, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
            figures.quietCpuMs = CpuOver(settings.idleMs, false, session, startedAt, extras, changed, figures);
            figures.reportingCpuMs = CpuOver(settings.idleMs, true, session, startedAt, extras, changed, figures);
        }
    }
    if (figures.started) {
        // The same reports with nobody following them: what the stand-in and
        // this thread cost of the figure above.
        IdleFigures unfollowed;
        figures.floorCpuMs = CpuOver(settings.idleMs, true, session, startedAt, extras, changed, unfollowed);
    }
    CloseHandle(announced);
    CloseHandle(changed);
    RegCloseKey(extras);
    FakeMediaSession_RemoveSession(session);
    return figures;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;

    const image_files::Com com;
    // Spotify's 300 x 300 with its band: the cover found, cut and encoded.
    const std::vector<std::uint8_t> thumbnail = image_files::Encoded(thumbnail::Banded(), image_files::Format::Png);
    if (thumbnail.empty() || fake_media::RegisterFake() != ERROR_SUCCESS) {
        std::fprintf(stderr, "extras_bench: the media session's stand-in could not be registered\n");
        return 1;
    }
    FakeMediaSession_Reset();
    const std::wstring folder = BenchFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    const CoverFigures covers = MeasureCovers(settings, thumbnail, folder);
    RemoveDirectoryW(folder.c_str());

    ChildProcess program;
    HWND programWindow = nullptr;
    if (!StartChild(program, kImageName) ||
        (programWindow = WaitForWindow(kReceiverClassName, kWindowTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "extras_bench: TrackBeacon did not show its window\n");
        fake_media::UnregisterFake();
        return 1;
    }
    const IdleFigures idle = MeasureIdle(settings, thumbnail);
    StopChild(program, programWindow, kStopTimeoutMs);
    FakeMediaSession_Reset();
    fake_media::UnregisterFake();
    if (!idle.started) {
        std::fprintf(stderr, "extras_bench: the bridge did not start\n");
        return 1;
    }

    const std::string rounds = std::to_string(settings.roundCount) + " tracks";
    const std::string sized = "a 300 x 300 PNG with Spotify's band, " + std::to_string(thumbnail.size()) +
                              " bytes, to a " + std::to_string(covers.coverByteCount) + "-byte cover";
    ReportRow(kBenchmark, "cover per track, stream to cover.png (read, decode, cut, encode, replace), median / p99, " +
                              sized + ", " + rounds,
              MedianAndP99(covers.cover, "ms"), "", "");
    ReportRow(kBenchmark, "cover.png replaced alone (temporary file, flush, move), median / p99",
              MedianAndP99(covers.replace, "ms"), "", "");
    ReportRow(kBenchmark, "bare write of the cover's bytes, median / p99", MedianAndP99(covers.bare, "ms"), "", "");
    const double bareMedian = Median(covers.bare);
    if (bareMedian > 0.0) {
        ReportRow(kBenchmark, "cover per track / bare write, median",
                  Fixed(Median(covers.cover) / bareMedian, 1) + " x", "", "");
        ReportRow(kBenchmark, "replace alone / bare write, median",
                  Fixed(Median(covers.replace) / bareMedian, 1) + " x", "", "");
    }
    ReportRow(kBenchmark, "covers that failed", std::to_string(covers.failed), "0", Verdict(covers.failed == 0));
    const std::string over = " over " + Fixed(settings.idleMs / kMillisecondsPerSecond, 1) + " s";
    const std::string noTick = "0 ticks (< " + Fixed(kTickMs, 0) + " ms)";
    ReportRow(kBenchmark, "bridge idle CPU, a track playing with timeline and cover, nothing reported" + over,
              Fixed(idle.quietCpuMs, 1) + " ms", noTick, Verdict(idle.quietCpuMs >= 0.0 && idle.quietCpuMs < kTickMs));
    ReportRow(kBenchmark,
              "bridge idle CPU, the same with its position reported every second on course (" +
                  std::to_string(idle.reports) + " reports, the stand-in's and this thread's share included)" + over,
              Fixed(idle.reportingCpuMs, 1) + " ms", noTick,
              Verdict(idle.reportingCpuMs >= 0.0 && idle.reportingCpuMs < kTickMs));
    ReportRow(kBenchmark, "the same reports with no bridge following them (the floor)" + over,
              Fixed(idle.floorCpuMs, 1) + " ms", "", "");
    ReportRow(kBenchmark, "extras key writes while the position kept pace", std::to_string(idle.writes), "0",
              Verdict(idle.writes == 0));
    return 0;
}
