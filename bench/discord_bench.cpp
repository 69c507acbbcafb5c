// What the Discord presence costs, in-process as the tray and
// trackbeacon-status run it, against the stand-in Discord of the tests:
// - its CPU over a quiet spell with Discord absent (it tries the pipes again
//   and again) and with Discord there and nothing changing;
// - from Update() to the frame's arrival at the stand-in, each change spaced
//   beyond the rate rule so that none is held back, beside a bare client
//   that writes the same frame into a pipe of its own (the transport floor);
// - the whole way as the hosts run it: from an announcement's SendMessageW
//   return (TrackBeacon.exe has written its key) through the reading library
//   in trackbeacon-status --discord, a child, to the frame at the stand-in,
//   spaced likewise, beside the settled read's quiet time that it must wait.
// The process's CPU is read, as nothing else in it runs meanwhile; the
// stand-in's thread waits on its pipe. Wine counts it in the kernel's ticks
// of 10 ms.
#include "announcement.h"
#include "child_process.h"
#include "discord_presence.h"
#include "ipc_frame.h"
#include "ipc_messages.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "send_schedule.h"
#include "settled_read.h"
#include "support/discord_stand_in.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using discord_stand_in::DiscordStandIn;
using discord_stand_in::Received;
using Clock = std::chrono::steady_clock;

constexpr char kBenchmark[] = "9 Discord presence (Wine)";
constexpr wchar_t kApplicationId[] = L"1234567890123456789";
constexpr wchar_t kFloorPipe[] = L"\\\\.\\pipe\\discord-ipc-1";
constexpr wchar_t kStatusImage[] = L"trackbeacon-status.exe";
constexpr wchar_t kStatusArguments[] = L"--discord --discord-app 1234567890123456789";
constexpr DWORD kStartTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr DWORD kFrameTimeoutMs = 10000;
constexpr double kTickMs = 10.0;
constexpr double kTailShare = 0.99;
// The first tries (1 s, 2 s, 4 s apart) are over before the quiet spell.
constexpr DWORD kSettleAbsentMs = 8000;
// Each change this far after the last, beyond the rate rule's spacing.
constexpr DWORD kChangeSpacingMs = static_cast<DWORD>(kFrameSpacingMs) + 200;

struct Settings {
    DWORD idleMs;
    int changeCount;
};
constexpr Settings kDefaultSettings{60000, 30};
constexpr Settings kSmokeSettings{2000, 2};

double ProcessCpuMs()
{
    return CpuMilliseconds(GetCurrentProcess());
}

double MsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

PresenceTrack Track(int number)
{
    PresenceTrack track;
    track.playing = true;
    track.title = L"Morning Light Over the Harbour, part " + std::to_wstring(number);
    track.artist = L"The Example Ensemble";
    return track;
}

bool WaitForCommands(const DiscordStandIn& standIn, std::size_t count)
{
    return standIn.WaitUntil(
        [count](const std::vector<Received>& frames) {
            return discord_stand_in::ActivityCommands(frames).size() >= count;
        },
        kFrameTimeoutMs);
}

std::string IdleFigure(double cpuMs)
{
    return Fixed(cpuMs, 1) + " ms";
}

void ReportIdle(const std::string& what, double cpuMs, DWORD idleMs)
{
    ReportRow(kBenchmark, "idle CPU over " + Fixed(idleMs / 1000.0, 1) + " s, " + what, IdleFigure(cpuMs),
              "0 ticks (< " + Fixed(kTickMs, 0) + " ms)", Verdict(cpuMs >= 0.0 && cpuMs < kTickMs));
}

std::string MedianAndTail(const std::vector<double>& samples)
{
    return Fixed(Median(samples), 2) + " / " + Fixed(Percentile(samples, kTailShare), 2) + " ms";
}

struct HostedWay {
    std::vector<double> ms;
    int lost = 0;
};

// Announcements to TrackBeacon.exe, each read by trackbeacon-status
// --discord and sent on to the stand-in; from SendMessageW's return to the
// frame. False when a part does not start.
bool AnnouncementToFrame(int changeCount, HostedWay& way)
{
    ChildProcess program;
    HWND window = nullptr;
    if (!StartChild(program, kImageName) || (window = WaitForWindow(kReceiverClassName, kStartTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "TrackBeacon.exe did not show its window\n");
        return false;
    }
    DiscordStandIn discord(0);
    ChildProcess host;
    if (!discord.Start() || !StartChild(host, kStatusImage, kStatusArguments) ||
        !discord.WaitUntil([](const std::vector<Received>& frames) { return !frames.empty(); }, kFrameTimeoutMs)) {
        std::fprintf(stderr, "trackbeacon-status --discord did not reach the stand-in\n");
        StopChild(program, window, kStopTimeoutMs);
        return false;
    }
    for (int number = 1; number <= changeCount; ++number) {
        const std::string payload = Utf16Payload(
            PlayingAnnouncement(L"Bench track " + std::to_wstring(number), L"Bench Artist", L"Bench Album"));
        COPYDATASTRUCT block{};
        block.cbData = static_cast<DWORD>(payload.size());
        block.lpData = const_cast<char*>(payload.data());
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
        const auto written = Clock::now();
        // By its title: the key may have held a track of an earlier run,
        // which the host showed first.
        const std::string title = "\"Bench track " + std::to_string(number) + "\"";
        const auto carries = [&title](const Received& frame) { return frame.payload.find(title) != std::string::npos; };
        if (discord.WaitUntil(
                [&](const std::vector<Received>& frames) { return std::any_of(frames.begin(), frames.end(), carries); },
                kFrameTimeoutMs)) {
            const std::vector<Received> frames = discord.Frames();
            way.ms.push_back(MsSince(written, std::find_if(frames.begin(), frames.end(), carries)->at));
        } else {
            ++way.lost;
        }
        Sleep(kChangeSpacingMs);
    }
    StopChild(program, window, kStopTimeoutMs);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;

    // Discord absent.
    double absentCpuMs = -1.0;
    {
        DiscordPresence presence;
        if (!presence.Start(kApplicationId, {}, {})) {
            std::fprintf(stderr, "the presence did not start\n");
            return 1;
        }
        presence.Update(Track(0));
        Sleep(smoke ? kRetryStepsMs.front() : kSettleAbsentMs);
        const double before = ProcessCpuMs();
        Sleep(settings.idleMs);
        absentCpuMs = ProcessCpuMs() - before;
        presence.Stop();
    }

    // Discord there; then each change to its frame.
    DiscordStandIn discord(0);
    DiscordStandIn floor(1);
    if (!discord.Start() || !floor.Start()) {
        std::fprintf(stderr, "the stand-in's pipes could not be made\n");
        return 1;
    }
    const HANDLE bare = CreateFileW(kFloorPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (bare == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "the floor's pipe did not open\n");
        return 1;
    }
    DiscordPresence presence;
    if (!presence.Start(kApplicationId, {}, {})) {
        std::fprintf(stderr, "the presence did not start\n");
        return 1;
    }
    presence.Update(Track(0));
    if (!WaitForCommands(discord, 1)) {
        std::fprintf(stderr, "the presence did not set its first activity\n");
        return 1;
    }
    Sleep(kChangeSpacingMs);  // its answer read, and the rate's spacing past
    const double quietBefore = ProcessCpuMs();
    Sleep(settings.idleMs);
    const double presentCpuMs = ProcessCpuMs() - quietBefore;

    std::vector<double> presenceMs;
    std::vector<double> floorMs;
    int lost = 0;
    for (int number = 1; number <= settings.changeCount; ++number) {
        const auto changed = Clock::now();
        presence.Update(Track(number));
        if (WaitForCommands(discord, static_cast<std::size_t>(number) + 1)) {
            presenceMs.push_back(MsSince(changed, discord_stand_in::ActivityCommands(discord.Frames()).back().at));
        } else {
            ++lost;
        }

        // The floor: the same frame, written by a bare client.
        const std::string frame =
            EncodeFrame(IpcOpcode::Frame, SetActivityPayload(GetCurrentProcessId(), std::nullopt, std::to_string(number)));
        const auto written = Clock::now();
        DWORD writtenCount = 0;
        WriteFile(bare, frame.data(), static_cast<DWORD>(frame.size()), &writtenCount, nullptr);
        if (WaitForCommands(floor, static_cast<std::size_t>(number))) {
            floorMs.push_back(MsSince(written, discord_stand_in::ActivityCommands(floor.Frames()).back().at));
        }
        Sleep(kChangeSpacingMs);
    }
    presence.Stop();
    CloseHandle(bare);
    discord.Stop();
    floor.Stop();

    HostedWay hosted;
    if (!AnnouncementToFrame(settings.changeCount, hosted)) {
        return 1;
    }
    // That the process's CPU is read at all: the whole run's, for the log.
    std::printf("process CPU over the whole run: %.1f ms\n", ProcessCpuMs());

    ReportIdle("Discord absent", absentCpuMs, settings.idleMs);
    ReportIdle("Discord there, nothing changing", presentCpuMs, settings.idleMs);
    const std::string rounds = std::to_string(settings.changeCount) + " changes " +
                               Fixed(kChangeSpacingMs / 1000.0, 1) + " s apart";
    ReportRow(kBenchmark, "Update() to the frame at Discord's pipe, median / p99, " + rounds,
              MedianAndTail(presenceMs), "", "");
    ReportRow(kBenchmark, "a bare client's write to the frame at the pipe (floor), median / p99", MedianAndTail(floorMs),
              "", "");
    const double floorMedian = Median(floorMs);
    ReportRow(kBenchmark, "Update() to the frame / the floor, median",
              floorMedian > 0.0 ? Fixed(Median(presenceMs) / floorMedian, 2) : std::string("n/a"), "", "");
    ReportRow(kBenchmark, "changes whose frame never came", std::to_string(lost), "0", Verdict(lost == 0));
    ReportRow(kBenchmark,
              "SendMessageW return (the key written) to the frame at Discord's pipe, through trackbeacon-status "
              "--discord, median / p99, " + rounds,
              MedianAndTail(hosted.ms), "", "");
    ReportRow(kBenchmark, "the same beyond the settled read's quiet time (" + std::to_string(kQuietMs) + " ms), median",
              Fixed(Median(hosted.ms) - kQuietMs, 2) + " ms", "", "");
    ReportRow(kBenchmark, "announcements whose frame never came, through trackbeacon-status --discord",
              std::to_string(hosted.lost), "0", Verdict(hosted.lost == 0));
    return 0;
}
