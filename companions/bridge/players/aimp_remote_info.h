// AIMP's remote-control mapping, read from a copy of its bytes: a header of
// fixed fields, then album, artist, date, file name, genre and title as
// UTF-16 with no terminator, back to back, each as long as the header says.
// Free of the platform.
#pragma once

#include "bridge_track.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace aimp_info {

// What AIMP maps, and what of it is read.
inline constexpr std::size_t kMappingBytes = 2048;
inline constexpr std::size_t kHeaderBytes = 88;
// Byte offsets of the header's 32-bit little-endian fields.
inline constexpr std::size_t kActiveOffset = 4;
inline constexpr std::size_t kAlbumLengthOffset = 40;
inline constexpr std::size_t kArtistLengthOffset = 44;
inline constexpr std::size_t kDateLengthOffset = 48;
inline constexpr std::size_t kFileNameLengthOffset = 52;
inline constexpr std::size_t kGenreLengthOffset = 56;
inline constexpr std::size_t kTitleLengthOffset = 60;

}  // namespace aimp_info

// The track the block names: title, artist and album as AIMP keeps them (a
// stop where it names no title). None where the block is not marked active,
// is shorter than the header, or gives lengths, in characters, that run past
// its end: no part of it is then trusted.
std::optional<BridgeTrack> ReadAimpRemoteInfo(const void* block, std::size_t byteCount);
