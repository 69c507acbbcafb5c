/*
 * Writes tracks as chapter text: ChapterLines picks the first track by the start time, and
 * ChapterTime formats each offset.
 */
#include "chapter_lines.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 60 * kSecondsPerMinute;

}  // namespace

std::wstring ChapterTime(std::chrono::seconds sinceStart)
{
    // A negative span becomes 0:00:00. For 3725 seconds: 3725 / 3600 = 1, 125 / 60 = 2 and 3725 %
    // 60 = 5, which gives 1:02:05.
    const long long total = std::max<long long>(sinceStart.count(), 0);
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%lld:%02lld:%02lld", total / kSecondsPerHour,
                  total % kSecondsPerHour / kSecondsPerMinute, total % kSecondsPerMinute);
    return text;
}

std::wstring ChapterLines(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                          const std::function<std::wstring(const TrackLine&)>& text)
{
    const auto first = std::find_if(lines.begin(), lines.end(), [since](const TrackLine& line) {
        return line.started >= since;
    });
    auto from = first;
    // When every line began before since, first is the end and the step back gives the newest
    // line. An empty list fails the second test, and the result is empty.
    if (carryOver && first != lines.begin()) {
        from = std::prev(first);
    }
    std::wstring chapters;
    for (auto line = from; line != lines.end(); ++line) {
        const std::chrono::seconds offset = line == from ? std::chrono::seconds{0} : line->started - since;
        chapters += ChapterTime(offset) + kChapterGap + text(*line) + L"\n";
    }
    return chapters;
}
