// The tracklist file: CSV in UTF-8 with a byte-order mark (so that Excel and
// LibreOffice take it as UTF-8), a header, then one record per track start:
// started,artist,title,album, the time in UTC.
#pragma once

#include "track_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr char kHeaderFields[] = "started,artist,title,album";
inline constexpr std::size_t kLineFieldCount = 4;

// What a new file begins with: the mark, the header and its line end.
std::string FileStart();

// The line's record, with its line end. A lone surrogate, which registry
// text may hold but UTF-8 cannot, becomes U+FFFD.
std::string LineRecord(const TrackLine& line);

// The line a record's fields give; none when they are not a track line:
// not four fields, a time not in the stored form, or text that is not
// UTF-8.
std::optional<TrackLine> LineOfFields(const std::vector<std::string>& fields);

// How a file begins.
enum class FileHead {
    Whole,    // the header and its line end: records follow from headerByteCount
    CutShort, // a part of FileStart() and nothing more: the header's own write was cut short
    Foreign,  // something else: not a tracklist
};
struct HeadRead {
    FileHead head = FileHead::Foreign;
    std::size_t headerByteCount = 0;  // Whole: the mark (when there), the header and its line end
};
// bytes: the file's first bytes, at least kHeadByteCount of them when it
// has that many.
inline constexpr std::size_t kHeadByteCount = 64;
HeadRead ReadHead(std::string_view bytes);
