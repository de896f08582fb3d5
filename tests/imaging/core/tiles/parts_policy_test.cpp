// Which pages are held in parts, and the level of their overview.
#include <gtest/gtest.h>

#include "core/codec_registry.h"
#include "core/tiles/parts_policy.h"

namespace {

using oxim::ImageInfo;
using oxim::PixelFormat;

ImageInfo page(int width, int height, PixelFormat format, int aspectX = 100, int aspectY = 100) {
    ImageInfo info;
    info.width = width;
    info.height = height;
    info.format = format;
    info.aspectX = aspectX;
    info.aspectY = aspectY;
    return info;
}

TEST(PartsPolicyTest, PagesPastTheLimitAtTheirOwnDepthAreHeldInPartsWhereTheCodecCan) {
    const uint64_t limit = oxim::kDefaultTileLimit;
    // 40000 x 20000 RGB is 2.4 GB; a 600 dpi A4 fax page, 1 bit a pixel, 4.3 MB.
    EXPECT_TRUE(holdsInParts(oxim::jpegCodec(), page(40000, 20000, PixelFormat::Rgb24), limit));
    EXPECT_FALSE(holdsInParts(oxim::jpegCodec(), page(4960, 7016, PixelFormat::Bilevel), limit));
    EXPECT_FALSE(holdsInParts(oxim::bmpCodec(), page(40000, 20000, PixelFormat::Rgb24), limit))
        << "a codec that decodes whole pages only keeps doing so";
    // Right at the limit: 16384 rows of 16384 grey bytes are exactly 256 MiB.
    EXPECT_FALSE(holdsInParts(oxim::jpegCodec(), page(16384, 16384, PixelFormat::Indexed8), limit));
    EXPECT_TRUE(holdsInParts(oxim::jpegCodec(), page(16384, 16385, PixelFormat::Indexed8), limit));
    EXPECT_EQ(oxim::naturalBytes(page(30, 2, PixelFormat::Bilevel)), 8u);  // rows padded to 4
}

TEST(PartsPolicyTest, TheOverviewCoversThePictureShrunkToFitItsView) {
    const ImageInfo photo = page(40000, 20000, PixelFormat::Rgb24);
    const oxim::TileGrid grid({photo.width, photo.height});
    // Fitted into 1200 x 800 it is 1200 x 600: level 5 is 1250 x 625.
    EXPECT_EQ(overviewLevel(grid, photo, {1200, 800, 100, 0}), 5);
    EXPECT_EQ(overviewLevel(grid, photo, {800, 1200, 0, 1}), 5);  // turned: 1200 tall
    EXPECT_EQ(overviewLevel(grid, photo, {2600, 2000, 0, 0}), 3);
    EXPECT_EQ(overviewLevel(grid, photo, {}), 5);  // no view: 1024 x 1024
    // A fax of 204 x 98 dpi shows about twice as tall as it has rows: fitted 1000 tall it is 21
    // wide, which 486 of its rows cover; level 6 has 625 (level 5, 1250, would match the
    // screen's height instead).
    const ImageInfo fax = page(1728, 40000, PixelFormat::Bilevel, 204, 98);
    EXPECT_EQ(overviewLevel(oxim::TileGrid({fax.width, fax.height}), fax, {1000, 1000, 0, 0}), 6);
}

}  // namespace
