// The cover made of a player's thumbnail, decoded again and compared pixel by
// pixel with the picture sent: the art whole, Spotify's band cut where it is
// and kept where it is not, large pictures scaled down, and anything that is
// no picture no cover.
#include "cover_image.h"
#include "support/image_files.h"
#include "support/thumbnail_pixels.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using image_files::Com;
using image_files::Format;
using thumbnail::Art;
using thumbnail::Banded;
using thumbnail::Difference;
using thumbnail::kJpegEdgePixels;
using thumbnail::kJpegTolerance;
using thumbnail::Thumbnail;

struct CoverCase {
    const char* name;
    Thumbnail picture;
    Format format;
    PixelRect shown;  // the part of the picture the cover holds
    bool bandCut;
    // Zero for the PNG rows, since PNG is lossless and the cover must match exactly; JPEG changes
    // colours slightly.
    int tolerance;
    // Nonzero only for the banded JPEG: there the cut runs along the art's border with the
    // background, and JPEG mixes colours across such a border.
    std::uint32_t edgePixels;
};

TEST(Cover, ShowsThePictureSentWithTheBandCutWhereItIs)
{
    // Declared first and so destroyed last, after the pictures and covers the test makes.
    const Com com;
    const std::vector<CoverCase> cases = {
        {"a small PNG", Art(64, 64), Format::Png, {0, 0, 64, 64}, false, 0, 0},
        {"a JPEG", Art(200, 200), Format::Jpeg, {0, 0, 200, 200}, false, kJpegTolerance, 0},
        {"Spotify's band", Banded(), Format::Png,
         {kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels}, true, 0, 0},
        {"Spotify's band in a JPEG", Banded(), Format::Jpeg,
         {kBandedArtLeftPixels, 0, kBandedArtSidePixels, kBandedArtSidePixels}, true, kJpegTolerance,
         kJpegEdgePixels},
        {"plain art of the band's size", Art(kBandedSidePixels, kBandedSidePixels), Format::Png,
         {0, 0, kBandedSidePixels, kBandedSidePixels}, false, 0, 0},
    };
    for (const CoverCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> sent = image_files::Encoded(row.picture, row.format);
        // Keeps a failure of the test's own encoder from being taken for one of MakeCover.
        ASSERT_FALSE(sent.empty()) << "the picture could not be made";
        const auto cover = MakeCover(sent);
        // The message is built only when the assertion fails, so error() is read only when there
        // is no cover.
        ASSERT_TRUE(cover.has_value()) << "no cover, problem " << static_cast<int>(cover.error());
        EXPECT_EQ(cover->bandCut, row.bandCut);
        const std::optional<Thumbnail> shown = image_files::Decoded(cover->png);
        ASSERT_TRUE(shown.has_value()) << "the cover is no PNG that decodes";
        EXPECT_EQ(shown->widthPixels(), row.shown.widthPixels);
        EXPECT_EQ(shown->heightPixels(), row.shown.heightPixels);
        // The size checks above do not stop the test, so pixels are compared only when the cover
        // is as large as the part it should show.
        if (shown->widthPixels() == row.shown.widthPixels && shown->heightPixels() == row.shown.heightPixels) {
            // An empty result means a match. row.shown places the cover within the picture: for
            // the banded rows, the cover's first column is the picture's column
            // kBandedArtLeftPixels.
            const std::optional<std::string> differs =
                Difference(*shown, row.picture, row.shown, row.tolerance, row.edgePixels);
            EXPECT_FALSE(differs.has_value()) << "the cover differs from the picture " << differs.value_or("");
        }
    }
}

TEST(Cover, ALargePictureIsScaledDownInProportion)
{
    const Com com;
    const auto cover = MakeCover(image_files::Encoded(Art(2048, 1024), Format::Png));
    ASSERT_TRUE(cover.has_value());
    const std::optional<Thumbnail> shown = image_files::Decoded(cover->png);
    ASSERT_TRUE(shown.has_value());
    // The longer side lands on the limit and the shorter follows: 2048 to 1024 is two to one, so
    // the height must be half of kMaxCoverSidePixels.
    EXPECT_EQ(shown->widthPixels(), kMaxCoverSidePixels);
    EXPECT_EQ(shown->heightPixels(), kMaxCoverSidePixels / 2);
}

TEST(Cover, WhatIsNoPictureIsNoCover)
{
    const Com com;
    const std::string words = "<html>not a picture</html>";
    std::vector<std::uint8_t> truncated = image_files::Encoded(Art(64, 64), Format::Png);
    // The first third still opens with the PNG signature, so a check of the leading bytes alone
    // would let it through.
    truncated.resize(truncated.size() / 3);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // The oversized row is one byte over the limit, and its repeated filler is no picture
        // either, so it gets TooLarge only if size is judged before content.
        CoverProblem problem;
    } cases[] = {
        {"nothing", {}, CoverProblem::NotAnImage},
        {"text", {words.begin(), words.end()}, CoverProblem::NotAnImage},
        {"a PNG cut short", truncated, CoverProblem::NotAnImage},
        {"more than 8 MB", std::vector<std::uint8_t>(kMaxThumbnailByteCount + 1, 0x89), CoverProblem::TooLarge},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto cover = MakeCover(row.bytes);
        // Must stop the test here, as error() may be read only when there is no value.
        ASSERT_FALSE(cover.has_value());
        EXPECT_EQ(cover.error(), row.problem);
    }
}

TEST(Cover, NoCoverIsATransparentPicture)
{
    const Com com;
    const auto png = TransparentPng();
    ASSERT_TRUE(png.has_value());
    const std::optional<Thumbnail> shown = image_files::Decoded(*png);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->widthPixels(), 1u);
    EXPECT_EQ(shown->heightPixels(), 1u);
    // Alpha is the last byte of a pixel, and in a picture of one pixel that is the byte at
    // kBytesPerPixel - 1.
    EXPECT_EQ(shown->pixels()[thumbnail::kBytesPerPixel - 1], 0) << "the pixel is not transparent";
}

}  // namespace
