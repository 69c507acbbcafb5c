#include "tracklist_append.h"

#include "csv_records.h"
#include "file_bytes.h"
#include "path_parts.h"
#include "tail_scan.h"
#include "tracklist_format.h"
#include "tracklist_lock.h"

#include <string_view>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kLineFeed[] = "\n";

// Writes the bytes at the file's end with one write and flushes them.
DWORD AppendFlushed(HANDLE file, std::string_view bytes)
{
    LARGE_INTEGER none{};
    if (!SetFilePointerEx(file, none, nullptr, FILE_END)) {
        return GetLastError();
    }
    DWORD writtenCount = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &writtenCount, nullptr)) {
        return GetLastError();
    }
    if (writtenCount != bytes.size()) {
        return ERROR_WRITE_FAULT;
    }
    return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

DWORD CutAt(HANDLE file, std::uint64_t byteCount)
{
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(byteCount);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        return GetLastError();
    }
    return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// Reads every record from the header on, to find where the last whole one
// ends, and mends the end there. Needed only when the end check failed.
DWORD MendEnd(HANDLE file, std::uint64_t fileByteCount, std::uint64_t headerByteCount, AppendResult& result)
{
    std::string records;
    DWORD error = ReadBytesAt(file, headerByteCount, static_cast<std::size_t>(fileByteCount - headerByteCount),
                              records);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    CsvScan scan = ScanCsv(records);
    for (const CsvRecordRead& record : scan.records) {
        if (record.fields.has_value()) {
            if (std::optional<TrackLine> line = LineOfFields(*record.fields)) {
                result.newest = std::move(line);
            }
        }
    }
    if (scan.restOffset == records.size()) {
        return ERROR_SUCCESS;
    }
    // A record of this program's that lacks its line end cannot be told
    // from one cut just past the first quote of a doubled pair ("a"" of
    // "a""b"), so it is cut like any half line. One that ends in an
    // unquoted text was written by hand (the keeper quotes every text),
    // and gets its line end.
    std::optional<TrackLine> rest;
    if (scan.restFields.has_value() && !scan.restEndsQuoted && !scan.restFields->back().empty()) {
        rest = LineOfFields(*scan.restFields);
    }
    if (rest.has_value()) {
        error = AppendFlushed(file, scan.restEndsInCr ? kLineFeed : kLineEnd);
        if (error == ERROR_SUCCESS) {
            result.newest = std::move(rest);
        }
        return error;
    }
    const std::uint64_t cutOffset = headerByteCount + scan.restOffset;
    error = CutAt(file, cutOffset);
    if (error == ERROR_SUCCESS) {
        result.cutByteCount += fileByteCount - cutOffset;
    }
    return error;
}

// Makes the file's start right and finds its newest line: the header of a
// new file, or of one whose header's own write was cut short; the end
// mended when it is not a whole record.
DWORD PrepareFile(HANDLE file, AppendResult& result)
{
    std::uint64_t fileByteCount = 0;
    DWORD error = FileSize(file, fileByteCount);
    std::string head;
    if (error == ERROR_SUCCESS) {
        error = ReadBytesAt(file, 0, kHeadByteCount, head);
    }
    if (error != ERROR_SUCCESS) {
        return error;
    }
    const HeadRead headRead = ReadHead(head);
    switch (headRead.head) {
    case FileHead::Foreign:
        result.foreign = true;
        return ERROR_INVALID_DATA;
    case FileHead::CutShort:
        error = CutAt(file, 0);
        if (error == ERROR_SUCCESS) {
            result.cutByteCount = fileByteCount;
            error = AppendFlushed(file, FileStart());
        }
        return error;
    case FileHead::Whole:
        break;
    }
    const TailScan tail = ScanTail(
        file, fileByteCount, headRead.headerByteCount,
        [](const std::vector<TrackLine>&) { return true; }, kEndCheckByteCount);
    if (tail.error != ERROR_SUCCESS) {
        return tail.error;
    }
    if (tail.recordsRead && tail.endOffset == fileByteCount && tail.unreadableCount == 0) {
        if (!tail.lines.empty()) {
            result.newest = tail.lines.back();
        }
        return ERROR_SUCCESS;
    }
    // Unreadable records at the end may be a half line read from the wrong
    // start (its quotes counted from the end come out odd), so they too are
    // looked at from the file's start.
    return MendEnd(file, fileByteCount, headRead.headerByteCount, result);
}

bool AlreadyThere(const TrackLine& line, const std::optional<TrackLine>& newest)
{
    return newest.has_value() && (line.started < newest->started || line == *newest);
}

}  // namespace

AppendResult AppendLines(const std::wstring& path, std::span<const TrackLine> lines, bool makeFolder)
{
    AppendResult result;
    LockedFile file;
    result.error = file.Open(path, LockedFile::Use::Append);
    if (result.error == ERROR_PATH_NOT_FOUND && makeFolder) {
        const std::wstring folder = FolderOf(path);
        if (!folder.empty() && CreateDirectoryW(folder.c_str(), nullptr)) {
            result.error = file.Open(path, LockedFile::Use::Append);
        }
    }
    if (result.error != ERROR_SUCCESS) {
        return result;
    }
    result.error = PrepareFile(file.handle(), result);
    if (result.error != ERROR_SUCCESS) {
        return result;
    }
    for (const TrackLine& line : lines) {
        if (!AlreadyThere(line, result.newest)) {
            result.error = AppendFlushed(file.handle(), LineRecord(line));
            if (result.error != ERROR_SUCCESS) {
                return result;
            }
            result.newest = line;
        }
        ++result.doneCount;
    }
    return result;
}
