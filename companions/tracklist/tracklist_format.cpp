/*
 * Converts between track lines and the file's records, and judges how a file begins. LineRecord
 * and LineOfFields are each other's counterpart, so field order and time form must change in both
 * together.
 */
#include "tracklist_format.h"

#include "console_text.h"
#include "csv_records.h"
#include "utc_time.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kLineFeed[] = "\n";

// The order is that of kHeaderFields and of the record LineRecord writes.
enum FieldIndex : std::size_t { kStartedField, kArtistField, kTitleField, kAlbumField };

}  // namespace

std::string FileStart()
{
    return std::string(kByteOrderMark) + kHeaderFields + kLineEnd;
}

std::string LineRecord(const TrackLine& line)
{
    return CsvRecord(StoredTime(line.started),
                     {ToUtf8(line.artist), ToUtf8(line.title), ToUtf8(line.album)});
}

std::optional<TrackLine> LineOfFields(const std::vector<std::string>& fields)
{
    // Checked first, since the indexing below relies on four fields being there.
    if (fields.size() != kLineFieldCount) {
        return std::nullopt;
    }
    const std::optional<UtcSeconds> started = ParseStoredTime(fields[kStartedField]);
    std::optional<std::wstring> artist = FromUtf8(fields[kArtistField]);
    std::optional<std::wstring> title = FromUtf8(fields[kTitleField]);
    std::optional<std::wstring> album = FromUtf8(fields[kAlbumField]);
    if (!started || !artist || !title || !album) {
        return std::nullopt;
    }
    return TrackLine{*started, std::move(*artist), std::move(*title), std::move(*album)};
}

HeadRead ReadHead(std::string_view bytes)
{
    const std::string start = FileStart();
    // Asks whether the bytes are a beginning of the start, not the reverse, so an empty file
    // counts as CutShort and not as Foreign.
    if (start.starts_with(bytes)) {
        if (bytes.size() == start.size()) {
            return {FileHead::Whole, bytes.size()};
        }
        return {FileHead::CutShort, 0};
    }
    // A file saved again by an editor may have lost its mark, or its CR.
    std::string_view rest = bytes;
    if (rest.starts_with(kByteOrderMark)) {
        rest.remove_prefix(std::string_view(kByteOrderMark).size());
    }
    if (!rest.starts_with(kHeaderFields)) {
        return {FileHead::Foreign, 0};
    }
    rest.remove_prefix(std::string_view(kHeaderFields).size());
    for (const std::string_view end : {std::string_view(kLineEnd), std::string_view(kLineFeed)}) {
        if (rest.starts_with(end)) {
            // What was removed from the front plus this line end: 3 + 26 + 2 = 31 with mark and
            // CRLF, 26 + 1 = 27 with neither mark nor CR.
            return {FileHead::Whole, bytes.size() - rest.size() + end.size()};
        }
    }
    // The header's text must be followed directly by a line end, so a header with a fifth column
    // is Foreign.
    return {FileHead::Foreign, 0};
}
