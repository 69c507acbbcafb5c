// A player's thumbnail made into the cover that TrackBeacon shows: decoded
// (PNG, JPEG or whatever Windows' imaging component reads), Spotify's band
// cut off where there is one, scaled down to at most kMaxCoverSidePixels on
// a side, and encoded as PNG. COM must be initialised on the calling thread.
#pragma once

#include "cover_problem.h"
#include "extras_contract.h"

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

// A thumbnail larger than this is no cover: no player's art comes near it.
inline constexpr std::size_t kMaxThumbnailByteCount = 8 * 1024 * 1024;
// Nor is a picture larger than this on a side: a small file may unpack into
// one that would take gigabytes.
inline constexpr std::uint32_t kMaxDecodedSidePixels = 8192;
inline constexpr std::uint32_t kMaxCoverSidePixels = 1024;

struct Cover {
    std::vector<std::uint8_t> png;
    std::uint32_t widthPixels = 0;
    std::uint32_t heightPixels = 0;
    bool bandCut = false;  // Spotify's band was there and is gone
};

std::expected<Cover, CoverProblem> MakeCover(std::span<const std::uint8_t> thumbnail);

// A 1 x 1 transparent PNG: what the cover file holds while there is none.
std::expected<std::vector<std::uint8_t>, CoverProblem> TransparentPng();

// A player's thumbnail made into a cover, or why it is none.
using CoverOutcome = std::expected<CoverPicture, CoverProblem>;
