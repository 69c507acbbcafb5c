// Lines and reports that the tracklist tests feed in, shared by the tests
// and their child process.
#pragma once

#include "status_report.h"
#include "support/text.h"
#include "track_line.h"
#include "utc_time.h"

#include <ostream>
#include <string>

namespace tracklist_lines {

inline constexpr UtcSeconds kFirstStart{std::chrono::seconds{1797611405}};  // 2026-12-18T16:30:05Z

// Line number index: a second after the one before it, with a title that
// every few lines holds what CSV must quote (and a line break, which a
// reader from the end must not take for a record's end).
inline TrackLine Numbered(std::size_t index)
{
    std::wstring title = L"track " + std::to_wstring(index);
    switch (index % 4) {
    case 1:
        title += L", with \"quotes\"";
        break;
    case 2:
        title += L"\r\n" + std::to_wstring(index) + L"\r\nline breaks";
        break;
    case 3:
        title += L" \u00E9\u65E5\U0001F3B5";
        break;
    default:
        break;
    }
    return TrackLine{kFirstStart + std::chrono::seconds{index}, L"Artist " + std::to_wstring(index % 7), title,
                     index % 3 == 0 ? L"" : L"Album"};
}

// A settled report of the track playing, as the feed gives it.
inline StatusReport Playing(const TrackLine& line, bool running = true)
{
    StatusReport report;
    report.read.state = KeyState::Sound;
    report.read.status = {true, line.title, line.artist, line.album};
    report.running = running;
    const std::string updated = StoredTime(line.started);
    report.updated = std::wstring(updated.begin(), updated.end());
    return report;
}

inline StatusReport Stopped(UtcSeconds at)
{
    StatusReport report = Playing(TrackLine{at, L"", L"", L""});
    report.read.status = {};
    return report;
}

}  // namespace tracklist_lines

// Failure messages show lines readably.
inline void PrintTo(const TrackLine& line, std::ostream* out)
{
    *out << "{" << StoredTime(line.started) << ", " << text::Narrow(line.artist) << ", " << text::Narrow(line.title)
         << ", " << text::Narrow(line.album) << "}";
}
