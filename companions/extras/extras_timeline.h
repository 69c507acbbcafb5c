// A timeline snapshot carried forward: players report where they are only
// now and then (at a seek, a pause, a new track), and the position between
// two reports is the last one moved on at the rate.
#pragma once

#include "extras_contract.h"

#include <cstdint>

// Two snapshots within this much of each other's course are one: a player
// that reports its position every second causes no writes.
inline constexpr std::uint64_t kTimelineToleranceMs = 1000;

// Where a playing track stands at nowUnixMs: the snapshot's position moved
// on at its rate, never past the track's end, nor back before the snapshot.
std::uint64_t PositionAt(const ExtrasTimeline& timeline, std::uint64_t nowUnixMs);

// True when fresh says nothing new beside held: the same length and rate,
// and a position within kTimelineToleranceMs of where held has come to by
// fresh's moment.
bool OnCourse(const ExtrasTimeline& held, const ExtrasTimeline& fresh);
