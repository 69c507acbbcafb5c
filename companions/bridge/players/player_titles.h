// What the title of a player's window says plays, for the players that say
// it nowhere else. A title carries no pause (the player goes on "playing")
// and, but for Audacious's, no album. Free of the platform.
#pragma once

#include "bridge_track.h"

#include <optional>
#include <string_view>

// VLC's main window: "Artist - Title - VLC media player", "Title - VLC
// media player", and "VLC media player" (a stop) when nothing plays. None for
// a title of another kind, such as that of another of its windows.
std::optional<BridgeTrack> ReadVlcTitle(std::wstring_view title);

// Audacious's main window: "Artist - Album - Title - Audacious", with the
// parts that a track lacks left out ("Artist - Title", "Title"), and
// "Audacious" (a stop) when nothing plays. None for a title of another kind.
std::optional<BridgeTrack> ReadAudaciousTitle(std::wstring_view title);

// "Artist - Title", as Winamp shows a playlist entry: split at the first
// separator; a text without one is a title alone. An empty text is a stop.
BridgeTrack ReadArtistTitle(std::wstring_view text);
