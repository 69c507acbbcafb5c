// A bridge source's report made readable in failure messages.
#pragma once

#include "bridge_track.h"
#include "support/text.h"

#include <string>
#include <vector>

inline std::string Describe(const BridgeTrack& track)
{
    if (!track.playing) {
        return "stop";
    }
    return "play \"" + text::Narrow(track.title) + "\" by \"" + text::Narrow(track.artist) + "\" on \"" +
           text::Narrow(track.album) + "\" from \"" + text::Narrow(track.app) + "\"";
}

inline std::string Describe(const std::vector<BridgeTrack>& tracks)
{
    std::string described;
    for (const BridgeTrack& track : tracks) {
        described += "\n  " + Describe(track);
    }
    return tracks.empty() ? "(none)" : described;
}
