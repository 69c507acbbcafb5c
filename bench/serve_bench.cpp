// The status server (trackbeacon-status --serve) as its clients see it:
// how long an announcement takes to reach an event stream, how fast
// /status.json answers beside the floor server (the same library doing
// nothing but answer), /cover with and without If-None-Match beside
// /status.json, and what the server costs while streams are open.
// The clients run here, under Wine with Winsock, as a Windows overlay or
// chat bot would; the announcement's sender too, so that SendMessageW's
// return and the event's arrival are read on one clock.
#include "bench_http.h"
#include "child_process.h"
#include "cover_file.h"
#include "extras_writer.h"
#include "process_footprint.h"
#include "program_contract.h"
#include "report.h"
#include "server_child.h"
#include "settled_read.h"

#include "announcement.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kStatusImage[] = L"trackbeacon-status.exe";
constexpr wchar_t kServeArguments[] = L"--serve --port 0";
constexpr wchar_t kFloorServerImage[] = L"floor_server.exe";
constexpr wchar_t kFloorServerArguments[] = L"0";
constexpr char kStatusTarget[] = "/status.json";
constexpr char kCoverTarget[] = "/cover";
constexpr wchar_t kBenchArtist[] = L"Bench Artist";
constexpr wchar_t kBenchAlbum[] = L"Bench Album";
constexpr unsigned kStatusOk = 200;
constexpr unsigned kStatusNotModified = 304;
// A cover's PNG as Spotify's 300 px art comes out of the bridge: about this
// size. The server never decodes it, so its bytes need be no picture.
constexpr std::size_t kCoverByteCount = 96 * 1024;
constexpr DWORD kCoverPollMs = 10;
constexpr DWORD kStartTimeoutMs = 10000;
constexpr DWORD kStopTimeoutMs = 10000;
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr double kMillisecondsPerSecond = 1e3;
constexpr double kTailShare = 0.99;
constexpr int kConcurrentClients = 64;
const int kStreamCounts[] = {0, 8, 64};
constexpr int kIdleStreamCount = 8;

struct Settings {
    int announcementCount;
    int sequentialRounds;    // each round: one request to either server
    int concurrentRounds;    // each round: every client's requests to either server
    int requestsPerClient;   // in one concurrent round
    DWORD idleMs;            // the stretch over which idle CPU is read
};
constexpr Settings kDefaultSettings{200, 1000, 5, 20, 60000};
constexpr Settings kSmokeSettings{3, 10, 1, 2, 2000};

double MicrosecondsSince(LARGE_INTEGER start)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return SecondsBetween(start, now) * kMicrosecondsPerSecond;
}

std::string MedianAndTail(const std::vector<double>& samples, double scale, int decimals, const char* unit)
{
    return Fixed(Median(samples) * scale, decimals) + " / " + Fixed(Percentile(samples, kTailShare) * scale, decimals) +
           " " + unit;
}

// A request that failed is counted, not timed.
struct Timings {
    std::vector<double> microseconds;
    int failures = 0;
};

void TimedRequest(BenchConnection& connection, const std::string& target, const std::string& ifNoneMatch,
                  unsigned expected, Timings& timings)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const unsigned status = connection.Get(target, ifNoneMatch);
    const double elapsed = MicrosecondsSince(start);
    if (status == expected) {
        timings.microseconds.push_back(elapsed);
    } else {
        ++timings.failures;
    }
}

void TimedGet(BenchConnection& connection, Timings& timings)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const unsigned status = connection.Get(kStatusTarget);
    const double elapsed = MicrosecondsSince(start);
    if (status == kStatusOk) {
        timings.microseconds.push_back(elapsed);
    } else {
        ++timings.failures;
    }
}

// Every client opens its connection, then all send their requests at once.
void ConcurrentRound(unsigned short port, int requestsPerClient, Timings& timings)
{
    std::vector<Timings> perClient(kConcurrentClients);
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> clients;
    for (Timings& client : perClient) {
        clients.emplace_back([&] {
            // The go comes once every client's thread is made; a client
            // not let go within the start's time sends nothing and fails.
            try {
                BenchConnection connection(port);
                if (WaitForSingleObject(go, kStartTimeoutMs) != WAIT_OBJECT_0) {
                    client.failures += requestsPerClient;
                    return;
                }
                for (int request = 0; request < requestsPerClient; ++request) {
                    TimedGet(connection, client);
                }
            } catch (const std::exception&) {
                WaitForSingleObject(go, kStartTimeoutMs);
                client.failures += requestsPerClient;
            }
        });
    }
    SetEvent(go);
    for (std::thread& client : clients) {
        client.join();
    }
    CloseHandle(go);
    for (const Timings& client : perClient) {
        timings.microseconds.insert(timings.microseconds.end(), client.microseconds.begin(), client.microseconds.end());
        timings.failures += client.failures;
    }
}

void ReportRequests(const std::string& benchmark, const std::string& load, const Timings& server, const Timings& floor)
{
    const std::string count = std::to_string(server.microseconds.size() + static_cast<std::size_t>(server.failures));
    ReportRow(benchmark, "/status.json " + load + ", status server median / p99, " + count + " requests",
              MedianAndTail(server.microseconds, 1e-3, 2, "ms"), "", "");
    ReportRow(benchmark, "/status.json " + load + ", floor server median / p99, " + count + " requests",
              MedianAndTail(floor.microseconds, 1e-3, 2, "ms"), "", "");
    ReportRow(benchmark, "/status.json " + load + ", status server / floor server, median / p99",
              Fixed(Median(server.microseconds) / Median(floor.microseconds), 2) + " / " +
                  Fixed(Percentile(server.microseconds, kTailShare) / Percentile(floor.microseconds, kTailShare), 2),
              "", "");
    ReportRow(benchmark, "/status.json " + load + ", requests that failed (server / floor)",
              std::to_string(server.failures) + " / " + std::to_string(floor.failures), "0",
              Verdict(server.failures == 0 && floor.failures == 0));
}

// A track of the bench's artist and album, sent as a player sends it.
void Announce(HWND window, const std::wstring& title)
{
    const std::string payload = Utf16Payload(PlayingAnnouncement(title, kBenchArtist, kBenchAlbum));
    COPYDATASTRUCT block{};
    block.cbData = static_cast<DWORD>(payload.size());
    block.lpData = const_cast<char*>(payload.data());
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
}

// From SendMessageW's return to the status event that carries the title.
bool AnnouncementToEvent(HWND window, unsigned short port, int count, std::vector<double>& microseconds)
{
    BenchConnection events(port);
    if (!events.OpenEvents(kEventsTarget) || events.NextStatusData().empty()) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        Announce(window, L"Bench track " + std::to_wstring(i));
        LARGE_INTEGER sent;
        QueryPerformanceCounter(&sent);
        const std::string wanted = "\"Bench track " + std::to_string(i) + "\"";
        for (;;) {
            const std::string data = events.NextStatusData();
            if (data.empty()) {
                return false;
            }
            if (data.find(wanted) != std::string::npos) {
                break;
            }
        }
        microseconds.push_back(MicrosecondsSince(sent));
    }
    return true;
}

// The extras key and the cover file as the bridge leaves them for the track
// that plays, until the end of the measurement.
class BenchExtras {
public:
    BenchExtras() = default;
    BenchExtras(const BenchExtras&) = delete;
    BenchExtras& operator=(const BenchExtras&) = delete;
    ~BenchExtras()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kExtrasKeyPath);
        RegDeleteKeyW(HKEY_CURRENT_USER, kExtrasKeyPath);
        DeleteFileW(CoverFilePath().c_str());
    }

    // The picture's ETag, as the server gives it.
    std::string Publish(const ExtrasTrack& track)
    {
        std::vector<std::uint8_t> png(kCoverByteCount);
        const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::uint32_t noise = 0x2545F491u;
        for (std::size_t index = 0; index < png.size(); ++index) {
            noise = noise * 1664525u + 1013904223u;  // bytes that do not compress, as a picture's
            png[index] = index < sizeof(signature) ? signature[index] : static_cast<std::uint8_t>(noise >> 24);
        }
        CoverPicture cover = MakeCoverPicture(std::move(png));
        const std::wstring hash = cover.hash;
        writer_.Publish(track, L"Spotify.exe",
                        TrackExtras{ExtrasTimeline{241'000, 12'500, 1'766'000'000'000, 100}, std::move(cover)});
        std::string etag(1, '"');
        for (const wchar_t digit : hash) {
            etag += static_cast<char>(digit);  // hex digits
        }
        etag += '"';
        return etag;
    }

private:
    ExtrasWriter writer_{CoverFilePath(), {}};
};

// /cover with its picture, /cover answered 304, and /status.json, one after
// another on one connection each, so that all three see the same machine.
bool ReportCover(const std::string& benchmark, HWND window, unsigned short port, int rounds)
{
    const std::wstring title = L"Bench cover track";
    Announce(window, title);
    BenchExtras extras;
    const std::string etag = extras.Publish(ExtrasTrack{title, kBenchArtist, kBenchAlbum});

    BenchConnection toCover(port);
    BenchConnection toRevalidate(port);
    BenchConnection toStatus(port);
    // The server takes the cover in once the two keys have settled.
    const ULONGLONG deadline = GetTickCount64() + kStartTimeoutMs;
    while (toCover.Get(kCoverTarget) != kStatusOk) {
        if (GetTickCount64() > deadline) {
            std::fprintf(stderr, "serve_bench: /cover had no picture within %lu ms\n", kStartTimeoutMs);
            return false;
        }
        Sleep(kCoverPollMs);
    }
    Timings cover;
    Timings revalidated;
    Timings status;
    for (int round = 0; round < rounds; ++round) {
        TimedRequest(toCover, kCoverTarget, {}, kStatusOk, cover);
        TimedRequest(toRevalidate, kCoverTarget, etag, kStatusNotModified, revalidated);
        TimedRequest(toStatus, kStatusTarget, {}, kStatusOk, status);
    }
    const std::string count = std::to_string(rounds) + " requests each";
    ReportRow(benchmark,
              "/cover, 200 with a " + std::to_string(kCoverByteCount / 1024) + " KiB picture, median / p99, " + count,
              MedianAndTail(cover.microseconds, 1e-3, 2, "ms"), "", "");
    ReportRow(benchmark, "/cover, 304 for If-None-Match, median / p99, " + count,
              MedianAndTail(revalidated.microseconds, 1e-3, 2, "ms"), "", "");
    ReportRow(benchmark, "/status.json beside them, median / p99, " + count,
              MedianAndTail(status.microseconds, 1e-3, 2, "ms"), "", "");
    ReportRow(benchmark, "/cover 200 / /status.json, median",
              Fixed(Median(cover.microseconds) / Median(status.microseconds), 2), "", "");
    ReportRow(benchmark, "/cover 304 / /status.json, median",
              Fixed(Median(revalidated.microseconds) / Median(status.microseconds), 2), "", "");
    ReportRow(benchmark, "/cover and /status.json requests that failed (200 / 304 / status)",
              std::to_string(cover.failures) + " / " + std::to_string(revalidated.failures) + " / " +
                  std::to_string(status.failures),
              "0", Verdict(cover.failures == 0 && revalidated.failures == 0 && status.failures == 0));
    return true;
}

int Run(const Settings& settings)
{
    const std::string benchmark = "5 status server (Wine)";
    ChildProcess program;
    HWND window = nullptr;
    if (!StartChild(program, kImageName) || (window = WaitForWindow(kReceiverClassName, kStartTimeoutMs)) == nullptr) {
        std::fprintf(stderr, "serve_bench: TrackBeacon.exe did not show its window within %lu ms\n", kStartTimeoutMs);
        return 1;
    }
    ServerChild server;
    ServerChild floor;
    if (!StartServer(server, kStatusImage, kServeArguments, kStartTimeoutMs) ||
        !StartServer(floor, kFloorServerImage, kFloorServerArguments, kStartTimeoutMs)) {
        std::fprintf(stderr, "serve_bench: a server printed no URL within %lu ms (status: \"%s\", floor: \"%s\")\n",
                     kStartTimeoutMs, server.firstLine.c_str(), floor.firstLine.c_str());
        return 1;
    }
    const HANDLE serverProcess = server.child.info.hProcess;

    std::vector<double> toEvent;
    if (!AnnouncementToEvent(window, server.port, settings.announcementCount, toEvent)) {
        std::fprintf(stderr, "serve_bench: an event stream ended before the announced track arrived\n");
        return 1;
    }
    ReportRow(benchmark,
              "SendMessageW return to status event, median / p99, " + std::to_string(settings.announcementCount) +
                  " announcements",
              MedianAndTail(toEvent, 1e-3, 1, "ms"), "", "");
    ReportRow(benchmark, "settled-read floor: the key must stay quiet for", std::to_string(kQuietMs) + " ms", "", "");
    ReportRow(benchmark, "SendMessageW return to status event beyond the settled-read floor, median",
              Fixed(Median(toEvent) * 1e-3 - kQuietMs, 1) + " ms", "", "");

    // Requests alternate between the two servers, so that both see the same machine.
    Timings serverSequential;
    Timings floorSequential;
    {
        BenchConnection toServer(server.port);
        BenchConnection toFloor(floor.port);
        for (int round = 0; round < settings.sequentialRounds; ++round) {
            TimedGet(toServer, serverSequential);
            TimedGet(toFloor, floorSequential);
        }
    }
    ReportRequests(benchmark, "sequential", serverSequential, floorSequential);

    Timings serverConcurrent;
    Timings floorConcurrent;
    for (int round = 0; round < settings.concurrentRounds; ++round) {
        ConcurrentRound(server.port, settings.requestsPerClient, serverConcurrent);
        ConcurrentRound(floor.port, settings.requestsPerClient, floorConcurrent);
    }
    ReportRequests(benchmark, "at " + std::to_string(kConcurrentClients) + " concurrent clients", serverConcurrent,
                   floorConcurrent);

    if (!ReportCover(benchmark, window, server.port, settings.sequentialRounds)) {
        return 1;
    }

    // Idle cost: no announcements, only the heartbeats.
    const std::string idleSeconds = Fixed(settings.idleMs / kMillisecondsPerSecond, 0) + " s";
    std::vector<std::unique_ptr<BenchConnection>> streams;
    for (const int streamCount : {0, kIdleStreamCount}) {
        if (!OpenStreams(server.port, streamCount, streams)) {
            std::fprintf(stderr, "serve_bench: an event stream did not open\n");
            return 1;
        }
        for (const auto& stream : streams) {
            stream->ArrivedComments();  // what came before the measured stretch
        }
        const double cpuBefore = CpuMilliseconds(serverProcess);
        Sleep(settings.idleMs);  // the measured stretch of idling, not a wait for anything
        const double cpuIdle = CpuMilliseconds(serverProcess) - cpuBefore;
        int heartbeats = 0;
        for (const auto& stream : streams) {
            heartbeats += stream->ArrivedComments();
        }
        ReportRow(benchmark,
                  "CPU time over " + idleSeconds + " idle with " + std::to_string(streamCount) +
                      " streams open (heartbeats received: " + std::to_string(heartbeats) + ")",
                  Fixed(cpuIdle, 1) + " ms", "", "");
    }
    streams.clear();

    std::string privateBytes;
    std::string handles;
    std::string counts;
    for (const int streamCount : kStreamCounts) {
        if (!OpenStreams(server.port, streamCount, streams)) {
            std::fprintf(stderr, "serve_bench: an event stream did not open\n");
            return 1;
        }
        const Footprint footprint = ReadFootprint(serverProcess);
        const char* separator = counts.empty() ? "" : " / ";
        counts += separator + std::to_string(streamCount);
        privateBytes += separator + KiB(footprint.privateBytes);
        handles += separator + std::to_string(footprint.handleCount);
    }
    ReportRow(benchmark, "private bytes with " + counts + " streams open", privateBytes, "", "");
    ReportRow(benchmark, "handles with " + counts + " streams open", handles, "", "");
    streams.clear();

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
        std::fprintf(stderr, "serve_bench: %s\n", problem.what());
        return 1;
    }
}
