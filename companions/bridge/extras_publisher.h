// The extras of what the bridge announces, published for every reader in
// the extras key and the cover file: a track of the media session with its
// app, timeline and cover, under the very texts that TrackBeacon stores
// from the announcement; no extras for any other track, nor for a stop.
#pragma once

#include "bridge_track.h"
#include "extras_writer.h"

#include <optional>
#include <string>

class ExtrasPublisher {
public:
    // Clears what an earlier run may have left; the cover file shows none.
    void Start();
    // The track the bridge announces, with the payload it announces it by;
    // on one thread at a time.
    void Publish(const BridgeTrack& track, const std::string& payload);
    // Clears them: nobody keeps them true once the bridge has stopped.
    void Stop();

private:
    std::optional<ExtrasWriter> writer_;
};
