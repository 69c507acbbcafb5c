// What a host says of a thumbnail that is no cover (send --follow on
// stderr, the tray in its balloon): one sentence without an end of line.
#pragma once

#include "bridge_track.h"
#include "cover_problem.h"

#include <string>

// "no cover for "Harbour Lights" from Spotify.exe: its thumbnail is over
// 8 MB"; the track plays on without one.
std::wstring CoverProblemText(const BridgeTrack& track, CoverProblem problem);
