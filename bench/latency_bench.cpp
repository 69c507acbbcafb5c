// How long a player's SendMessageW waits on one typical announcement: sent to
// the running TrackBeacon.exe and, interleaved in the same rounds, to the
// transport floor (returns 0 at once) and to the registry floor (the
// registry calls of one playing notice, nothing else). Only the ratios mean
// something; the absolute figures are those of this machine and Wine.
#include "child_process.h"
#include "floor_classes.h"
#include "program_contract.h"
#include "report.h"
#include "typical_announcement.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr double kTargetMedianRatio = 1.05;
constexpr double kTailShare = 0.99;

struct Settings {
    int warmUpCount;
    int roundCount;
    int sendsPerRound;
    int roundsPerBlock;  // rounds whose medians are compared as one block
};
// One send per receiver and round: neighbouring samples of the three
// receivers are then milliseconds apart, and the machine's drift falls on
// all of them alike.
constexpr Settings kDefaultSettings{200, 3000, 1, 100};
constexpr Settings kSmokeSettings{5, 10, 1, 5};

struct Receiver {
    const char* name;
    const wchar_t* imageName;
    const wchar_t* className;
    ChildProcess child;
    HWND window = nullptr;
    std::vector<double> microseconds;
    int nonZeroResults = 0;
};

void SendTypical(Receiver& receiver, bool record)
{
    COPYDATASTRUCT block{};
    block.cbData = kTypicalAnnouncementByteCount;
    block.lpData = const_cast<char16_t*>(kTypicalAnnouncement);

    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    const LRESULT result = SendMessageW(receiver.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    QueryPerformanceCounter(&end);
    if (result != 0) {
        ++receiver.nonZeroResults;
    }
    if (record) {
        receiver.microseconds.push_back(SecondsBetween(start, end) * kMicrosecondsPerSecond);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;

    Receiver receivers[] = {
        {"transport floor", kTransportFloorImage, kTransportFloorClassName, {}, nullptr, {}, 0},
        {"registry floor", kRegistryFloorImage, kRegistryFloorClassName, {}, nullptr, {}, 0},
        {"TrackBeacon", kImageName, kReceiverClassName, {}, nullptr, {}, 0},
    };
    constexpr int kReceiverCount = sizeof(receivers) / sizeof(receivers[0]);
    for (Receiver& receiver : receivers) {
        if (!StartChild(receiver.child, receiver.imageName) ||
            (receiver.window = WaitForWindow(receiver.className, kWindowTimeoutMs)) == nullptr) {
            std::fprintf(stderr, "latency_bench: %s did not start or show its window within %lu ms\n", receiver.name,
                         kWindowTimeoutMs);
            return 1;
        }
    }

    for (Receiver& receiver : receivers) {
        for (int i = 0; i < settings.warmUpCount; ++i) {
            SendTypical(receiver, false);
        }
    }
    // Rounds rotate the order, so that no receiver always follows the same one.
    for (int round = 0; round < settings.roundCount; ++round) {
        for (int slot = 0; slot < kReceiverCount; ++slot) {
            Receiver& receiver = receivers[(round + slot) % kReceiverCount];
            for (int i = 0; i < settings.sendsPerRound; ++i) {
                SendTypical(receiver, true);
            }
        }
    }
    for (Receiver& receiver : receivers) {
        StopChild(receiver.child, receiver.window, kStopTimeoutMs);
    }

    const std::string benchmark = "1 latency (Wine)";
    const std::string count = std::to_string(settings.roundCount * settings.sendsPerRound);
    for (const Receiver& receiver : receivers) {
        ReportRow(benchmark, std::string(receiver.name) + " median / p99, " + count + " sends",
                  Fixed(Median(receiver.microseconds), 1) + " / " +
                      Fixed(Percentile(receiver.microseconds, kTailShare), 1) + " us",
                  "", "");
    }
    const Receiver& transport = receivers[0];
    const Receiver& floor = receivers[1];
    const Receiver& program = receivers[2];
    const double medianRatio = Median(program.microseconds) / Median(floor.microseconds);
    const double tailRatio =
        Percentile(program.microseconds, kTailShare) / Percentile(floor.microseconds, kTailShare);
    ReportRow(benchmark, "TrackBeacon / registry floor, median", Fixed(medianRatio, 3),
              "<= " + Fixed(kTargetMedianRatio, 2), Verdict(medianRatio <= kTargetMedianRatio));
    ReportRow(benchmark, "TrackBeacon / registry floor, p99", Fixed(tailRatio, 3), "", "");
    // The same ratio block by block shows how much of the difference is the
    // machine's noise rather than TrackBeacon's own work.
    std::vector<double> blockRatios;
    const auto blockSamples = static_cast<std::size_t>(settings.roundsPerBlock * settings.sendsPerRound);
    for (std::size_t first = 0; first + blockSamples <= program.microseconds.size(); first += blockSamples) {
        const auto slice = [&](const Receiver& receiver) {
            const auto begin = receiver.microseconds.begin() + static_cast<std::ptrdiff_t>(first);
            return std::vector<double>(begin, begin + static_cast<std::ptrdiff_t>(blockSamples));
        };
        blockRatios.push_back(Median(slice(program)) / Median(slice(floor)));
    }
    ReportRow(benchmark,
              "TrackBeacon / registry floor, medians of blocks of " + std::to_string(blockSamples) +
                  " sends: lowest / median / highest",
              Fixed(Percentile(blockRatios, 0.0), 3) + " / " + Fixed(Median(blockRatios), 3) + " / " +
                  Fixed(Percentile(blockRatios, 1.0), 3),
              "", "");
    ReportRow(benchmark, "registry floor / transport floor, median",
              Fixed(Median(floor.microseconds) / Median(transport.microseconds), 2), "", "");
    ReportRow(benchmark, "TrackBeacon / transport floor, median",
              Fixed(Median(program.microseconds) / Median(transport.microseconds), 2), "", "");

    int nonZeroResults = 0;
    for (const Receiver& receiver : receivers) {
        nonZeroResults += receiver.nonZeroResults;
    }
    ReportRow(benchmark, "SendMessageW results other than 0", std::to_string(nonZeroResults), "0",
              Verdict(nonZeroResults == 0));
    return 0;
}
