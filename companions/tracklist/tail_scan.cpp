/*
 * Finds the newest lines of a tracklist file by reading a growing window at its end. ScanTail
 * widens the window towards the front, looks for a record's start in it and hands the bytes from
 * there to ReadRecords, which parses them and asks the caller's test after each line. Each round
 * parses the whole window anew, so the results are those of the last window parsed.
 */
#include "tail_scan.h"

#include "csv_records.h"
#include "file_bytes.h"
#include "tracklist_format.h"

#include <algorithm>
#include <string_view>

namespace {

using Enough = std::function<bool(const std::vector<TrackLine>&)>;

// The records of the window, which begins at a record's start, read from
// the newest back until they are enough. True when they are.
bool ReadRecords(std::string_view window, std::uint64_t windowOffset, const Enough& enough, TailScan& scan)
{
    scan.lines.clear();
    scan.unreadableCount = 0;
    scan.recordsRead = true;
    const CsvScan records = ScanCsv(window);
    // The rest's offset counts from the window's start; adding the window's place makes it a file
    // offset.
    scan.endOffset = windowOffset + records.restOffset;
    bool enoughRead = false;
    // Stopping early leaves older records uncounted, so unreadableCount covers only those newer
    // than the last line taken.
    for (auto record = records.records.rbegin(); record != records.records.rend() && !enoughRead; ++record) {
        std::optional<TrackLine> line;
        if (record->fields.has_value()) {
            line = LineOfFields(*record->fields);
        }
        if (line.has_value()) {
            scan.lines.push_back(std::move(*line));
            enoughRead = enough(scan.lines);
        } else {
            ++scan.unreadableCount;
        }
    }
    std::reverse(scan.lines.begin(), scan.lines.end());
    return enoughRead;
}

}  // namespace

TailScan ScanTail(HANDLE file, std::uint64_t fileByteCount, std::uint64_t headerByteCount,
                  const std::function<bool(const std::vector<TrackLine>&)>& enough, std::size_t firstWindow)
{
    TailScan scan;
    scan.endOffset = std::max(fileByteCount, headerByteCount);
    if (fileByteCount <= headerByteCount) {
        scan.recordsRead = scan.fromFirstRecord = true;
        return scan;
    }
    std::string window;
    std::uint64_t windowOffset = fileByteCount;
    // A window of zero would stay zero however often it is multiplied.
    std::size_t wanted = std::max<std::size_t>(firstWindow, 1);
    for (;;) {
        const std::uint64_t recordByteCount = fileByteCount - headerByteCount;
        const std::uint64_t newOffset = fileByteCount - std::min<std::uint64_t>(wanted, recordByteCount);
        std::string earlier;
        // Only the bytes before the window already held are read: after a first 4096, a window of
        // 16384 costs 12288 more.
        scan.error = ReadBytesAt(file, newOffset, static_cast<std::size_t>(windowOffset - newOffset), earlier);
        if (scan.error != ERROR_SUCCESS) {
            return scan;
        }
        scan.byteCount += earlier.size();
        window.insert(0, earlier);
        windowOffset = newOffset;
        scan.fromFirstRecord = windowOffset == headerByteCount;
        // At the header's end a record starts for certain; elsewhere the window may begin
        // mid-record, so a start has to be found, and without one the window grows.
        std::optional<std::size_t> start = scan.fromFirstRecord ? std::optional<std::size_t>(0)
                                                                : FirstRecordStart(window);
        if (start.has_value()) {
            if (ReadRecords(std::string_view(window).substr(*start), windowOffset + *start, enough, scan) ||
                scan.fromFirstRecord) {
                return scan;
            }
        }
        // From 4 KiB the window goes through 16, 64 and 256 KiB, then 1, 4 and 16 MiB; after that
        // the lines found stand, even if not enough.
        if (scan.fromFirstRecord || wanted >= kMaxTailByteCount) {
            return scan;
        }
        wanted = std::min(wanted * kTailGrowth, kMaxTailByteCount);
    }
}
