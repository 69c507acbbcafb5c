// The peak heap that ParseNotice needs for an N-byte announcement, counted by
// a replacement of the global allocator. What it needs at least is the
// narrowed text (N / stride bytes) and the three widened fields (together
// about N / stride units of wchar_t), so the target is
// (1 + sizeof(wchar_t)) x N / stride + 64 KiB: 3 x N / stride on Windows,
// where wchar_t is 2 bytes; the host's 4-byte wchar_t scales it to 5 x.
#include "notice_parser.h"
#include "report.h"
#include "sized_announcement.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Each block carries its size in front, so that unsized deletes can count.
constexpr std::size_t kHeaderBytes = 16;

std::size_t g_liveBytes = 0;
std::size_t g_peakBytes = 0;

void* CountedAllocate(std::size_t byteCount) noexcept
{
    auto* block = static_cast<unsigned char*>(std::malloc(byteCount + kHeaderBytes));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &byteCount, sizeof(byteCount));
    g_liveBytes += byteCount;
    if (g_liveBytes > g_peakBytes) {
        g_peakBytes = g_liveBytes;
    }
    return block + kHeaderBytes;
}

void CountedFree(void* pointer) noexcept
{
    if (pointer == nullptr) {
        return;
    }
    auto* block = static_cast<unsigned char*>(pointer) - kHeaderBytes;
    std::size_t byteCount = 0;
    std::memcpy(&byteCount, block, sizeof(byteCount));
    g_liveBytes -= byteCount;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t byteCount)
{
    if (void* block = CountedAllocate(byteCount)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t byteCount)
{
    return operator new(byteCount);
}
void* operator new(std::size_t byteCount, const std::nothrow_t&) noexcept
{
    return CountedAllocate(byteCount);
}
void* operator new[](std::size_t byteCount, const std::nothrow_t&) noexcept
{
    return CountedAllocate(byteCount);
}
void operator delete(void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    CountedFree(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    CountedFree(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    CountedFree(pointer);
}

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kSlackBytes = 64 * kKiB;

struct Size {
    std::size_t byteCount;
    const char* name;
};
constexpr Size kDefaultSizes[] = {{256, "256 B"}, {64 * kKiB, "64 KiB"}, {16 * kMiB, "16 MiB"}};
constexpr Size kSmokeSizes[] = {{256, "256 B"}};

#ifdef _WIN32
constexpr const char* kBenchmarkName = "3 peak heap (Wine)";
#else
constexpr const char* kBenchmarkName = "3 peak heap (host)";
#endif

// The peak above what was live before the call, the returned notice included.
std::size_t PeakHeapOfParse(const std::string& block, bool& gaveNotice)
{
    const std::size_t liveBefore = g_liveBytes;
    g_peakBytes = liveBefore;
    const auto notice = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
    gaveNotice = notice.has_value();
    return g_peakBytes - liveBefore;
}

std::string KiB(double byteCount)
{
    return Fixed(byteCount / static_cast<double>(kKiB), 1) + " KiB";
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    const bool smoke = argc > 1 && std::wcscmp(argv[1], L"--smoke") == 0;
#else
int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
#endif
    const Size* sizes = smoke ? kSmokeSizes : kDefaultSizes;
    const std::size_t sizeCount = smoke ? std::size(kSmokeSizes) : std::size(kDefaultSizes);
    const double bytesPerUnit = 1.0 + static_cast<double>(sizeof(wchar_t));

    int failures = 0;
    for (std::size_t s = 0; s < sizeCount; ++s) {
        for (const PayloadForm form : {PayloadForm::EightBit, PayloadForm::Utf16}) {
            const std::string block = SizedAnnouncement(sizes[s].byteCount, form);
            bool gaveNotice = false;
            const std::size_t peak = PeakHeapOfParse(block, gaveNotice);
            failures += gaveNotice ? 0 : 1;
            const double unitCount = static_cast<double>(block.size()) / static_cast<double>(Stride(form));
            const double target = bytesPerUnit * unitCount + static_cast<double>(kSlackBytes);
            ReportRow(kBenchmarkName, std::string("ParseNotice, ") + FormName(form) + ", " + sizes[s].name,
                      KiB(static_cast<double>(peak)) + " (" + Fixed(static_cast<double>(peak) / unitCount, 2) +
                          " x N / stride)",
                      "<= " + KiB(target) + " (" + Fixed(bytesPerUnit, 0) + " x N / stride + 64 KiB)",
                      Verdict(static_cast<double>(peak) <= target));
        }
    }
    if (failures != 0) {
        std::fprintf(stderr, "parser_heap: %d payloads gave no notice\n", failures);
        return 1;
    }
    return 0;
}
