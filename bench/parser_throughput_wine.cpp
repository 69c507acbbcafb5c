// ParseNotice beside memcpy of the same bytes in the Windows build, under
// Wine: the program's own widening (MultiByteToWideChar) and its 2-byte
// wchar_t. Rounds alternate one parse and one copy; the medians are compared.
#include "notice_parser.h"
#include "report.h"
#include "sized_announcement.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Bounds parse time over copy time, so lower is better; only the full-size UTF-16 row is held to
// it.
constexpr double kTargetRatio = 3.0;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct Settings {
    std::size_t byteCount;
    const char* sizeName;
    int roundCount;
};
constexpr Settings kDefaultSettings{16 * kMiB, "16 MiB", 40};
constexpr Settings kSmokeSettings{256, "256 B", 3};

// Ticks divided by ticks per second: at a frequency of 10,000,000, a difference of 25,000 ticks
// gives 0.0025 s.
double Seconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
    const Settings settings = smoke ? kSmokeSettings : kDefaultSettings;
    const std::string benchmark = "2 throughput (Wine)";

    for (const PayloadForm form : {PayloadForm::EightBit, PayloadForm::Utf16}) {
        const std::string block = SizedAnnouncement(settings.byteCount, form);
        // Allocated and zero-filled before the rounds, so no copy is charged for the first touch
        // of its destination. ParseNotice's own allocations do fall inside its time.
        std::vector<char> copy(block.size());
        std::vector<double> parseSeconds;
        std::vector<double> copySeconds;
        bool allPlaying = true;
        for (int round = 0; round < settings.roundCount; ++round) {
            LARGE_INTEGER start;
            LARGE_INTEGER middle;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            // The notice lives to the end of the round, so freeing it falls after the last clock
            // reading and counts in neither time.
            const auto notice = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
            QueryPerformanceCounter(&middle);
            std::memcpy(copy.data(), block.data(), block.size());
            QueryPerformanceCounter(&end);
            // Checked after the clock has stopped; one failed round keeps the flag false for the
            // whole form.
            allPlaying = allPlaying && notice.has_value() && notice->kind == NoticeKind::Playing;
            parseSeconds.push_back(Seconds(start, middle));
            copySeconds.push_back(Seconds(middle, end));
        }
        if (!allPlaying) {
            std::fprintf(stderr, "parser_throughput_wine: a payload gave no playing notice\n");
            return 1;
        }
        const double bytes = static_cast<double>(block.size());
        // Both medians cover the same bytes, so their quotient needs no size: 12 ms against 5 ms
        // gives 2.4, within the target.
        const double ratio = Median(parseSeconds) / Median(copySeconds);
        const bool targeted = !smoke && form == PayloadForm::Utf16;
        // One memcpy row serves both forms, taken from the 8-bit rounds. The UTF-16 ratio still
        // uses the copies timed in its own rounds.
        if (form == PayloadForm::EightBit) {
            ReportRow(benchmark, std::string("memcpy, ") + settings.sizeName,
                      Fixed(bytes / Median(copySeconds) / kGiB, 2) + " GiB/s", "", "");
        }
        ReportRow(benchmark, std::string("ParseNotice, ") + FormName(form) + ", " + settings.sizeName,
                  Fixed(bytes / Median(parseSeconds) / kGiB, 2) + " GiB/s, " + Fixed(ratio, 2) + " x memcpy",
                  targeted ? "<= " + Fixed(kTargetRatio, 1) + " x memcpy" : "", targeted ? Verdict(ratio <= kTargetRatio) : "");
    }
    // A missed target shows only in its row's verdict; the exit code stays 0.
    return 0;
}
