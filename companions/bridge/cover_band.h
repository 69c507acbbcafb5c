// Spotify's band: some Spotify builds hand Windows a 300 x 300 thumbnail
// that holds the art, 232 px square, at the top of a plain background, with
// the Spotify logo in the band below it. Other builds hand the art alone, so
// the band is looked for, never assumed. Free of the platform: it reads
// pixels only.
#pragma once

#include <cstdint>
#include <optional>

// 32-bit pixels, blue, green, red, alpha, top row first.
struct PixelView {
    const std::uint8_t* bgra = nullptr;
    std::uint32_t widthPixels = 0;
    std::uint32_t heightPixels = 0;
    std::uint32_t strideBytes = 0;
};

struct PixelRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t widthPixels = 0;
    std::uint32_t heightPixels = 0;

    bool operator==(const PixelRect&) const = default;
};

inline constexpr std::uint32_t kBandedSidePixels = 300;
inline constexpr std::uint32_t kBandedArtSidePixels = 232;
inline constexpr std::uint32_t kBandedArtLeftPixels = (kBandedSidePixels - kBandedArtSidePixels) / 2;

// The art's square where the image has the band; none where it has not:
// the margins beside the art must be one plain colour, and the band below
// it that colour but for a mark of its own (the logo).
std::optional<PixelRect> SpotifyArtWithinBand(const PixelView& image);
