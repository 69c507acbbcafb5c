// Which of the tracks that the bridge's sources report is the one to
// announce, when several sources, and several players of one source, say
// what they play at once. Free of the platform.
//
// - The one that changed last wins: of all that play, the track that began
//   playing last. A stop of one does not hide another that still plays, as
//   the media session's own choice among its sessions has it.
// - A track that one source reports as another already did adds nothing: it
//   is the same track when title and artist are equal and the albums are
//   equal or one is missing (a window title carries none). It then counts
//   from when the first report of it came, and the first one's words stay.
//   Its extras (the media session's timeline and cover) are those of any
//   report of it that has them.
// - So a player heard by two routes at once (VLC in a window title and, with
//   a plugin, in the media session) is announced once. When one of the two
//   moves on from the track (a pause the title cannot show), the other's
//   report of it goes too, until that one reports something new.
#pragma once

#include "bridge_track.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>

// Which source, and which of its players, a report comes from.
struct TrackOrigin {
    enum class Source : std::uint8_t { Media, Messenger, Players };
    Source source = Source::Media;
    std::uint64_t player = 0;  // the players source's key; 0 for the others
    auto operator<=>(const TrackOrigin&) const = default;
};

class TrackChoice {
public:
    // What the origin says now, replacing what it said before.
    void Take(TrackOrigin origin, const BridgeTrack& track);

    // The track to announce; a stop when nothing plays; none before any
    // origin has said anything.
    std::optional<BridgeTrack> Chosen() const;

    // Whether the two are one track by the rule above.
    static bool SameTrack(const BridgeTrack& one, const BridgeTrack& other);

private:
    struct Heard {
        BridgeTrack track;
        std::uint64_t began = 0;  // when the track began playing, by any origin's first report of it
        std::uint64_t order = 0;  // when this origin's report of it came
    };

    std::map<TrackOrigin, Heard> playing_;  // only the origins that play
    std::uint64_t clock_ = 0;
    bool heardAny_ = false;
};
