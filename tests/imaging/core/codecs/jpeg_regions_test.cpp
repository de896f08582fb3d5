// Parts of JPEG pages against the same pages decoded whole at the same scale: every byte of a
// part must be the whole page's, whatever the subsampling, the scale and where the part lies
// (at the edges, across rows and columns of blocks, a single pixel).
#include <gtest/gtest.h>

#include <cstring>

#include "core/codec_registry.h"
#include "core/codecs/jpeg_regions.h"
#include "support/codec_harness.h"

namespace {

using oxim::DecodeError;
using oxim::ErrorCode;
using oxim::Rect;

// Sixty-four mebibytes, passed as the memory limit wherever the limit must not decide the outcome;
// the progressive refusal test passes its own smaller figures instead.
constexpr uint64_t kRoomy = uint64_t(64) << 20;

// Keeps the rows of a region in one block, and checks they come top to bottom.
class RegionCollector final : public oxim::RegionSink {
  public:
    // The buffer is allocated once for the whole area, widened to size_t before multiplying, so
    // rows() only copies into place and relies on y + count staying within area.height.
    RegionCollector(Rect area, size_t pixelBytes)
        : area_(area),
          pixelBytes_(pixelBytes),
          bytes(size_t(area.width) * area.height * pixelBytes) {}

    // The row number y counts from the top of the area, not of the page. Rows are copied one at a
    // time because stride may be larger than the bytes of a row, while the collected block is
    // packed without gaps.
    bool rows(int y, int count, const uint8_t* first, size_t stride) override {
        // A gap, a repeat or a step back clears the flag for good. It is only recorded here, and
        // the test checks it once decoding has returned.
        if (y != nextRow) inOrder = false;
        for (int i = 0; i < count; ++i)
            std::memcpy(&bytes[size_t(y + i) * area_.width * pixelBytes_], first + i * stride,
                        size_t(area_.width) * pixelBytes_);
        nextRow = y + count;
        ++calls;
        // A negative stopAfter never stops the decoder. With 2, the first call returns true (1 <
        // 2) and the second returns false, so calls should end at 2.
        return stopAfter < 0 || calls < stopAfter;
    }

    Rect area_;
    size_t pixelBytes_;
    std::vector<uint8_t> bytes;
    int nextRow = 0;
    bool inOrder = true;
    int calls = 0;
    int stopAfter = -1;
};

// Formats other than Indexed8 count as three bytes here, so a page format with four bytes a pixel
// would need its own case before these comparisons could be trusted with it.
size_t pixelBytes(oxim::PixelFormat format) {
    return format == oxim::PixelFormat::Indexed8 ? 1 : 3;
}

// The page decoded whole at 1 / 2^shift.
oxtest::Decoded wholeAtShift(const std::string& path, int shift) {
    return oxtest::decodeJpegReduced(oxtest::readFileBytes(path), shift);
}

::testing::AssertionResult regionMatchesWhole(const oxim::Raster& whole, Rect area,
                                              const RegionCollector& part) {
    const size_t pixel = pixelBytes(whole.format());
    for (int y = 0; y < area.height; ++y) {
        // The area is placed on the scaled page, so the whole raster is offset by area.x and
        // area.y, while the part starts at its own row 0 and column 0.
        const uint8_t* expected = whole.row(area.y + y) + size_t(area.x) * pixel;
        const uint8_t* got = &part.bytes[size_t(y) * area.width * pixel];
        // The loop walks bytes, not pixels, and the message converts back: at 3 bytes a pixel,
        // byte 7 belongs to pixel 7 / 3 = 2 of the row, plus area.x.
        for (int x = 0; x < area.width * int(pixel); ++x)
            if (expected[x] != got[x])
                return ::testing::AssertionFailure()
                       << "pixel (" << area.x + x / int(pixel) << ", " << area.y + y
                       << ") differs: " << int(got[x]) << " for " << int(expected[x]);
    }
    return ::testing::AssertionSuccess();
}

struct Page {
    const char* stem;
};

// GoogleTest finds this by argument-dependent lookup and prints the stem in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Page& p, std::ostream* os) {
    *os << p.stem;
}

class JpegRegionTest : public ::testing::TestWithParam<Page> {};

TEST_P(JpegRegionTest, EveryPartIsThePageDecodedWholeAtItsScale) {
    const std::string path = oxtest::fixture(std::string("jpeg/") + GetParam().stem + ".jpg");
    // Shifts 0 to 3 stand for full size, 1/2, 1/4 and 1/8; the last is the largest shift that
    // layout() reports.
    for (int shift = 0; shift <= 3; ++shift) {
        const auto whole = wholeAtShift(path, shift);
        ASSERT_TRUE(whole.error.ok()) << whole.error.text;
        // Sizes are those of the scaled page, so the areas shrink with it. The max and min calls
        // keep each area non-empty and inside tiny pages: for a width of 1, w / 3 is 0 and becomes
        // 1, and min(w - 1, 17) gives column 0. Without them column_1x33 would ask for an empty
        // area, which is refused as Corrupt.
        const int w = whole.raster->width(), h = whole.raster->height();
        // Corners, edges, the middle across block boundaries, one pixel, all of it.
        const Rect areas[] = {{0, 0, w, h},
                              {0, 0, std::min(w, 9), std::min(h, 7)},
                              {w / 3, h / 3, std::max(1, w / 3), std::max(1, h / 3)},
                              {w - 1, h - 1, 1, 1},
                              {w / 2, 0, w - w / 2, std::max(1, h / 4)},
                              {0, h / 2, std::max(1, w / 5), h - h / 2},
                              {std::min(w - 1, 17), std::min(h - 1, 9), 1, 1}};
        for (const Rect& area : areas) {
            SCOPED_TRACE("shift " + std::to_string(shift) + ", area " + std::to_string(area.x) +
                         "," + std::to_string(area.y) + " " + std::to_string(area.width) + "x" +
                         std::to_string(area.height));
            oxim::DecodeError error;
            // Each area gets a freshly opened source, so no area depends on what an earlier one
            // read.
            auto source = oxim::FileSource::open(path, error);
            ASSERT_TRUE(source);
            oxim::RegionLayout layout;
            // The layout has to come before the collector, whose buffer size depends on the format
            // it reports.
            ASSERT_TRUE(oxim::jpegRegions().layout(*source, 0, kRoomy, layout).ok());
            EXPECT_EQ(layout.format, whole.raster->format());
            EXPECT_EQ(layout.palette, whole.raster->palette);
            RegionCollector part(area, pixelBytes(layout.format));
            error = oxim::jpegRegions().decodeRegion(*source, 0, shift, area, kRoomy, part);
            ASSERT_TRUE(error.ok()) << error.text;
            EXPECT_TRUE(part.inOrder);
            // Together with inOrder this shows that the rows covered the area without gaps. A
            // short delivery would otherwise leave zero bytes that could pass for black pixels.
            EXPECT_EQ(part.nextRow, area.height);
            EXPECT_TRUE(regionMatchesWhole(*whole.raster, area, part));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, JpegRegionTest,
    ::testing::Values(Page{"big_301x203"}, Page{"baseline_420"}, Page{"baseline_422"},
                      Page{"baseline_440"}, Page{"baseline_444"}, Page{"restart_rows"},
                      Page{"grey"}, Page{"cmyk_adobe"}, Page{"ycck"}, Page{"arithmetic"},
                      Page{"progressive_420"}, Page{"column_1x33"}, Page{"row_37x1"}),
    [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.stem); });

TEST(JpegRegionsTest, LayoutTellsSizeFormatScalesAndTheRowsOfBlocks) {
    const auto sourceBytes = oxtest::readFileBytes(oxtest::fixture("jpeg/big_301x203.jpg"));
    oxim::MemorySource source(sourceBytes);
    oxim::RegionLayout layout;
    ASSERT_TRUE(oxim::jpegRegions().layout(source, 0, kRoomy, layout).ok());
    EXPECT_EQ(layout.width, 301);
    EXPECT_EQ(layout.height, 203);
    EXPECT_EQ(layout.format, oxim::PixelFormat::Rgb24);
    EXPECT_TRUE(layout.palette.empty());
    EXPECT_EQ(layout.maxShift, 3);
    EXPECT_EQ(layout.unit.width, 301);  // rows of blocks span the page
    EXPECT_EQ(layout.unit.height, 16);  // 4:2:0
    // The codec must hand out this very object, since the comparison is by address.
    EXPECT_EQ(oxim::jpegCodec().regions(), &oxim::jpegRegions());
}

TEST(JpegRegionsTest, AProgressiveFileWhoseCoefficientsPassTheLimitIsRefusedWithItsSize) {
    const auto sourceBytes = oxtest::readFileBytes(oxtest::fixture("jpeg/photo_progressive.jpg"));
    oxim::MemorySource source(sourceBytes);
    oxim::RegionLayout layout;
    // 256 x 256 at 4:4:4: three planes of 32 x 32 blocks of 128 bytes.
    const DecodeError refused = oxim::jpegRegions().layout(source, 0, 300000, layout);
    // The coefficients take 3 x 32 x 32 x 128 = 393216 bytes, which is 384 KiB and above the limit
    // of 300000 bytes, reported as 293 KiB after rounding.
    EXPECT_EQ(refused.code, ErrorCode::TooLarge);
    EXPECT_NE(refused.text.find("256 x 256"), std::string::npos) << refused.text;
    EXPECT_NE(refused.text.find("384 KiB"), std::string::npos) << refused.text;
    EXPECT_NE(refused.text.find("293 KiB"), std::string::npos) << refused.text;
    RegionCollector part({0, 0, 8, 8}, 3);
    // An area of 8 x 8 is refused as well: the limit is weighed against the coefficients of the
    // whole page, not against the part asked for.
    EXPECT_EQ(oxim::jpegRegions().decodeRegion(source, 0, 0, {0, 0, 8, 8}, 300000, part).code,
              ErrorCode::TooLarge);
    // 400000 bytes exceed the 393216 needed, so the same source now passes.
    EXPECT_TRUE(oxim::jpegRegions().layout(source, 0, 400000, layout).ok());
}

TEST(JpegRegionsTest, ProgressivePartsWithinTheLimitAreThePageDecodedWhole) {
    const std::string path = oxtest::fixture("jpeg/photo_progressive.jpg");
    const auto whole = wholeAtShift(path, 1);
    const auto sourceBytes = oxtest::readFileBytes(path);
    oxim::MemorySource source(sourceBytes);
    // At shift 1 the page is 128 x 128, and this area ends at column 97 and row 91. It starts at
    // 37 and 50, neither a multiple of 8, so it cuts through blocks on the left and at the top.
    const Rect area{37, 50, 60, 41};
    RegionCollector part(area, 3);
    ASSERT_TRUE(oxim::jpegRegions().decodeRegion(source, 0, 1, area, kRoomy, part).ok());
    EXPECT_TRUE(regionMatchesWhole(*whole.raster, area, part));
}

TEST(JpegRegionsTest, BadRequestsAndASinkThatStopsAreAnswered) {
    const auto sourceBytes = oxtest::readFileBytes(oxtest::fixture("jpeg/big_301x203.jpg"));
    oxim::MemorySource source(sourceBytes);
    oxim::RegionLayout layout;
    RegionCollector part({0, 0, 301, 203}, 3);
    EXPECT_EQ(oxim::jpegRegions().layout(source, 1, kRoomy, layout).code, ErrorCode::NoSuchPage);
    // Shift 4 is one past the largest supported, and the area itself is valid, so the scale alone
    // is what gets refused.
    EXPECT_EQ(oxim::jpegRegions().decodeRegion(source, 0, 4, {0, 0, 1, 1}, kRoomy, part).code,
              ErrorCode::Unsupported);
    // At 1/8 the page is 38 x 26.
    for (const Rect outside :
         {Rect{30, 0, 9, 1}, Rect{0, 20, 1, 7}, Rect{-1, 0, 2, 2}, Rect{0, 0, 0, 5}}) {
        // The first two miss by a single pixel: 30 + 9 = 39 exceeds 38, and 20 + 7 = 27 exceeds
        // 26. The others start left of the page or have no width.
        EXPECT_EQ(oxim::jpegRegions().decodeRegion(source, 0, 3, outside, kRoomy, part).code,
                  ErrorCode::Corrupt);
    }
    part.stopAfter = 2;
    EXPECT_EQ(oxim::jpegRegions().decodeRegion(source, 0, 0, {0, 0, 301, 203}, kRoomy, part).code,
              ErrorCode::Cancelled);
    // No further call may follow the one that returned false.
    EXPECT_EQ(part.calls, 2);
    const std::vector<uint8_t> foreignBytes(64, 0x42);
    oxim::MemorySource foreign(foreignBytes);
    EXPECT_EQ(oxim::jpegRegions().layout(foreign, 0, kRoomy, layout).code, ErrorCode::NotSupported);
}

}  // namespace
