// ParseNotice against memcpy of the same bytes, in one run, on payloads from
// a typical announcement up to 16 MiB, in both forms. memcpy is the floor:
// the parser must at least read every byte once.
#include "notice_parser.h"
#include "report.h"
#include "sized_announcement.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kTargetRatio = 3.0;
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kTargetByteCount = 16 * kMiB;
constexpr int kWarmAllocatorThreshold = 1 << 30;

struct Size {
    std::size_t byteCount;
    const char* name;
};
constexpr Size kDefaultSizes[] = {{256, "256 B"}, {64 * kKiB, "64 KiB"}, {16 * kMiB, "16 MiB"}};
constexpr Size kSmokeSizes[] = {{256, "256 B"}};

void ParseBench(benchmark::State& state, const std::string& block)
{
    for (auto _ : state) {
        auto notice = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
        benchmark::DoNotOptimize(notice);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}

void MemcpyBench(benchmark::State& state, const std::string& block)
{
    std::vector<char> copy(block.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), block.data(), block.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}

// Keeps the time per iteration of every run besides printing it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> bytesPerSecond;

    // No colours: scripts/bench.sh reads the rows from the same output.
    RecordingReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end()) {
                bytesPerSecond[run.run_name.function_name] = found->second.value;
            }
        }
    }
};

std::string MemcpyName(const Size& size)
{
    return std::string("memcpy/") + size.name;
}

std::string ParseName(const Size& size, PayloadForm form)
{
    return std::string("ParseNotice/") + FormName(form) + "/" + size.name;
}

std::string GibPerSecond(double bytesPerSecond)
{
    return Fixed(bytesPerSecond / (1024.0 * 1024.0 * 1024.0), 2) + " GiB/s";
}

}  // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    bool warmAllocator = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else if (std::strcmp(argv[i], "--warm-allocator") == 0) {
            warmAllocator = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    if (warmAllocator) {
        // glibc hands blocks above its mmap threshold back to the kernel on
        // every free, so each parse of a large payload pays page faults for
        // the fresh memory of its strings. Told to keep freed memory, it
        // shows the parser's own work apart from the kernel's.
        mallopt(M_MMAP_THRESHOLD, kWarmAllocatorThreshold);
        mallopt(M_TRIM_THRESHOLD, kWarmAllocatorThreshold);
    }
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());

    const Size* sizes = smoke ? kSmokeSizes : kDefaultSizes;
    const std::size_t sizeCount = smoke ? std::size(kSmokeSizes) : std::size(kDefaultSizes);
    const PayloadForm forms[] = {PayloadForm::EightBit, PayloadForm::Utf16};

    // The blocks must outlive the run; one per size and form.
    std::vector<std::string> blocks;
    blocks.reserve(sizeCount * (std::size(forms) + 1));
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const Size& size = sizes[s];
        blocks.push_back(std::string(size.byteCount, 'x'));
        auto* copyBench = benchmark::RegisterBenchmark(MemcpyName(size).c_str(), MemcpyBench, blocks.back());
        copyBench->Unit(benchmark::kNanosecond);
        for (const PayloadForm form : forms) {
            blocks.push_back(SizedAnnouncement(size.byteCount, form));
            auto* parseBench =
                benchmark::RegisterBenchmark(ParseName(size, form).c_str(), ParseBench, blocks.back());
            parseBench->Unit(benchmark::kNanosecond);
            if (smoke) {
                parseBench->Iterations(1);
            }
        }
        if (smoke) {
            copyBench->Iterations(1);
        }
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string benchmark =
        warmAllocator ? "2 throughput (host, allocator keeps freed memory)" : "2 throughput (host)";
    for (std::size_t s = 0; s < sizeCount; ++s) {
        const Size& size = sizes[s];
        if (reporter.nanoseconds.count(MemcpyName(size)) == 0) {
            continue;  // left out by --benchmark_filter
        }
        const double copyTime = reporter.nanoseconds[MemcpyName(size)];
        ReportRow(benchmark, std::string("memcpy, ") + size.name,
                  GibPerSecond(reporter.bytesPerSecond[MemcpyName(size)]), "", "");
        for (const PayloadForm form : forms) {
            const std::string name = ParseName(size, form);
            if (reporter.nanoseconds.count(name) == 0) {
                continue;
            }
            const double ratio = reporter.nanoseconds[name] / copyTime;
            const bool targeted = size.byteCount == kTargetByteCount && form == PayloadForm::Utf16;
            ReportRow(benchmark, std::string("ParseNotice, ") + FormName(form) + ", " + size.name,
                      GibPerSecond(reporter.bytesPerSecond[name]) + ", " + Fixed(ratio, 2) + " x memcpy",
                      targeted ? "<= " + Fixed(kTargetRatio, 1) + " x memcpy" : "",
                      targeted ? Verdict(ratio <= kTargetRatio) : "");
        }
    }
    return 0;
}
