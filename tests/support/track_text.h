// A bridge source's report made readable in failure messages.
#pragma once

#include "bridge_track.h"
#include "support/text.h"

#include <string>
#include <vector>

// A field as it reads, or its start and its length where it is too long
// to read in a message. Appended piece by piece: GCC 12 warns of overlaps
// that cannot be in a chain of operator+.
inline void AppendField(std::string& described, const std::wstring& field)
{
    constexpr std::size_t kShownUnits = 60;
    described += '"';
    if (field.size() <= kShownUnits) {
        described += text::Narrow(field);
        described += '"';
        return;
    }
    described += text::Narrow(field.substr(0, kShownUnits));
    described += "...\" (";
    described += std::to_string(field.size());
    described += " units)";
}

inline std::string Describe(const BridgeTrack& track)
{
    std::string described = track.playing ? "play " : "stop";
    if (track.playing) {
        AppendField(described, track.title);
        described += " by ";
        AppendField(described, track.artist);
        described += " on ";
        AppendField(described, track.album);
    }
    if (!track.app.empty()) {
        described += " from ";
        AppendField(described, track.app);
    }
    if (!track.playing) {
        return described;
    }
    if (!track.extras) {
        described += ", no extras";
        return described;
    }
    if (const auto& timeline = track.extras->timeline) {
        described += ", ";
        described += std::to_string(timeline->positionMs);
        described += " of ";
        described += std::to_string(timeline->durationMs);
        described += " ms at ";
        described += std::to_string(timeline->positionAtUnixMs);
        described += " moving at ";
        described += std::to_string(timeline->ratePercent);
        described += '%';
    }
    if (const auto& cover = track.extras->cover) {
        described += ", cover ";
        described += text::Narrow(cover->hash);
    }
    return described;
}

inline std::string Describe(const std::vector<BridgeTrack>& tracks)
{
    std::string described;
    for (const BridgeTrack& track : tracks) {
        described += "\n  " + Describe(track);
    }
    return tracks.empty() ? "(none)" : described;
}
