// VLC and Audacious: what plays, from their main window's title.
#pragma once

#include "bridge_track.h"
#include "player_names.h"

#include <windows.h>

#include <optional>

// None when the window's title is not one of the kind's main window.
std::optional<BridgeTrack> ReadTitlePlayer(PlayerKind kind, HWND window);
