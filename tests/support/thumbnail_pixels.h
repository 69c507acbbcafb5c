// Thumbnails painted for the tests: plain colours, art of a pattern that is
// nowhere one plain colour, and JPEG's noise; 32-bit pixels as the cover's
// code reads them (blue, green, red, alpha, top row first).
#pragma once

#include "cover_band.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace thumbnail {

constexpr std::uint32_t kBytesPerPixel = 4;

struct Colour {
    std::uint8_t blue, green, red;
};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kDarkGrey{24, 24, 24};
constexpr Colour kSpotifyGreen{84, 215, 30};

class Thumbnail {
public:
    Thumbnail(std::uint32_t side, Colour background) : Thumbnail(side, side, background) {}
    Thumbnail(std::uint32_t widthPixels, std::uint32_t heightPixels, Colour background)
        : width_(widthPixels), height_(heightPixels), pixels_(std::size_t{widthPixels} * heightPixels * kBytesPerPixel)
    {
        Fill({0, 0, widthPixels, heightPixels}, background);
    }
    // Pixels as they came, from a decoder.
    Thumbnail(std::uint32_t widthPixels, std::uint32_t heightPixels, std::vector<std::uint8_t> pixels)
        : width_(widthPixels), height_(heightPixels), pixels_(std::move(pixels))
    {
    }

    void Fill(const PixelRect& part, Colour colour)
    {
        Paint(part, [colour](std::uint32_t, std::uint32_t) { return colour; });
    }

    // Art of its own: smooth, as pictures are, so that JPEG keeps it close,
    // and nowhere one plain colour nor near white.
    void PaintArt(const PixelRect& part)
    {
        Paint(part, [part](std::uint32_t x, std::uint32_t y) {
            return Colour{static_cast<std::uint8_t>(40 + (x - part.left) * 160 / part.widthPixels),
                          static_cast<std::uint8_t>(40 + (y - part.top) * 160 / part.heightPixels), 100};
        });
    }

    // A few steps of noise on every channel, as JPEG leaves a plain colour.
    void AddNoise(int steps)
    {
        for (std::size_t index = 0; index < pixels_.size(); ++index) {
            if (index % kBytesPerPixel == 3) {
                continue;
            }
            const int noisy = pixels_[index] + (static_cast<int>(index % 3) - 1) * steps;
            pixels_[index] = static_cast<std::uint8_t>(noisy < 0 ? 0 : noisy > 255 ? 255 : noisy);
        }
    }

    std::uint32_t widthPixels() const { return width_; }
    std::uint32_t heightPixels() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    PixelView View() const { return {pixels_.data(), width_, height_, width_ * kBytesPerPixel}; }

    // The colour at a point.
    Colour At(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* pixel = &pixels_[(std::size_t{y} * width_ + x) * kBytesPerPixel];
        return {pixel[0], pixel[1], pixel[2]};
    }

private:
    void Paint(const PixelRect& part, const std::function<Colour(std::uint32_t, std::uint32_t)>& colourAt)
    {
        for (std::uint32_t y = part.top; y < part.top + part.heightPixels; ++y) {
            for (std::uint32_t x = part.left; x < part.left + part.widthPixels; ++x) {
                const Colour colour = colourAt(x, y);
                std::uint8_t* pixel = &pixels_[(std::size_t{y} * width_ + x) * kBytesPerPixel];
                pixel[0] = colour.blue;
                pixel[1] = colour.green;
                pixel[2] = colour.red;
                pixel[3] = 255;
            }
        }
    }

    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

// Plain art of the size, edge to edge.
inline Thumbnail Art(std::uint32_t widthPixels, std::uint32_t heightPixels)
{
    Thumbnail art(widthPixels, heightPixels, kWhite);
    art.PaintArt({0, 0, widthPixels, heightPixels});
    return art;
}

// Spotify's 300 x 300: the art above a white band with a green logo.
inline Thumbnail Banded()
{
    Thumbnail banded(kBandedSidePixels, kWhite);
    banded.PaintArt({kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels});
    banded.Fill({110, 250, 80, 25}, kSpotifyGreen);
    return banded;
}

// JPEG moves a smooth colour by a few steps, and more within its 8 x 8
// blocks beside a sharp edge: there only the inside is compared.
inline constexpr int kJpegTolerance = 24;
inline constexpr std::uint32_t kJpegEdgePixels = 8;

// Where the cover's pixels first differ from the part of the picture they
// should show, or none; edgePixels along each side are not looked at.
inline std::optional<std::string> Difference(const Thumbnail& cover, const Thumbnail& picture, const PixelRect& part,
                                             int tolerance, std::uint32_t edgePixels)
{
    for (std::uint32_t y = edgePixels; y + edgePixels < cover.heightPixels(); ++y) {
        for (std::uint32_t x = edgePixels; x + edgePixels < cover.widthPixels(); ++x) {
            const Colour shown = cover.At(x, y);
            const Colour sent = picture.At(part.left + x, part.top + y);
            if (std::abs(shown.blue - sent.blue) > tolerance || std::abs(shown.green - sent.green) > tolerance ||
                std::abs(shown.red - sent.red) > tolerance) {
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return std::nullopt;
}

}  // namespace thumbnail
