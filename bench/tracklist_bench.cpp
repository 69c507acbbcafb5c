// What keeping the tracklist costs: one line appended and flushed by a round
// of the keeper's (open, lock, end check, write, flush, close) beside a bare
// write of the same bytes to an open file, alternating in one run; reading
// the newest lines of files of 1,000 and 100,000 lines, straight from the
// file and as the status server's /history.json and /tracklist.txt, which
// must hardly grow with the file; and /status.json while the tracklist is
// appended and read at once, beside a server that keeps none, which it must
// hardly differ from: no read of the file holds up the server's thread.
#include "bench_http.h"
#include "child_process.h"
#include "report.h"

#include "server_runner.h"
#include "tracklist/tracklist_lines.h"
#include "tracklist_append.h"
#include "tracklist_format.h"
#include "tracklist_keeper.h"
#include "tracklist_reader.h"
#include "utc_time.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kBenchmark[] = "6 tracklist (Wine)";
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr UtcSeconds kFirstStart{std::chrono::seconds{1797611405}};
const std::size_t kFileLineCounts[] = {1'000, 100'000};
// /history.json's default and its most, /tracklist.txt since the last hour.
const std::size_t kTailCounts[] = {10, 1000};
constexpr std::size_t kSinceCount = 20;
constexpr double kFlatTailRatio = 2.0;
constexpr unsigned kStatusOk = 200;
// The file the keeper appends to while /status.json is measured.
constexpr std::size_t kKeptLineCount = 1'000;
// /status.json beside the tracklist's work may be this much slower at its
// p99 than without a tracklist: the clients and the appender share the
// machine's processors with both servers.
constexpr double kStatusBesideRatio = 2.0;
// What the tracklist's client reads on end while /status.json is measured.
const char* const kTracklistTargets[] = {"/history.json?limit=1000", "/tracklist.txt", "/history.json"};

struct Settings {
    int appendCount;
    int readCount;
    int statusCount;  // /status.json requests to each server
};
constexpr Settings kDefaultSettings{300, 100, 2000};
constexpr Settings kSmokeSettings{5, 3, 20};

TrackLine LineNumber(std::size_t index)
{
    return TrackLine{kFirstStart + std::chrono::seconds{index * 200}, L"Artist " + std::to_wstring(index % 50),
                     L"A title of some length, number " + std::to_wstring(index), L"An album"};
}

double MicrosecondsSince(LARGE_INTEGER start)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return SecondsBetween(start, now) * kMicrosecondsPerSecond;
}

std::wstring TempPath(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"trackbeacon-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

void BenchAppend(const Settings& settings)
{
    const std::wstring keptPath = TempPath(L"kept.csv");
    const std::wstring barePath = TempPath(L"bare.csv");
    const HANDLE bare = CreateFileW(barePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<double> bareWrites, bareFlushed, kept;
    for (int index = 0; index < settings.appendCount; ++index) {
        const TrackLine line = LineNumber(static_cast<std::size_t>(index));
        const std::string bytes = LineRecord(line);
        DWORD writtenCount = 0;
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        WriteFile(bare, bytes.data(), static_cast<DWORD>(bytes.size()), &writtenCount, nullptr);
        bareWrites.push_back(MicrosecondsSince(start));

        QueryPerformanceCounter(&start);
        WriteFile(bare, bytes.data(), static_cast<DWORD>(bytes.size()), &writtenCount, nullptr);
        FlushFileBuffers(bare);
        bareFlushed.push_back(MicrosecondsSince(start));

        QueryPerformanceCounter(&start);
        AppendLines(keptPath, std::span(&line, 1));
        kept.push_back(MicrosecondsSince(start));
    }
    CloseHandle(bare);
    DeleteFileW(barePath.c_str());
    DeleteFileW(keptPath.c_str());
    const std::string count = std::to_string(settings.appendCount) + " lines";
    ReportRow(kBenchmark, "bare WriteFile of one line, median / p99, " + count,
              Fixed(Median(bareWrites), 1) + " / " + Fixed(Percentile(bareWrites, 0.99), 1) + " us", "", "");
    ReportRow(kBenchmark, "bare WriteFile + FlushFileBuffers of one line, median / p99, " + count,
              Fixed(Median(bareFlushed), 1) + " / " + Fixed(Percentile(bareFlushed, 0.99), 1) + " us", "", "");
    ReportRow(kBenchmark, "one line kept (open, lock, end check, write, flush, close), median / p99, " + count,
              Fixed(Median(kept), 1) + " / " + Fixed(Percentile(kept, 0.99), 1) + " us", "", "");
    ReportRow(kBenchmark, "one line kept / bare write, median", Fixed(Median(kept) / Median(bareWrites), 1), "", "");
    ReportRow(kBenchmark, "one line kept / bare write + flush, median",
              Fixed(Median(kept) / Median(bareFlushed), 2), "", "");
}

// Median microseconds of reads of the file.
template <typename Read>
double MedianRead(const Settings& settings, Read read)
{
    std::vector<double> samples;
    for (int index = 0; index < settings.readCount; ++index) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        read();
        samples.push_back(MicrosecondsSince(start));
    }
    return Median(samples);
}

// A tracklist file of lineCount lines, made for the run.
std::wstring MakeFile(std::size_t lineCount, const std::wstring& name)
{
    const std::wstring path = TempPath(name);
    std::string bytes = FileStart();
    for (std::size_t index = 0; index < lineCount; ++index) {
        bytes += LineRecord(LineNumber(index));
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    DWORD writtenCount = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &writtenCount, nullptr);
    CloseHandle(file);
    return path;
}

// The files of kFileLineCounts lines.
std::vector<std::wstring> MakeFiles()
{
    std::vector<std::wstring> paths;
    for (const std::size_t lineCount : kFileLineCounts) {
        paths.push_back(MakeFile(lineCount, std::to_wstring(lineCount) + L".csv"));
    }
    return paths;
}

// Medians of read() on the small and the large file, and their ratio.
template <typename Read>
void CompareFiles(const Settings& settings, const std::string& what, const std::vector<std::wstring>& paths,
                  const Read& read)
{
    std::vector<double> medians;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        medians.push_back(MedianRead(settings, [&] { read(index); }));
    }
    const double ratio = medians[1] / medians[0];
    ReportRow(kBenchmark, what + ", files of 1,000 / 100,000 lines, median",
              Fixed(medians[0], 1) + " / " + Fixed(medians[1], 1) + " us", "", "");
    ReportRow(kBenchmark, what + ", 100,000 / 1,000 lines", Fixed(ratio, 2), "<= " + Fixed(kFlatTailRatio, 1),
              Verdict(ratio <= kFlatTailRatio));
}

std::string SinceQuery(std::size_t lineCount)
{
    return StoredTime(LineNumber(lineCount - kSinceCount).started);
}

void BenchTails(const Settings& settings, const std::vector<std::wstring>& paths)
{
    const auto compare = [&](const std::string& what, const auto& read) {
        CompareFiles(settings, what, paths, [&](std::size_t index) { read(paths[index], kFileLineCounts[index]); });
    };
    for (const std::size_t count : kTailCounts) {
        compare("newest " + std::to_string(count) + " lines",
                [count](const std::wstring& path, std::size_t) { ReadNewestLines(path, count); });
    }
    compare("lines since the " + std::to_string(kSinceCount) + "th newest began",
            [](const std::wstring& path, std::size_t lineCount) {
                ReadLinesSince(path, LineNumber(lineCount - kSinceCount).started, 1000);
            });
}

// The routes as a client sees them: a server in this process, its tracklist
// kept by a keeper as trackbeacon-status --serve --history keeps it, and a
// kept-alive connection.
void BenchRoutes(const Settings& settings, const std::vector<std::wstring>& paths)
{
    struct Served {
        std::unique_ptr<TracklistKeeper> keeper;
        std::unique_ptr<ServerRunner> runner;
        std::unique_ptr<BenchConnection> connection;
    };
    std::vector<Served> servers;
    for (const std::wstring& path : paths) {
        Served served;
        TracklistKeeperOptions options;
        options.path = path;
        served.keeper = std::make_unique<TracklistKeeper>(options);
        served.runner = std::make_unique<ServerRunner>();
        served.runner->UseTracklist(served.keeper.get());
        ServeOptions serveOptions;
        serveOptions.port = 0;
        std::wstring problem;
        if (served.runner->Start(serveOptions, problem) != ListenOutcome::Listening) {
            std::fprintf(stderr, "tracklist_bench: the server cannot listen: %ls\n", problem.c_str());
            return;
        }
        const std::string url = served.runner->Url();
        const auto port = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
        served.connection = std::make_unique<BenchConnection>(port);
        servers.push_back(std::move(served));
    }
    int failedCount = 0;
    const auto compare = [&](const std::string& what, const auto& target) {
        CompareFiles(settings, what, paths, [&](std::size_t index) {
            if (servers[index].connection->Get(target(kFileLineCounts[index])) != kStatusOk) {
                ++failedCount;
            }
        });
    };
    compare("GET /history.json", [](std::size_t) { return std::string("/history.json"); });
    compare("GET /history.json?limit=1000", [](std::size_t) { return std::string("/history.json?limit=1000"); });
    compare("GET /tracklist.txt?since= the " + std::to_string(kSinceCount) + "th newest",
            [](std::size_t lineCount) { return "/tracklist.txt?since=" + SinceQuery(lineCount); });
    ReportRow(kBenchmark, "route requests that failed", std::to_string(failedCount), "0", Verdict(failedCount == 0));
    for (Served& served : servers) {
        served.connection.reset();
        served.runner->Stop();
    }
}

unsigned short PortOf(const ServerRunner& runner)
{
    const std::string url = runner.Url();
    return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// /status.json of a server whose keeper appends a line after each other
// (a round: open, lock, write, flush, close) while a client of its own
// reads /history.json and /tracklist.txt on end, beside a server without a
// tracklist; the requests alternate between the two on kept-alive
// connections.
void BenchStatusBesideTracklist(const Settings& settings)
{
    const std::wstring path = MakeFile(kKeptLineCount, L"kept-while-read.csv");
    TracklistKeeperOptions options;
    options.path = path;
    TracklistKeeper keeper(options);
    ServerRunner keeping;
    keeping.UseTracklist(&keeper);
    ServerRunner bare;
    std::wstring problem;
    ServeOptions serveOptions;
    serveOptions.port = 0;
    if (keeping.Start(serveOptions, problem) != ListenOutcome::Listening ||
        bare.Start(serveOptions, problem) != ListenOutcome::Listening) {
        std::fprintf(stderr, "tracklist_bench: the server cannot listen: %ls\n", problem.c_str());
        return;
    }
    const StatusReport first = tracklist_lines::Playing(LineNumber(kKeptLineCount - 1));
    keeping.Publish(first);
    bare.Publish(first);

    std::atomic<bool> done{false};
    std::atomic<int> appendCount{0};
    std::atomic<int> tracklistReadCount{0};
    std::thread appender([&] {
        for (std::size_t index = kKeptLineCount; !done; ++index) {
            keeper.Take(tracklist_lines::Playing(LineNumber(index)));
            ++appendCount;
        }
    });
    std::thread reader([&] {
        BenchConnection connection(PortOf(keeping));
        for (std::size_t index = 0; !done; ++index) {
            connection.Get(kTracklistTargets[index % std::size(kTracklistTargets)]);
            ++tracklistReadCount;
        }
    });

    BenchConnection keepingStatus(PortOf(keeping));
    BenchConnection bareStatus(PortOf(bare));
    std::vector<double> beside, alone;
    int failedCount = 0;
    const auto measure = [&](BenchConnection& connection, std::vector<double>& samples) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        if (connection.Get("/status.json") != kStatusOk) {
            ++failedCount;
        }
        samples.push_back(MicrosecondsSince(start));
    };
    for (int index = 0; index < settings.statusCount; ++index) {
        measure(keepingStatus, beside);
        measure(bareStatus, alone);
    }
    done = true;
    appender.join();
    reader.join();
    keeping.Stop();
    bare.Stop();
    DeleteFileW(path.c_str());

    const double ratio = Percentile(beside, 0.99) / Percentile(alone, 0.99);
    const std::string count = std::to_string(settings.statusCount) + " requests each";
    ReportRow(kBenchmark,
              "GET /status.json while the tracklist is appended and read / without a tracklist, median, " + count,
              Fixed(Median(beside), 1) + " / " + Fixed(Median(alone), 1) + " us", "", "");
    ReportRow(kBenchmark,
              "GET /status.json while the tracklist is appended and read / without a tracklist, p99, " + count,
              Fixed(Percentile(beside, 0.99), 1) + " / " + Fixed(Percentile(alone, 0.99), 1) + " us", "", "");
    ReportRow(kBenchmark, "GET /status.json p99, while the tracklist is appended and read / without a tracklist",
              Fixed(ratio, 2), "<= " + Fixed(kStatusBesideRatio, 1), Verdict(ratio <= kStatusBesideRatio));
    ReportRow(kBenchmark, "lines appended / tracklist requests answered meanwhile",
              std::to_string(appendCount.load()) + " / " + std::to_string(tracklistReadCount.load()), "", "");
    ReportRow(kBenchmark, "GET /status.json that failed beside the tracklist", std::to_string(failedCount), "0",
              Verdict(failedCount == 0));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings& settings = smoke ? kSmokeSettings : kDefaultSettings;
    BenchAppend(settings);
    const std::vector<std::wstring> paths = MakeFiles();
    BenchTails(settings, paths);
    BenchRoutes(settings, paths);
    BenchStatusBesideTracklist(settings);
    for (const std::wstring& path : paths) {
        DeleteFileW(path.c_str());
    }
    return 0;
}
