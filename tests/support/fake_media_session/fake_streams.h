// The fake's part of Windows.Storage.Streams: a player's thumbnail (an
// IRandomAccessStreamReference), the stream it opens, and the Buffer class
// whose factory a reader asks for by name, as Windows' own. Each read fills
// the reader's buffer and completes after the thumbnail's latency, or never.
#pragma once

#include "fake_object.h"

#include <cstddef>
#include <memory>
#include <vector>

// What a thumbnail serves, and how.
struct ThumbnailBytes {
    std::vector<unsigned char> bytes;
    int latencyMs = 0;      // for opening and for each read; below 0: they never complete
    bool sizeTold = true;   // the stream's size says how many bytes there are; else 0
};

// A new thumbnail, with one reference for the caller.
FakeObject* MakeThumbnail(std::shared_ptr<const ThumbnailBytes> bytes);

// The factory of Windows.Storage.Streams.Buffer, with one reference.
FakeObject* MakeBufferFactory();

// The bytes all streams have handed out since the last reset.
long ThumbnailBytesServed();
void ResetThumbnailBytesServed();
