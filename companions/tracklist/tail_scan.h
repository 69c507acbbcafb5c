// The newest records of an open tracklist file, read from its end back only
// as far as needed: a window of bytes at the end that grows until it holds
// enough lines, the first record or kMaxTailByteCount.
#pragma once

#include "track_line.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// The first window unless the reader asks for another: a few dozen
// typical lines.
inline constexpr std::size_t kFirstTailByteCount = 4 * 1024;
// Each window holds this many times the one before.
inline constexpr std::size_t kTailGrowth = 4;
// A reader never holds more of the file than this at once; lines beyond it
// (titles of megabytes) are not reached.
inline constexpr std::size_t kMaxTailByteCount = 16 * 1024 * 1024;

struct TailScan {
    DWORD error = ERROR_SUCCESS;
    std::vector<TrackLine> lines;   // oldest first
    std::size_t unreadableCount = 0;  // records read that are no track line
    // Where the last record with its line end ends. Past it lies a record
    // being written now, or one cut short.
    std::uint64_t endOffset = 0;
    bool recordsRead = false;       // a record's start was found in the window
    bool fromFirstRecord = false;   // the window reached back to the header
    std::uint64_t byteCount = 0;    // bytes read
};

// The end is found by counting quotes back from it, so a record being
// written at the same time must not be seen half: the caller holds the
// file's lock (tracklist_lock.h) while this reads.
// file: open for reading; fileByteCount: its size; headerByteCount: where
// its records begin. enough: told the lines read so far, newest first, as
// each is read, says whether they will do; lines before them are then not
// read at all. firstWindow: the size of the first window.
TailScan ScanTail(HANDLE file, std::uint64_t fileByteCount, std::uint64_t headerByteCount,
                  const std::function<bool(const std::vector<TrackLine>&)>& enough,
                  std::size_t firstWindow = kFirstTailByteCount);
