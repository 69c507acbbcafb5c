#include "cover_band.h"

#include <cstdlib>

namespace {

// How far a channel may stray from the background and still be it: JPEG's
// blocks blur a plain colour by a few steps.
constexpr int kChannelTolerance = 16;
// JPEG rings beside a sharp edge, within its 8 x 8 blocks: the pixels this
// close to the art are not looked at, and a few others may stray too.
constexpr std::uint32_t kEdgeGuardPixels = 8;
constexpr std::uint32_t kMaxStrayPercent = 3;
// The logo covers part of the band, and the band is not all logo.
constexpr std::uint32_t kMinMarkPercent = 2;
constexpr std::uint32_t kMaxMarkPercent = 40;
constexpr std::uint32_t kChannelCount = 3;  // blue, green, red; alpha is not looked at
constexpr std::uint32_t kBytesPerPixel = 4;

const std::uint8_t* PixelAt(const PixelView& image, std::uint32_t x, std::uint32_t y)
{
    return image.bgra + static_cast<std::size_t>(y) * image.strideBytes + static_cast<std::size_t>(x) * kBytesPerPixel;
}

bool SameColour(const std::uint8_t* pixel, const std::uint8_t* background)
{
    for (std::uint32_t channel = 0; channel < kChannelCount; ++channel) {
        if (std::abs(int{pixel[channel]} - int{background[channel]}) > kChannelTolerance) {
            return false;
        }
    }
    return true;
}

// The share of the rectangle's pixels, in percent, that are not the
// background.
std::uint32_t MarkedPercent(const PixelView& image, const PixelRect& part, const std::uint8_t* background)
{
    std::uint64_t marked = 0;
    for (std::uint32_t y = part.top; y < part.top + part.heightPixels; ++y) {
        for (std::uint32_t x = part.left; x < part.left + part.widthPixels; ++x) {
            marked += SameColour(PixelAt(image, x, y), background) ? 0U : 1U;
        }
    }
    const std::uint64_t all = std::uint64_t{part.widthPixels} * part.heightPixels;
    return all == 0 ? 0 : static_cast<std::uint32_t>(marked * 100 / all);
}

}  // namespace

std::optional<PixelRect> SpotifyArtWithinBand(const PixelView& image)
{
    if (image.bgra == nullptr || image.widthPixels != kBandedSidePixels || image.heightPixels != kBandedSidePixels ||
        image.strideBytes < kBandedSidePixels * kBytesPerPixel) {
        return std::nullopt;
    }
    const PixelRect art{kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels};
    const std::uint32_t marginPixels = kBandedArtLeftPixels - kEdgeGuardPixels;
    const std::uint32_t artBottom = kBandedArtSidePixels + kEdgeGuardPixels;
    const PixelRect leftMargin{0, 0, marginPixels, kBandedArtSidePixels};
    const PixelRect rightMargin{kBandedSidePixels - marginPixels, 0, marginPixels, kBandedArtSidePixels};
    const PixelRect band{0, artBottom, kBandedSidePixels, kBandedSidePixels - artBottom};
    // The background is the colour of the band's corner, far from the art
    // and the logo.
    const std::uint8_t* background = PixelAt(image, 0, kBandedSidePixels - 1);
    if (MarkedPercent(image, leftMargin, background) > kMaxStrayPercent ||
        MarkedPercent(image, rightMargin, background) > kMaxStrayPercent) {
        return std::nullopt;
    }
    const std::uint32_t mark = MarkedPercent(image, band, background);
    if (mark < kMinMarkPercent || mark > kMaxMarkPercent) {
        return std::nullopt;
    }
    return art;
}
