// One round of appends to a tracklist file: open it, make it or mend it,
// append each line with one write, flushed before the next, and close it
// again, so that nothing holds the file between rounds.
#pragma once

#include "track_line.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// How far back from the end a round looks to see that the file ends with a
// whole record; a file that does not is read from its start once.
inline constexpr std::size_t kEndCheckByteCount = 4 * 1024;

struct AppendResult {
    DWORD error = ERROR_SUCCESS;      // ERROR_SUCCESS: every line given is in the file now
    bool foreign = false;             // the file is no tracklist: nothing was written to it
    std::size_t doneCount = 0;        // the lines from the front that are in the file now
    std::uint64_t cutByteCount = 0;   // the half line cut from the file's end first
    std::optional<TrackLine> newest;  // the file's newest line afterwards
};

// lines: oldest first. A line that is not newer than the file's newest (a
// keeper of the same file wrote it already) is not written again. A
// missing file is made with its header; a file that ends in half a line
// (power lost in a write) has that half cut first, while a last line typed
// by hand without its line end gets it. Lines already there are never
// rewritten. makeFolder: make the file's folder when it is missing.
AppendResult AppendLines(const std::wstring& path, std::span<const TrackLine> lines, bool makeFolder = false);
