// What Discord is to show for what plays: a Listening activity with the
// title as its details and the artist as its state, or none at all.
#pragma once

#include "timeline_stamps.h"

#include <cstdint>
#include <optional>
#include <string>

// What the member list reads after "Listening to": Discord's
// status_display_type.
enum class StatusDisplay : int {
    ApplicationName = 0,
    Artist = 1,  // the state
    Title = 2,   // the details
};

// What plays, as a host hands it over.
struct NowPlaying {
    bool playing = false;  // false: stopped or paused
    std::u16string title;
    std::u16string artist;
    std::u16string app;  // the player's name, where the host knows it
    std::optional<PlaybackTimeline> timeline;
};

struct Activity {
    std::string details;  // UTF-8, fitted (field_text.h); empty: none
    std::string state;
    StatusDisplay display = StatusDisplay::Artist;
    std::optional<ActivityStamps> stamps;

    bool operator==(const Activity&) const = default;
};

// Stamps closer than this show the same bar: a new snapshot of the same play
// (each rounded by its player) is not sent again, a seek is.
inline constexpr std::int64_t kStampToleranceMs = 2000;

// The activity for what plays, seen at nowUnixMs; none (a clear) for a stop,
// a pause, or a track with neither title nor artist. Without an artist the
// player's name is the state, so that the second line still says something.
// The member list reads the field asked for, or the other one when it is
// empty.
std::optional<Activity> ActivityFor(const NowPlaying& now, StatusDisplay display, std::int64_t nowUnixMs);

// Whether Discord, showing one, would show the other: the same texts and
// display, and stamps within kStampToleranceMs. Two nones are the same.
bool ShowsSame(const std::optional<Activity>& shown, const std::optional<Activity>& wanted);
