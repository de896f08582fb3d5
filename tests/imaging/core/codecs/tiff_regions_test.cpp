// Parts of TIFF pages against the same pages decoded whole: strips, tiles, planes, huge strips
// read row by row, samples of every depth, colours through profiles and libtiff's RGBA
// interface, parts at the edges and across strips and tiles.
#include <gtest/gtest.h>

#include <cstring>

#include "core/codec_registry.h"
#include "core/tiles/region_codec.h"
#include "support/codec_harness.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;
using oxim::Rect;

constexpr uint64_t kRoomy = uint64_t(64) << 20;

const oxim::RegionCodec& regions() {
    return *oxim::tiffCodec().regions();
}

// Keeps a region's rows as a raster of the region's size.
class PartRaster final : public oxim::RegionSink {
  public:
    PartRaster(Rect area, const oxim::RegionLayout& layout) : area_(area) {
        oxim::AllocationError error;
        raster = oxim::allocateRaster(area.width, area.height, layout.format, SIZE_MAX, error);
        raster->palette = layout.palette;
    }
    bool rows(int y, int count, const uint8_t* first, size_t stride) override {
        if (y != next) inOrder = false;
        // The region's own pixels only: a row handed on may end with no padding after them.
        const size_t bytes = oxim::rowBytes(raster->format(), area_.width);
        for (int i = 0; i < count; ++i)
            std::memcpy(raster->row(y + i), first + size_t(i) * stride, bytes);
        next = y + count;
        return true;
    }
    std::unique_ptr<oxim::Raster> raster;
    int next = 0;
    bool inOrder = true;

  private:
    Rect area_;
};

::testing::AssertionResult partOfWhole(const oxim::Raster& part, const oxim::Raster& whole,
                                       Rect area) {
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (part.argbAt(x, y) != whole.argbAt(area.x + x, area.y + y))
                return ::testing::AssertionFailure()
                       << "pixel (" << area.x + x << ", " << area.y + y << "): " << std::hex
                       << part.argbAt(x, y) << " for " << whole.argbAt(area.x + x, area.y + y);
    return ::testing::AssertionSuccess();
}

struct Page {
    const char* file;
};

void PrintTo(const Page& p, std::ostream* os) {
    *os << p.file;
}

class TiffRegionTest : public ::testing::TestWithParam<Page> {};

TEST_P(TiffRegionTest, EveryPartIsThePageDecodedWhole) {
    const std::string path = oxtest::fixture(std::string("tiff/") + GetParam().file + ".tif");
    const auto whole = oxtest::decodeFile(oxim::tiffCodec(), path);
    ASSERT_TRUE(whole.error.ok()) << whole.error.text;
    oxim::DecodeError error;
    auto source = oxim::FileSource::open(path, error);
    oxim::RegionLayout layout;
    ASSERT_TRUE(regions().layout(*source, 0, kRoomy, layout).ok());
    ASSERT_EQ(layout.format, whole.raster->format());
    EXPECT_EQ(layout.palette, whole.raster->palette);
    EXPECT_EQ(layout.maxShift, 0);
    EXPECT_GT(layout.unit.width, 0);
    const int w = whole.raster->width(), h = whole.raster->height();
    // Bilevel parts begin on a byte; the others anywhere.
    const int step = layout.format == PixelFormat::Bilevel ? 8 : 1;
    const int x1 = (w / 3) / step * step, x2 = std::max(0, w - 9) / step * step;
    const Rect areas[] = {{0, 0, w, h},
                          {x1, h / 3, std::max(1, w / 2), std::max(1, h / 2)},
                          {x2, std::max(0, h - 5), w - x2, std::min(h, 5)},
                          {x1, 0, 1, h},
                          {0, h / 2, w, 1},
                          {(w - 1) / step * step, h - 1, w - (w - 1) / step * step, 1},
                          {step == 1 ? 3 : 0, 1, std::min(w - 3, 20), std::min(h - 1, 17)}};
    for (const Rect& area : areas) {
        SCOPED_TRACE("area " + std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                     std::to_string(area.width) + "x" + std::to_string(area.height));
        PartRaster part(area, layout);
        error = regions().decodeRegion(*source, 0, 0, area, kRoomy, part);
        ASSERT_TRUE(error.ok()) << error.text;
        EXPECT_TRUE(part.inOrder);
        EXPECT_EQ(part.next, area.height);
        EXPECT_TRUE(partOfWhole(*part.raster, *whole.raster, area));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tiff, TiffRegionTest,
    ::testing::Values(Page{"rgb8"}, Page{"rgb8_tiled"}, Page{"rgb8_lzw_pred"}, Page{"rgb8_planar"},
                      Page{"rgb8_tiled_planar"}, Page{"rgb16_bigplanes"}, Page{"grey16_bigstrip"},
                      Page{"grey4"}, Page{"grey2"}, Page{"pal4"}, Page{"pal4_alpha"},
                      Page{"pal8_alpha_planar"}, Page{"bw_g4"}, Page{"bw_g4_tiled"},
                      Page{"bw_packbits"}, Page{"cmyk8_planar"}, Page{"cmyk16"}, Page{"lab8_tiled"},
                      Page{"rgba8_assoc_tiled"}, Page{"rgba16_unassoc"}, Page{"jpeg_tiled"},
                      Page{"jpeg_ycbcr"}, Page{"ycbcr_h2v2"}, Page{"ojpeg"}),
    [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.file); });

TEST(TiffRegionsTest, LayoutTellsTheUnitOfWorkAndBadRequestsAreAnswered) {
    oxim::DecodeError error;
    auto tiled = oxim::FileSource::open(oxtest::fixture("tiff/rgb8_tiled.tif"), error);
    oxim::RegionLayout layout;
    ASSERT_TRUE(regions().layout(*tiled, 0, kRoomy, layout).ok());
    EXPECT_EQ(layout.unit, (oxim::Size{16, 16}));
    auto striped = oxim::FileSource::open(oxtest::fixture("tiff/pal4.tif"), error);
    ASSERT_TRUE(regions().layout(*striped, 0, kRoomy, layout).ok());
    EXPECT_EQ(layout.unit, (oxim::Size{37, 8}));

    PartRaster part({0, 0, 4, 4}, layout);
    EXPECT_EQ(regions().decodeRegion(*striped, 0, 1, {0, 0, 4, 4}, kRoomy, part).code,
              ErrorCode::Unsupported);
    EXPECT_EQ(regions().decodeRegion(*striped, 0, 0, {30, 0, 8, 4}, kRoomy, part).code,
              ErrorCode::Corrupt);
    EXPECT_EQ(regions().decodeRegion(*striped, 5, 0, {0, 0, 4, 4}, kRoomy, part).code,
              ErrorCode::NoSuchPage);
    // Kinds read through libtiff's RGBA interface take whole strips: 40 x 32 RGBA is 5 KiB.
    auto ojpeg = oxim::FileSource::open(oxtest::fixture("tiff/ojpeg.tif"), error);
    error = regions().layout(*ojpeg, 0, 1000, layout);
    EXPECT_EQ(error.code, ErrorCode::TooLarge);
    EXPECT_NE(error.text.find("40 x 32"), std::string::npos) << error.text;
}

TEST(TiffRegionsTest, PartsOfLaterPagesAreTheirOwn) {
    const std::string path = oxtest::fixture("tiff/multi_mixed.tif");
    oxim::DecodeError error;
    auto source = oxim::FileSource::open(path, error);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto whole = oxtest::decodeFile(oxim::tiffCodec(), path, page);
        ASSERT_TRUE(whole.error.ok());
        oxim::RegionLayout layout;
        ASSERT_TRUE(regions().layout(*source, page, kRoomy, layout).ok());
        const Rect area{8, 2, whole.raster->width() - 8, whole.raster->height() - 3};
        PartRaster part(area, layout);
        ASSERT_TRUE(regions().decodeRegion(*source, page, 0, area, kRoomy, part).ok());
        EXPECT_TRUE(partOfWhole(*part.raster, *whole.raster, area));
    }
}

}  // namespace

// Found by fuzzing: headers of a few hundred bytes that claim rows of 67 GB and 12 GB (thousands
// of samples a pixel, all but one dropped from the picture), which the row-by-row reading
// allocated and zeroed. Parts are refused when the page is laid out, the whole page before any
// row is read.
TEST(TiffRegionsTest, RowsLargerThanTheLimitAreRefusedBeforeTheyAreAllocated) {
    for (const char* file : {"tiff/claims_rows_of_67_gb.tif", "tiff/claims_rows_of_12_gb.tif"}) {
        SCOPED_TRACE(file);
        oxim::DecodeError error;
        auto source = oxim::FileSource::open(oxtest::fixture(file), error);
        ASSERT_TRUE(source) << error.text;
        oxim::RegionLayout layout;
        error = regions().layout(*source, 0, kRoomy, layout);
        EXPECT_EQ(error.code, ErrorCode::TooLarge) << error.text;
        EXPECT_NE(error.text.find("for each row"), std::string::npos) << error.text;
        PartRaster part({0, 0, 8, 4}, oxim::RegionLayout{});
        EXPECT_EQ(regions().decodeRegion(*source, 0, 0, {0, 0, 8, 4}, kRoomy, part).code,
                  ErrorCode::TooLarge);

        const auto whole = oxtest::decodeFile(oxim::tiffCodec(), oxtest::fixture(file));
        EXPECT_EQ(whole.error.code, ErrorCode::TooLarge) << whole.error.text;
        EXPECT_TRUE(whole.calls.empty());
    }
}
