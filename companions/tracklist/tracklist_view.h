// The tracklist as a surface reads it (the status server, the tray), without
// knowing where or how it is kept.
#pragma once

#include "tracklist_reader.h"

class TracklistView {
public:
    virtual ~TracklistView() = default;

    // As ReadNewestLines and ReadLinesSince, with the lines still waiting
    // to be written.
    virtual TracklistRead Newest(std::size_t count) = 0;
    virtual TracklistRead Since(UtcSeconds since, std::size_t maxCount) = 0;
};
