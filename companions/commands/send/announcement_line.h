// The line --follow prints for each announcement it sent.
#pragma once

#include "bridge_track.h"

#include <string>

// "play: The Lamplighters - Harbour Lights (Signals at Night) from
// Spotify.exe" or "stop", with its newline. What is empty is left out.
std::wstring AnnouncementLine(const BridgeTrack& track);
