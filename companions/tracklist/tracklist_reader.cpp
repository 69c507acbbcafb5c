/*
 * Reads a tracklist file from its end under a shared lock. ReadTail checks the header and then
 * scans backwards until the caller's Enough predicate, which sees the lines newest first, is
 * satisfied. The public functions differ mainly in that predicate, and KeepLinesSince trims the
 * result to the asked time and limit.
 */
#include "tracklist_reader.h"

#include "file_bytes.h"
#include "tail_scan.h"
#include "tracklist_format.h"
#include "tracklist_lock.h"

#include <algorithm>

namespace {

using Enough = std::function<bool(const std::vector<TrackLine>&)>;

// A line of the usual length: a few dozen characters of each text.
constexpr std::size_t kUsualRecordByteCount = 128;

TracklistRead ReadTail(const std::wstring& path, const Enough& enough, std::size_t firstWindow = kFirstTailByteCount)
{
    TracklistRead read;
    LockedFile file;
    read.error = file.Open(path, LockedFile::Use::Read);
    if (read.error == ERROR_FILE_NOT_FOUND) {
        // A list that has not been started yet is empty, not an error.
        read.error = ERROR_SUCCESS;
        return read;
    }
    if (read.error != ERROR_SUCCESS) {
        return read;
    }
    std::uint64_t fileByteCount = 0;
    std::string head;
    read.error = FileSize(file.handle(), fileByteCount);
    if (read.error == ERROR_SUCCESS) {
        read.error = ReadBytesAt(file.handle(), 0, kHeadByteCount, head);
    }
    if (read.error != ERROR_SUCCESS) {
        return read;
    }
    read.byteCount = head.size();
    const HeadRead headRead = ReadHead(head);
    if (headRead.head != FileHead::Whole) {
        // A head that is neither whole nor foreign gives an empty list without an error and
        // without this flag.
        read.foreign = headRead.head == FileHead::Foreign;
        return read;
    }
    TailScan tail = ScanTail(file.handle(), fileByteCount, headRead.headerByteCount, enough, firstWindow);
    read.error = tail.error;
    read.lines = std::move(tail.lines);
    read.unreadableCount = tail.unreadableCount;
    read.byteCount += tail.byteCount;
    return read;
}

}  // namespace

TracklistRead ReadNewestLines(const std::wstring& path, std::size_t count)
{
    // A window that holds them all at once when they are of the usual size.
    const std::size_t firstWindow = std::clamp(count * kUsualRecordByteCount, kFirstTailByteCount, kMaxTailByteCount);
    return ReadTail(
        path, [count](const std::vector<TrackLine>& newestFirst) { return newestFirst.size() >= count; },
        firstWindow);
}

namespace {

std::vector<TrackLine>::iterator FirstSince(std::vector<TrackLine>& lines, UtcSeconds since)
{
    return std::find_if(lines.begin(), lines.end(), [since](const TrackLine& line) { return line.started >= since; });
}

}  // namespace

void KeepLinesSince(TracklistRead& read, UtcSeconds since, std::size_t maxCount)
{
    const auto first = FirstSince(read.lines, since);
    // An earlier more is kept, and the lines are cleared so that no caller takes a cut list for a
    // complete one. The line before since does not count towards maxCount.
    if (read.more || static_cast<std::size_t>(read.lines.end() - first) > maxCount) {
        read.more = true;
        read.lines.clear();
    } else if (first != read.lines.begin()) {
        // Keeps one line before first, the track already running at since. With lines at 10:00,
        // 10:05 and 10:10 and since 10:07, first is 10:10 and just 10:00 is erased. When no line
        // is that late, the newest one stays.
        read.lines.erase(read.lines.begin(), std::prev(first));
    }
}

TracklistRead ReadLinesSince(const std::wstring& path, UtcSeconds since, std::size_t maxCount)
{
    // Enough once the oldest read began before since, or more than maxCount
    // began after it.
    TracklistRead read = ReadTail(path, [since, maxCount](const std::vector<TrackLine>& newestFirst) {
        return newestFirst.back().started < since || newestFirst.size() > maxCount;
    });
    KeepLinesSince(read, since, maxCount);
    return read;
}

TracklistRead ReadAllLines(const std::wstring& path)
{
    // Never satisfied, so the scan ends at its own limits.
    return ReadTail(path, [](const std::vector<TrackLine>&) { return false; });
}
