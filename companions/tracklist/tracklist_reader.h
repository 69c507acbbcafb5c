// Reading a tracklist file, by whoever shows it: the server, the console,
// the tray. Lines that cannot be read (edited by hand into something else)
// are skipped and counted; a line being written is not seen half.
#pragma once

#include "track_line.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TracklistRead {
    DWORD error = ERROR_SUCCESS;    // the file could not be read; a missing one is an empty list
    bool foreign = false;           // the file does not begin with the tracklist's header
    std::vector<TrackLine> lines;   // oldest first
    std::size_t unreadableCount = 0;  // lines of the part read that were skipped
    bool more = false;              // Since: more lines than maxCount (none are given then)
    std::uint64_t byteCount = 0;    // bytes of the file read
};

// The newest count lines (fewer when the file has fewer), read from the end.
TracklistRead ReadNewestLines(const std::wstring& path, std::size_t count);

// The lines that began at since or later, oldest first, with the newest one
// that began before since in front of them (when there is one), read from
// the end. At most maxCount lines from since on: past that, none and more.
TracklistRead ReadLinesSince(const std::wstring& path, UtcSeconds since, std::size_t maxCount);

// Of lines read (oldest first), those that ReadLinesSince gives.
void KeepLinesSince(TracklistRead& read, UtcSeconds since, std::size_t maxCount);

// Every line of the file, as far back as kMaxTailByteCount reaches.
TracklistRead ReadAllLines(const std::wstring& path);
