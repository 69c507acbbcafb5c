// Spotify's band is found where it is, and only there: each case paints a
// thumbnail and says whether the art's square comes out of it.
#include "cover_band.h"
#include "support/thumbnail_pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using thumbnail::Colour;
using thumbnail::kDarkGrey;
using thumbnail::kSpotifyGreen;
using thumbnail::kWhite;
using thumbnail::Thumbnail;

constexpr PixelRect kArt{kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels};
// The logo: a mark in the band's middle, a tenth of it.
constexpr PixelRect kLogo{110, 250, 80, 25};

// What neither art nor logo covers keeps the background, which leaves plain margins beside the art
// and a plain band around the logo. Several cases below start from this picture and change one
// thing.
Thumbnail Banded(Colour background)
{
    Thumbnail thumbnail(kBandedSidePixels, background);
    thumbnail.PaintArt(kArt);
    thumbnail.Fill(kLogo, kSpotifyGreen);
    return thumbnail;
}

struct BandCase {
    const char* name;
    std::function<Thumbnail()> paint;
    // Empty when the picture must be left uncut.
    std::optional<PixelRect> art;
};

TEST(SpotifyBand, IsCutWhereItIsAndOnlyThere)
{
    const std::vector<BandCase> cases = {
        {"the band on white", [] { return Banded(kWhite); }, kArt},
        {"the band on a dark background", [] { return Banded(kDarkGrey); }, kArt},
        {"the band after JPEG's noise",
         [] {
             // The noise goes on last, with art and logo in place, yet the rectangle expected is
             // still exactly kArt.
             Thumbnail thumbnail = Banded(kWhite);
             thumbnail.AddNoise(4);
             return thumbnail;
         },
         kArt},
        {"plain art to the edges",
         [] {
             Thumbnail thumbnail(kBandedSidePixels, kWhite);
             thumbnail.PaintArt({0, 0, kBandedSidePixels, kBandedSidePixels});
             return thumbnail;
         },
         std::nullopt},
        {"art in a plain frame, with nothing in the band",
         [] {
             // Banded without its logo: a plain frame alone must not pass for the band.
             Thumbnail thumbnail(kBandedSidePixels, kWhite);
             thumbnail.PaintArt(kArt);
             return thumbnail;
         },
         std::nullopt},
        {"a band that is mostly mark",
         [] {
             Thumbnail thumbnail = Banded(kWhite);
             // Covers the full width below the art, logo included, while the margins beside the
             // art stay plain.
             thumbnail.PaintArt({0, kBandedArtSidePixels, kBandedSidePixels, kBandedSidePixels - kBandedArtSidePixels});
             return thumbnail;
         },
         std::nullopt},
        {"art reaching to the right edge",
         [] {
             Thumbnail thumbnail = Banded(kWhite);
             // Widens the art over the right margin only; the left margin and the band stay as
             // Banded made them.
             thumbnail.PaintArt({kArt.left, 0, kBandedSidePixels - kArt.left, kArt.heightPixels});
             return thumbnail;
         },
         std::nullopt},
        {"a banded picture of another size",
         [] {
             // Art and logo keep the pixel positions they have in Banded, so the larger canvas is
             // what must rule the band out.
             Thumbnail thumbnail(640, kWhite);
             thumbnail.PaintArt(kArt);
             thumbnail.Fill(kLogo, kSpotifyGreen);
             return thumbnail;
         },
         std::nullopt},
    };
    for (const BandCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Thumbnail thumbnail = row.paint();
        // Two optionals are equal when both are empty or both hold equal rectangles, so a band
        // found in the wrong place fails just as a missed one does.
        EXPECT_EQ(SpotifyArtWithinBand(thumbnail.View()), row.art);
    }
}

}  // namespace
