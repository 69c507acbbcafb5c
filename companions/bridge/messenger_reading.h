// Reads what a player sends a messenger-class window, whatever its tag:
//     <tag>\0Music\0<flag>\0<format>\0<title>\0<artist>\0<album>\0...
// UTF-16 or 8-bit by the rule TrackBeacon uses (the second byte alone), but
// every UTF-16 unit whole and only up to the terminating NUL, so that the
// bytes of a sender's whole buffer after it are not read. Free of the
// platform but for the ANSI widening.
#pragma once

#include "bridge_track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text up to its terminating NUL; 8-bit text widened through the ANSI
// code page.
std::wstring MessengerText(const void* data, std::uint32_t byteCount);

// The fields of the text between separators; at least one, maybe empty.
std::vector<std::wstring> MessengerFields(const void* data, std::uint32_t byteCount);

// Whether TrackBeacon takes the block itself: its text, as TrackBeacon
// narrows it, begins with TrackBeacon's tag.
bool IsProgramsOwn(const void* data, std::uint32_t byteCount);

// The track a block announces: a stop for the flag 0, and for title, artist
// and album all empty; else a play of the three. None for a block that
// TrackBeacon takes itself, and for one without a flag field (no
// announcement).
std::optional<BridgeTrack> ReadMessengerAnnouncement(const void* data, std::uint32_t byteCount);
