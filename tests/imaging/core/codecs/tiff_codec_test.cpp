/*
 * Runs the TIFF codec over a table of sample pictures, comparing size, colour count, page count,
 * aspect, pixel format and pixels with stored references, and then over files damaged in memory to
 * check which error comes back. The table drives two parameterised tests, one for the decoded
 * result and one for the progress calls. For the damage, TiffBytes loads a good fixture and
 * patches or cuts its bytes, badCases() collects the outcomes with the expected error, and a
 * single test walks that list. Further tests cover signatures, cancelling, threads, read failures,
 * page numbers, directory links and a file replaced on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "support/codec_harness.h"
#include "support/test_images.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;

// Returns a reference, so the registry test can compare addresses and not just behaviour.
const oxim::Codec& codec() {
    return oxim::tiffCodec();
}

std::string tiffFixture(const std::string& name) {
    return oxtest::fixture("tiff/" + name);
}

// The reference of `file` (of one page of a multi-page file), as the generator names it.
std::string referenceFor(const std::string& file, int page, bool multiPage) {
    // Drops the last four characters, so names need a three-letter extension: "fax_g4.tif" with
    // page 1 of a multi-page file gives "tiff/fax_g4_p1.png", and "rgb8.tif" gives
    // "tiff/rgb8.png".
    const std::string stem = file.substr(0, file.size() - 4);
    return tiffFixture(multiPage ? stem + "_p" + std::to_string(page) + ".png" : stem + ".png");
}

// ---------------------------------------------------------------------------------------------
// Every fixture against its reference

struct FixtureCase {
    // Name below tiff/, ending in a dot and three letters, because both referenceFor and caseName
    // cut four characters off.
    const char* file;
    // Counts from 0, as the codec's page argument does; the codec's messages count from 1.
    int page;
    int width;
    int height;
    // Colours the file can express, not the size of the decoded palette: grey16.tif expects 65536
    // although it decodes to Indexed8.
    int64_t colors;
    // Pages in the whole file. A value above 1 also switches the reference name to the "_pN" form.
    int pages;
    int aspectX;
    int aspectY;
    PixelFormat format;
    // Difference from the reference that still passes; 0 asks for equal pixels, and 1 is kept for
    // conversions that round differently.
    int tolerance;
};

// Googletest needs a unique name for each parameter, and multi_mixed.tif and fax_g4.tif occur once
// per page, so multi-page files get the page added: "multi_mixed_page1".
std::string caseName(const ::testing::TestParamInfo<FixtureCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.size() - 4);
    if (info.param.pages > 1) name += "_page" + std::to_string(info.param.page);
    return name;
}

// 256 * 256 * 256, the number of colours with 8 bits in each of three channels.
constexpr int64_t kTrue = 16777216;

// Bilevel pictures are 70 x 45 (rows of 9 bytes in rows of 12), the small colour ones 37 x 29
// (rows never a multiple of 4 bytes), so a row copied without its padding shows.
const FixtureCase kFixtureCases[] = {
    {"bw_none_white.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_none_black.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_none_fill2.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_packbits.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g3_1d.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g3_2d.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g3_fill2.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g4.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g4_black.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_g4_tiled.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"bw_palette.tif", 0, 70, 45, 2, 1, 72, 72, PixelFormat::Bilevel, 0},
    {"pal2.tif", 0, 37, 29, 4, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"pal4.tif", 0, 37, 29, 16, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"pal8.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"pal8_lzw.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    // ColorMap entries that are not multiples of 257 (0x01FF, 0xFF00...): the reference takes
    // (v + 128) / 257, as the decoder does, where v >> 8 would differ.
    {"pal8_oddmap.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey2.tif", 0, 37, 29, 4, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey4.tif", 0, 37, 29, 16, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey8.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey4_white.tif", 0, 37, 29, 16, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey8_white.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey16.tif", 0, 37, 29, 65536, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey16_white.tif", 0, 37, 29, 65536, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"grey16_bigstrip.tif", 0, 1500, 1500, 65536, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"rgb8.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_lzw.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_lzw_pred.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_lzw_front.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_zip.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_zip_pred.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_deflate_old.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_packbits.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_planar.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_bigtiff.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_be.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_tiled.tif", 0, 150, 90, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_tiled_planar.tif", 0, 150, 90, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb8_tall.tif", 0, 40, 300, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb16.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb16_planar.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb16_lzw_pred.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgb16_bigplanes.tif", 0, 1500, 1500, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"rgba8_unassoc.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 0},
    {"rgba8_planar.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 0},
    {"rgba16_unassoc.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 0},
    {"greya8.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 0},
    // Undoing premultiplication rounds; the reference does it in 16 bits, the decoder in 8.
    {"rgba8_assoc.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 1},
    {"rgba8_assoc_tiled.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 1},
    // R = (255 - C) * (255 - K) / 255 rounded, where the reference computes in 16 bits.
    {"cmyk8.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    {"cmyk8_planar.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    // 16-bit inks combined in 16 bits and rounded once, as the reference does.
    {"cmyk16.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    // A palette index and an alpha sample: colour from the map, alpha as stored.
    {"pal8_alpha.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Rgba32, 0},
    {"pal4_alpha.tif", 0, 37, 29, 16, 1, 72, 72, PixelFormat::Rgba32, 0},
    {"pal8_alpha_planar.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Rgba32, 0},
    // L*a*b* (D50) against sRGB values computed from the CIE formulas in double precision; the
    // decoder tabulates the transfer curve, which may move a value by one level.
    {"lab8.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    {"lab8_tiled.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    {"lab8_d65.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    {"laba8.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgba32, 1},
    {"lab16.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 1},
    {"ycbcr_h2v2.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"ycbcr_h2v1_lzw.tif", 0, 37, 29, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"jpeg_ycbcr.tif", 0, 40, 32, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"jpeg_rgb.tif", 0, 40, 32, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"jpeg_grey.tif", 0, 37, 29, 256, 1, 72, 72, PixelFormat::Indexed8, 0},
    {"jpeg_tiled.tif", 0, 150, 90, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"ojpeg.tif", 0, 40, 32, kTrue, 1, 72, 72, PixelFormat::Rgb24, 0},
    {"multi_mixed.tif", 0, 70, 45, 2, 3, 72, 72, PixelFormat::Bilevel, 0},
    {"multi_mixed.tif", 1, 37, 29, kTrue, 3, 72, 72, PixelFormat::Rgb24, 0},
    {"multi_mixed.tif", 2, 37, 29, 256, 3, 72, 72, PixelFormat::Indexed8, 0},
    {"fax_g4.tif", 0, 1728, 300, 2, 3, 204, 98, PixelFormat::Bilevel, 0},
    {"fax_g4.tif", 1, 1728, 300, 2, 3, 204, 196, PixelFormat::Bilevel, 0},
    {"fax_g4.tif", 2, 1728, 300, 2, 3, 204, 98, PixelFormat::Bilevel, 0},
    // 40 x 20 a centimetre is 101.6 x 50.8 dpi.
    {"res_cm.tif", 0, 8, 6, 256, 1, 102, 51, PixelFormat::Indexed8, 0},
    // 0.5 x 1 would round to 1 x 1; scaled up it keeps its ratio.
    {"res_small.tif", 0, 8, 6, 256, 1, 100, 200, PixelFormat::Indexed8, 0},
    {"res_zero.tif", 0, 8, 6, 256, 1, 100, 100, PixelFormat::Indexed8, 0},
    {"res_none.tif", 0, 8, 6, 256, 1, 100, 100, PixelFormat::Indexed8, 0},
};

// Holds no state of its own; it ties the tests below to FixtureCase, so GetParam() hands them one
// table row.
class TiffFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(TiffFixtures, DecodesLikeTheReference) {
    const FixtureCase& c = GetParam();
    auto decoded = oxtest::decodeFile(codec(), tiffFixture(c.file), c.page);
    // Stops here on failure, since the info fields below mean nothing if reading them did not
    // succeed.
    ASSERT_TRUE(decoded.infoError.ok()) << decoded.infoError.text;
    EXPECT_EQ(decoded.info.width, c.width);
    EXPECT_EQ(decoded.info.height, c.height);
    EXPECT_EQ(decoded.info.colors, c.colors);
    EXPECT_EQ(decoded.info.pages, c.pages);
    EXPECT_EQ(decoded.info.aspectX, c.aspectX);
    EXPECT_EQ(decoded.info.aspectY, c.aspectY);
    EXPECT_EQ(decoded.info.format, c.format);

    ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
    // The raster is dereferenced from here on, so a missing one has to end the test.
    ASSERT_TRUE(decoded.raster);
    EXPECT_EQ(decoded.raster->format(), c.format);
    // The name depends on the page count in the table, not on the decoded one, so a wrong count
    // does not also send the comparison to another reference.
    EXPECT_TRUE(oxtest::matchesReference(*decoded.raster, referenceFor(c.file, c.page, c.pages > 1),
                                         c.tolerance));
}

// Bands grow from the top in one pass and end at the full height; none is taller than the
// tallest strip or row of tiles among the fixtures (90 rows).
TEST_P(TiffFixtures, ReportsProgressTopDown) {
    const FixtureCase& c = GetParam();
    auto decoded = oxtest::decodeFile(codec(), tiffFixture(c.file), c.page);
    ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
    ASSERT_FALSE(decoded.calls.empty());
    // The rowEnd of the call before; with rowBegin staying 0, the difference between two calls is
    // the height of the new band.
    int previous = 0;
    for (const auto& call : decoded.calls) {
        EXPECT_EQ(call.pass, 0);
        EXPECT_EQ(call.rowBegin, 0);
        // Strictly greater, so a call that adds no rows fails as well as one that goes back.
        EXPECT_GT(call.rowEnd, previous);
        // Keeps a tall picture from arriving in one piece: the 300 rows of rgb8_tall.tif need at
        // least four calls.
        EXPECT_LE(call.rowEnd - previous, 90);
        previous = call.rowEnd;
    }
    // Catches a decoder that stops reporting before the last band.
    EXPECT_EQ(previous, c.height);
}

// Runs both tests for each table row; the test names end in what caseName returns, which makes a
// single file easy to filter.
INSTANTIATE_TEST_SUITE_P(Tiff, TiffFixtures, ::testing::ValuesIn(kFixtureCases), caseName);

TEST(TiffCodec, RecognisesTiffSignaturesOnly) {
    const uint8_t intel[] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint8_t motorola[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    // 43 in place of 42 marks BigTIFF, whose next field is the size of its offsets, 8 bytes.
    const uint8_t bigIntel[] = {'I', 'I', 43, 0, 8, 0, 0, 0};
    const uint8_t bigMotorola[] = {'M', 'M', 0, 43, 0, 8, 0, 0};
    // Byte order and version disagree: after "II" the bytes 0, 42 read as 0x2A00, not 42.
    const uint8_t mixed[] = {'I', 'I', 0, 42, 8, 0, 0, 0};
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    // Ends in the middle of the version number, so the low byte alone must not be enough.
    const uint8_t shortHead[] = {'I', 'I', 42};
    EXPECT_TRUE(codec().recognises(intel));
    EXPECT_TRUE(codec().recognises(motorola));
    EXPECT_TRUE(codec().recognises(bigIntel));
    EXPECT_TRUE(codec().recognises(bigMotorola));
    EXPECT_FALSE(codec().recognises(mixed));
    EXPECT_FALSE(codec().recognises(gif));
    EXPECT_FALSE(codec().recognises(shortHead));
    // Compares pointers: the registry has to return the very object that tiffCodec() refers to.
    EXPECT_EQ(oxim::findCodec(oxtest::readFileBytes(tiffFixture("rgb8.tif"))), &codec());
}

// Single-strip pictures too tall to wait for: bands of at most 16 rows.
TEST(TiffCodec, SingleStripPicturesShowWhileTheyDecode) {
    for (const char* file : {"rgb8_tall.tif", "grey16_bigstrip.tif", "rgb16_bigplanes.tif"}) {
        SCOPED_TRACE(file);
        auto decoded = oxtest::decodeFile(codec(), tiffFixture(file));
        ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
        int previous = 0;
        for (const auto& call : decoded.calls) {
            // Tighter than the 90 rows allowed for the fixtures in general: 300 rows take at least
            // 19 calls, and 1500 rows at least 94.
            EXPECT_LE(call.rowEnd - previous, 16);
            previous = call.rowEnd;
        }
        // The raster can be used here because a failed decode has already left the test.
        EXPECT_EQ(previous, decoded.raster->height());
    }
}

// One file for each way rows are produced: strips into the raster, strips through a buffer,
// planes, tiles, row by row, and the RGBA interface.
TEST(TiffCodec, StopsWhenProgressAnswersFalse) {
    for (const char* file : {"bw_g4.tif", "grey16.tif", "rgb8_planar.tif", "rgb8_tiled.tif",
                             "rgb8_tall.tif", "rgb16_bigplanes.tif", "ycbcr_h2v2.tif"}) {
        SCOPED_TRACE(file);
        oxim::DecodeError error;
        auto source = oxim::FileSource::open(tiffFixture(file), error);
        ASSERT_TRUE(source);
        oxtest::CollectingSink sink;
        // With 0 the sink is expected to refuse at its first call, so exactly one call may be on
        // record afterwards.
        sink.stopAfter = 0;
        // Reuses the variable that open() was given; the assertion on source has already dealt
        // with a failure to open.
        error = codec().decode(*source, 0, sink, {});
        // Stopping on request has its own code, so callers can tell it from a damaged file.
        EXPECT_EQ(error.code, ErrorCode::Cancelled) << error.text;
        EXPECT_EQ(sink.calls.size(), 1u);
    }
}

TEST(TiffCodec, PalettesGiveTheFilesColours) {
    auto white = oxtest::decodeFile(codec(), tiffFixture("bw_g4.tif"));
    auto black = oxtest::decodeFile(codec(), tiffFixture("bw_g4_black.tif"));
    auto palette = oxtest::decodeFile(codec(), tiffFixture("bw_palette.tif"));
    // The three rasters are dereferenced together below, so one missing raster ends the test.
    ASSERT_TRUE(white.raster && black.raster && palette.raster);
    // Index 0 is white in this file and black in the next one. The palette carries that
    // difference, so equal pictures may have opposite indices.
    EXPECT_EQ(white.raster->palette, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000}));
    EXPECT_EQ(black.raster->palette, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    // Neither black nor white, which shows that a two-colour ColorMap is kept: 0xFF141E78 is
    // opaque with red 20, green 30 and blue 120.
    EXPECT_EQ(palette.raster->palette, (std::vector<uint32_t>{0xFF141E78, 0xFFFADC28}));
    auto grey4 = oxtest::decodeFile(codec(), tiffFixture("grey4.tif"));
    ASSERT_TRUE(grey4.raster);
    ASSERT_EQ(grey4.raster->palette.size(), 16u);
    // Sixteen greys are spread over 0..255 in steps of 255 / 15 = 17, so entry 1 is 0x11 in each
    // channel.
    EXPECT_EQ(grey4.raster->palette[1], 0xFF111111u);
}

TEST(TiffCodec, DecodesOnManyThreadsAtOnce) {
    const char* files[] = {"bw_g4.tif",        "rgb8_lzw.tif", "jpeg_ycbcr.tif", "ycbcr_h2v2.tif",
                           "cmyk8_planar.tif", "pal4.tif",     "rgb8_tiled.tif", "ojpeg.tif"};
    std::vector<std::thread> threads;
    // One counter per thread. Each thread writes its own element, and they are read after the
    // joins, so no lock is needed.
    std::vector<int> failures(std::size(files), 0);
    for (size_t i = 0; i < std::size(files); ++i) {
        // i is captured by value because the loop goes on changing it. The rest can be captured by
        // reference, as the threads are joined before those variables go out of scope.
        threads.emplace_back([&, i] {
            // Loaded once per thread, so the rounds below spend their time decoding and overlap
            // more with the other threads.
            const auto reference = oxtest::loadReference(referenceFor(files[i], 0, false));
            for (int round = 0; round < 10; ++round) {
                auto decoded = oxtest::decodeFile(codec(), tiffFixture(files[i]));
                // The same tolerance as the table gives cmyk8_planar.tif; the other seven files
                // there have 0.
                const int tolerance = std::strncmp(files[i], "cmyk", 4) == 0 ? 1 : 0;
                if (!decoded.error.ok() || !decoded.raster ||
                    !oxtest::matchesReference(*decoded.raster, reference, tolerance))
                    ++failures[i];
            }
        });
    }
    // Must come before the counters are read, and before the vector is destroyed: destroying a
    // thread that is still joinable ends the process.
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(failures[i], 0) << files[i];
}

// ---------------------------------------------------------------------------------------------
// Damaged files, made from good fixtures

// Little-endian classic TIFF bytes with tags to look up and change.
class TiffBytes {
  public:
    // Works on a copy in memory, so the fixture on disk stays as it is for other tests.
    explicit TiffBytes(const std::string& file) : bytes(oxtest::readFileBytes(tiffFixture(file))) {}

    // The bytes are widened to 32 bits before the shift; as a plain int, a top byte of 0x80 or
    // more would not fit after moving up by 24. The caller keeps at + 3 inside the data.
    uint32_t u32(size_t at) const {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    uint16_t u16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    void put32(size_t at, uint32_t v) {
        // Lowest byte first: 100000 is 0x000186A0 and is stored as A0 86 01 00.
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    void put16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }

    // Reads the offset that a classic TIFF header keeps in bytes 4..7. BigTIFF lays its header out
    // differently, so those fixtures do not fit this class.
    size_t directory() const { return u32(4); }
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one. With 10
    // entries at offset 8 the end is 8 + 2 + 120 + 4 = 134.
    size_t directoryEnd() const { return directory() + 2 + 12 * u16(directory()) + 4; }

    // Returns the offset of the 12-byte entry: tag at +0, type at +2, count at +4, value or offset
    // at +8. The scan does not rely on sorted tags, because renameTag can leave them out of order.
    size_t entry(uint16_t tag) const {
        const size_t dir = directory();
        for (size_t i = 0; i < u16(dir); ++i)
            if (u16(dir + 2 + 12 * i) == tag) return dir + 2 + 12 * i;
        // Fails the running test but does not stop it; the 0 returned is no entry, just the start
        // of the file.
        ADD_FAILURE() << "no tag " << tag;
        return 0;
    }
    // Sets a single SHORT or LONG value stored in the entry itself (a SHORT becomes a LONG when
    // the value needs it).
    void setValue(uint16_t tag, uint32_t value) {
        // Changes the type and value fields and leaves the count alone, so the entry should hold a
        // single value.
        const size_t at = entry(tag);
        // Type 4 is LONG. Width 100000 does not fit in 16 bits, so its entry is retyped here and
        // written with put32 below.
        if (value > 0xFFFF) put16(at + 2, 4);
        // Type 3 is SHORT, whose value takes the first two of the four value bytes.
        if (u16(at + 2) == 3)
            put16(at + 8, uint16_t(value));
        else
            put32(at + 8, value);
    }
    // Element `index` of a LONG array (StripOffsets, StripByteCounts...).
    size_t arrayElement(uint16_t tag, uint32_t index) const {
        // Gives the position in the file, not the value, so callers can overwrite it. With a count
        // of 1 the value sits in the entry and index is ignored; otherwise the entry points to the
        // array, and element 3 of one at offset 200 is at 212.
        const size_t at = entry(tag);
        return u32(at + 4) == 1 ? at + 8 : u32(at + 8) + 4 * index;
    }
    uint32_t arrayValue(uint16_t tag, uint32_t index) const {
        return u32(arrayElement(tag, index));
    }
    // Type, count and value stay as they were, so the entry should suit the new tag or be given a
    // new value afterwards.
    void renameTag(uint16_t tag, uint16_t newTag) { put16(entry(tag), newTag); }
    std::vector<uint8_t> cut(size_t length) const {
        // Returns a copy and leaves bytes whole, so one object can supply several cuts. A length
        // beyond the end gives the whole file.
        return {bytes.begin(), bytes.begin() + std::min(length, bytes.size())};
    }

    // Open to the tests, which hand it to the decoder and sometimes overwrite strip data directly.
    std::vector<uint8_t> bytes;
};

// Tag numbers from the TIFF specification, as stored in the first two bytes of a directory entry.
constexpr uint16_t kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kCompression = 259,
                   kPhotometric = 262, kStripOffsets = 273, kStripByteCounts = 279, kColorMap = 320,
                   kTileOffsets = 324, kSampleFormat = 339, kPlanarConfig = 284,
                   kResolutionUnit = 296, kExtraSamples = 338;

// One damaged file and the error it should end with. The bytes are held by value, so a case
// outlives the TiffBytes it was made from.
struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    ErrorCode code;
    // A part is enough, so the wording around it can change without breaking the case.
    const char* text;  // part of the message
    int goodRows = 0;  // rows at the top that must match the reference of `goodFile`
    // Null skips the comparison of rows, for damage that leaves nothing to decode.
    const char* goodFile = nullptr;
};

// Each patched case starts from a newly loaded fixture, because the changes stay in t.bytes and
// would otherwise add up.
std::vector<BadCase> badCases() {
    std::vector<BadCase> cases;
    {
        TiffBytes t("rgb8.tif");
        cases.push_back(
            {"magic only", t.cut(4), ErrorCode::Truncated, "truncated in the TIFF header"});
        // A classic header is 8 bytes, so 7 cuts into the last byte of the directory offset.
        cases.push_back(
            {"header cut", t.cut(7), ErrorCode::Truncated, "truncated in the TIFF header"});
        // The file ends before the offset that the header names, so not even the entry count can
        // be read.
        cases.push_back({"directory missing", t.cut(t.directory() - 1), ErrorCode::Truncated,
                         "the directory of page 1 lies past the end of the file"});
        // 40 bytes are the count, three whole entries and 2 bytes of the fourth: 2 + 36 + 2.
        cases.push_back({"directory cut", t.cut(t.directory() + 40), ErrorCode::Truncated,
                         "truncated in the directory of page 1"});
        // The directory is complete here, but values too long for their entry are stored
        // elsewhere, and the cut takes those away.
        cases.push_back({"tag values cut", t.cut(t.directoryEnd() + 2), ErrorCode::Truncated,
                         "lie past the end of the file"});
    }
    {
        TiffBytes t("rgb8.tif");
        t.setValue(kImageWidth, 0);
        // The intact height is part of the expected text, which shows that the message gives both
        // dimensions.
        cases.push_back({"zero width", t.bytes, ErrorCode::Corrupt, "0 x 29"});
    }
    {
        TiffBytes t("rgb8.tif");
        t.setValue(kImageLength, 0);
        cases.push_back({"zero height", t.bytes, ErrorCode::Corrupt, "37 x 0"});
    }
    {
        TiffBytes t("rgb8.tif");
        // Three values stored apart from the entry.
        t.put16(t.arrayElement(kBitsPerSample, 0), 3);
        // BitsPerSample is an array of SHORTs, 2 bytes apart, while arrayElement steps by 4. Hence
        // index 0 with the distance added by hand.
        t.put16(t.arrayElement(kBitsPerSample, 0) + 2, 3);
        t.put16(t.arrayElement(kBitsPerSample, 0) + 4, 3);
        cases.push_back({"RGB of 3 bits", t.bytes, ErrorCode::Unsupported, "3 bits per sample"});
    }
    {
        TiffBytes t("grey8.tif");
        t.setValue(kBitsPerSample, 3);
        cases.push_back({"grey of 3 bits", t.bytes, ErrorCode::Unsupported, "3 bits per sample"});
    }
    {
        TiffBytes t("grey8.tif");
        t.setValue(kBitsPerSample, 12);
        cases.push_back({"grey of 12 bits", t.bytes, ErrorCode::Unsupported, "12 bits per sample"});
    }
    {
        TiffBytes t("rgb8.tif");
        // 34712 still fits in a SHORT, so the entry keeps its type.
        t.setValue(kCompression, 34712);
        cases.push_back({"JPEG 2000", t.bytes, ErrorCode::Unsupported, "compression 34712"});
    }
    {
        TiffBytes t("grey8.tif");
        t.setValue(kPhotometric, 4);
        cases.push_back(
            {"transparency mask", t.bytes, ErrorCode::Unsupported, "photometric interpretation 4"});
    }
    {
        TiffBytes t("grey8.tif");
        // grey8 is uncompressed, so its Compression entry can become a SampleFormat entry
        // (out of order, which libtiff accepts).
        t.renameTag(kCompression, kSampleFormat);
        // The renamed entry still holds the old Compression value 1, which as a SampleFormat means
        // unsigned integers; 3 means floating point. With no Compression entry left, the TIFF
        // default of no compression applies.
        t.setValue(kSampleFormat, 3);
        cases.push_back({"floating point", t.bytes, ErrorCode::Unsupported, "floating-point"});
    }
    {
        // Palette pages with an extra sample read it only as alpha.
        TiffBytes t("pal8_alpha.tif");
        // 0 declares the extra sample as unspecified, so the file still has two samples a pixel
        // but no longer calls the second one alpha.
        t.setValue(kExtraSamples, 0);
        cases.push_back({"palette with an unspecified extra sample", t.bytes,
                         ErrorCode::Unsupported, "palette with 2 samples a pixel"});
    }
    {
        // lab8 has no PlanarConfiguration entry; its ResolutionUnit entry becomes one.
        TiffBytes t("lab8.tif");
        t.renameTag(kResolutionUnit, kPlanarConfig);
        // The value 2 means one plane per sample, where 1 would mean interleaved samples.
        t.setValue(kPlanarConfig, 2);
        cases.push_back(
            {"L*a*b* in planes", t.bytes, ErrorCode::Unsupported, "CIE L*a*b* in separate planes"});
    }
    for (const char* file : {"pal8.tif", "pal4.tif", "pal2.tif"}) {
        TiffBytes t(file);
        // The entry stays in place under another number, so the directory remains well formed and
        // just lacks a ColorMap.
        t.renameTag(kColorMap, 65000);
        // The file name doubles as the case name. It points to a string literal, so it stays valid
        // after this function returns.
        cases.push_back({file, t.bytes, ErrorCode::Corrupt, "ColorMap"});
    }
    {
        // The directory comes first here, so cutting the strips leaves it whole. Strips are 5
        // rows: strip 2 holds rows 10..14.
        TiffBytes t("rgb8_lzw_front.tif");
        const uint32_t strip2 = t.arrayValue(kStripOffsets, 2);
        const uint32_t strip2Bytes = t.arrayValue(kStripByteCounts, 2);
        // Cutting halfway through strip 2 leaves strips 0 and 1 whole, which is 2 * 5 = 10 good
        // rows.
        cases.push_back({"strip data cut", t.cut(strip2 + strip2Bytes / 2), ErrorCode::Truncated,
                         "truncated at row 10 of 29", 10, "rgb8_lzw_front.tif"});
        // 29 rows in strips of 5 leave rows 25..28 for strip 5, so losing its last 3 bytes spoils
        // nothing above row 25.
        cases.push_back({"last strip cut", t.cut(t.bytes.size() - 3), ErrorCode::Truncated,
                         "truncated at row 25 of 29", 25, "rgb8_lzw_front.tif"});
    }
    {
        TiffBytes t("rgb8_lzw_front.tif");
        // Just the offset of strip 3 changes and its data stays, so the error has to come from
        // checking the offset. Rows 0..14 precede that strip.
        t.put32(t.arrayElement(kStripOffsets, 3), uint32_t(t.bytes.size() + 1000));
        cases.push_back({"strip offset past the end", t.bytes, ErrorCode::Truncated,
                         "strip 3 lies past the end of the file", 15, "rgb8_lzw_front.tif"});
    }
    {
        TiffBytes t("rgb8_lzw_front.tif");
        const uint32_t strip1 = t.arrayValue(kStripOffsets, 1);
        const uint32_t length = t.arrayValue(kStripByteCounts, 1);
        // Starts at 2 to keep the 9-bit Clear code that opens a TIFF LZW strip. The filler falls
        // by 7 a byte and wraps within 8 bits: i = 2 gives 0xF1, i = 37 gives 0xFC.
        for (uint32_t i = 2; i < length; ++i) t.bytes[strip1 + i] = uint8_t(0xFF - i * 7);
        cases.push_back({"corrupt LZW data", t.bytes, ErrorCode::Corrupt,
                         "corrupt data in strip 1 at row 5 of 29", 5, "rgb8_lzw_front.tif"});
    }
    {
        TiffBytes t("rgb8_lzw_front.tif");
        // A count of zero is reported as corrupt, not truncated: the file is as long as it should
        // be. Strips 0..3 give 20 good rows.
        t.put32(t.arrayElement(kStripByteCounts, 4), 0);
        cases.push_back({"strip without data", t.bytes, ErrorCode::Corrupt, "strip 4 has no data",
                         20, "rgb8_lzw_front.tif"});
    }
    {
        // 10 x 6 tiles of 16 x 16: tile 13 begins the second tile row.
        TiffBytes t("rgb8_tiled.tif");
        // An offset equal to the file size is the smallest one past the end. 150 x 90 pixels need
        // 10 x 6 tiles, so tiles 10..19 cover rows 16..31, and the 16 rows above them are whole.
        t.put32(t.arrayElement(kTileOffsets, 13), uint32_t(t.bytes.size()));
        cases.push_back({"tile offset past the end", t.bytes, ErrorCode::Truncated,
                         "tile 13 lies past the end of the file", 16, "rgb8_tiled.tif"});
    }
    {
        // Through libtiff's RGBA interface: strips of 8 rows.
        TiffBytes t("ycbcr_h2v2.tif");
        // Strip 2 begins at row 2 * 8 = 16, so the 16 rows above it must survive on this path too.
        t.put32(t.arrayElement(kStripOffsets, 2), uint32_t(t.bytes.size() + 10));
        cases.push_back({"YCbCr strip offset past the end", t.bytes, ErrorCode::Truncated,
                         "strip 2 lies past the end of the file", 16, "ycbcr_h2v2.tif"});
    }
    {
        // The header is valid and points to offset 8, where the count reads 0xFFFF: 65535 entries
        // of 12 bytes in a file of 14.
        const uint8_t garbage[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        cases.push_back({"directory of garbage",
                         {std::begin(garbage), std::end(garbage)},
                         ErrorCode::Truncated,
                         "directory of page 1"});
    }
    // A foreign format gets NotSupported, a different code from the Unsupported given to a TIFF
    // that uses a feature the decoder lacks.
    cases.push_back({"not a TIFF",
                     {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
                     ErrorCode::NotSupported,
                     "not a TIFF file"});
    // With no bytes there is no signature to reject, and the expected answer is a truncated
    // header.
    cases.push_back({"empty", {}, ErrorCode::Truncated, "header"});
    return cases;
}

TEST(TiffCodec, DamagedFilesEndWithTheRightError) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        auto decoded = oxtest::decodeBytes(codec(), c.bytes);
        // Takes the error of the earlier stage that failed: bad tags tend to show when the info is
        // read, bad strip data when the pixels are decoded.
        const oxim::DecodeError& error = decoded.infoError.ok() ? decoded.error : decoded.infoError;
        EXPECT_EQ(error.code, c.code) << error.text;
        EXPECT_NE(error.text.find(c.text), std::string::npos) << error.text;
        // Decoding has to end with the same code even where reading the info has already failed.
        EXPECT_EQ(decoded.error.code, c.code) << decoded.error.text;
        if (c.goodFile) {
            // A failed decode must still hand over the raster when rows before the damage were
            // good.
            ASSERT_TRUE(decoded.raster);
            const auto reference = oxtest::loadReference(referenceFor(c.goodFile, 0, false));
            // Counted first and checked once, so a lost strip gives one message and not one per
            // pixel.
            int mismatched = 0;
            for (int y = 0; y < c.goodRows; ++y)
                for (int x = 0; x < reference.width; ++x)
                    if (decoded.raster->argbAt(x, y) !=
                        reference.argb[size_t(y) * reference.width + x])
                        ++mismatched;
            EXPECT_EQ(mismatched, 0) << "rows decoded before the damage were lost";
        }
    }
}

// A source that cannot be read from some offset on, as a file on a failing disk: a read that
// reaches the bad part stops short of it, one that starts there fails.
class FailingSource final : public oxim::ByteSource {
  public:
    // failFrom is the first offset that cannot be read; 0 makes every read fail.
    FailingSource(std::vector<uint8_t> bytes, uint64_t failFrom)
        : bytes_(std::move(bytes)), failFrom_(failFrom) {}
    // Reports the full length, so offsets in the bad part still lie inside the file and the fault
    // shows up as a failed read, not as a truncated file.
    uint64_t size() const override { return bytes_.size(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset >= failFrom_) return -1;
        // Cannot wrap, as offset is below failFrom_ after the line above. With failFrom_ at 100, a
        // read of 20 bytes at 90 is cut to 10.
        count = static_cast<size_t>(std::min<uint64_t>(count, failFrom_ - offset));
        return oxim::MemorySource(bytes_).readAt(offset, buffer, count);
    }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t failFrom_;
};

TEST(TiffCodec, ReadErrorsAreReadFailed) {
    TiffBytes t("rgb8_lzw_front.tif");
    {
        FailingSource source(t.bytes, 0);
        oxim::ImageInfo info;
        // Even the header is out of reach here, and that must not be taken for a short or foreign
        // file.
        EXPECT_EQ(codec().readInfo(source, 0, info).code, ErrorCode::ReadFailed);
    }
    {
        // The directory and strips 0..2 come before this offset in the file, so the decode starts
        // normally and fails at row 3 * 5 = 15.
        FailingSource source(t.bytes, t.arrayValue(kStripOffsets, 3));
        oxtest::CollectingSink sink;
        const oxim::DecodeError error = codec().decode(source, 0, sink, {});
        EXPECT_EQ(error.code, ErrorCode::ReadFailed) << error.text;
        EXPECT_NE(error.text.find("row 15 of 29"), std::string::npos) << error.text;
        ASSERT_FALSE(sink.calls.empty());
        // The last progress call stops at the final good row, so the sink was not told of rows
        // that could not be read.
        EXPECT_EQ(sink.calls.back().rowEnd, 15);
    }
}

TEST(TiffCodec, AbsurdSizeIsRefusedByTheSinkBeforeAnyDecoding) {
    TiffBytes t("rgb8_lzw.tif");
    // Both dimensions are above 65535, so setValue turns the entries into LONGs if they were
    // SHORTs.
    t.setValue(kImageWidth, 100000);
    t.setValue(kImageLength, 100000);
    auto decoded = oxtest::decodeBytes(codec(), t.bytes);
    // The size is reported without complaint; the refusal comes when the sink is asked to hold
    // 10,000,000,000 pixels.
    ASSERT_TRUE(decoded.infoError.ok()) << decoded.infoError.text;
    EXPECT_EQ(decoded.info.width, 100000);
    EXPECT_EQ(decoded.info.height, 100000);
    EXPECT_EQ(decoded.error.code, ErrorCode::TooLarge);
    EXPECT_NE(decoded.error.text.find("image too large: 100000 x 100000 needs"), std::string::npos)
        << decoded.error.text;
    // No progress call may have been made, since the refusal has to precede the first decoded row.
    EXPECT_TRUE(decoded.calls.empty());
}

TEST(TiffCodec, PagePastTheEndIsNoSuchPage) {
    // The file has pages 0..2: 3 is the first one missing, 70000 does not fit in 16 bits, and -1
    // lies below the range.
    for (int page : {3, 70000, -1}) {
        SCOPED_TRACE(page);
        auto decoded = oxtest::decodeFile(codec(), tiffFixture("multi_mixed.tif"), page);
        EXPECT_EQ(decoded.infoError.code, ErrorCode::NoSuchPage) << decoded.infoError.text;
        EXPECT_EQ(decoded.error.code, ErrorCode::NoSuchPage) << decoded.error.text;
        EXPECT_NE(decoded.error.text.find("the file has 3 pages"), std::string::npos)
            << decoded.error.text;
    }
    // Page index 1 appears as "page 2" in the message, since messages count from 1.
    auto single = oxtest::decodeFile(codec(), tiffFixture("rgb8.tif"), 1);
    EXPECT_EQ(single.error.code, ErrorCode::NoSuchPage);
    EXPECT_NE(single.error.text.find("page 2 does not exist: the file has 1 page"),
              std::string::npos)
        << single.error.text;
}

TEST(TiffCodec, DirectoryChainThatLoopsEnds) {
    TiffBytes t("multi_mixed.tif");
    // The last directory links back to the first.
    size_t dir = t.directory();
    // The link to the next directory follows the entries, at dir + 2 + 12 * count. Two steps lead
    // from the first directory to the third.
    for (int i = 0; i < 2; ++i) dir = t.u32(dir + 2 + 12 * t.u16(dir));
    // Overwrites the zero that ended the chain.
    t.put32(dir + 2 + 12 * t.u16(dir), uint32_t(t.directory()));
    auto decoded = oxtest::decodeBytes(codec(), t.bytes, 2);
    ASSERT_TRUE(decoded.infoError.ok()) << decoded.infoError.text;
    // The walk has to notice the directory it has already seen and count it once.
    EXPECT_EQ(decoded.info.pages, 3);
    EXPECT_TRUE(decoded.error.ok()) << decoded.error.text;
    // Index 3 would be the first directory again if the link were followed, so it must be refused.
    auto past = oxtest::decodeBytes(codec(), t.bytes, 3);
    EXPECT_EQ(past.error.code, ErrorCode::NoSuchPage) << past.error.text;
}

TEST(TiffCodec, DamagedLaterPageLeavesEarlierPagesReadable) {
    TiffBytes t("multi_mixed.tif");
    const size_t first = t.directory();
    // The first directory's link gives the place of the second, whose first two bytes are its
    // entry count.
    const size_t second = t.u32(first + 2 + 12 * t.u16(first));
    // Page 2's directory claims 60000 entries, more than the file holds.
    t.put16(second, 60000);
    // Page 0 does not depend on the spoiled directory, so it has to decode in full.
    auto page0 = oxtest::decodeBytes(codec(), t.bytes, 0);
    EXPECT_TRUE(page0.error.ok()) << page0.error.text;
    EXPECT_TRUE(oxtest::matchesReference(*page0.raster, tiffFixture("multi_mixed_p0.png")));
    auto page1 = oxtest::decodeBytes(codec(), t.bytes, 1);
    // 60000 entries of 12 bytes would take 720000 bytes, so the directory runs past the end and is
    // reported as truncated.
    EXPECT_EQ(page1.error.code, ErrorCode::Truncated) << page1.error.text;
    EXPECT_NE(page1.error.text.find("directory of page 2"), std::string::npos) << page1.error.text;
}

}  // namespace

namespace {

// Paging through a file uses what an earlier walk of its directories found; a file written
// anew under the same name must not be read through that.
TEST(TiffCodec, AFileReplacedUnderItsNameIsWalkedAgain) {
    oxtest::TempDir dir;
    const std::string path = dir.file("replaced.tif");
    oxtest::writeFile(path, oxtest::readFileBytes(tiffFixture("multi_mixed.tif")));
    // Jumps ahead and then back, so the pages are not just read in file order.
    for (int page : {0, 2, 1}) {
        auto decoded = oxtest::decodeFile(codec(), path, page);
        ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
        EXPECT_EQ(decoded.info.pages, 3);
        EXPECT_TRUE(oxtest::matchesReference(
            *decoded.raster, tiffFixture("multi_mixed_p" + std::to_string(page) + ".png")));
    }
    // Same path, different content: one page where there were three.
    oxtest::writeFile(path, oxtest::readFileBytes(tiffFixture("rgb8.tif")));
    auto decoded = oxtest::decodeFile(codec(), path, 0);
    ASSERT_TRUE(decoded.error.ok()) << decoded.error.text;
    // Would still be 3 if the directories found in the old file were used.
    EXPECT_EQ(decoded.info.pages, 1);
    EXPECT_TRUE(oxtest::matchesReference(*decoded.raster, tiffFixture("rgb8.png")));
    // Page 2 existed in the old file, so an offset remembered from it must not be followed into
    // the new one.
    EXPECT_EQ(oxtest::decodeFile(codec(), path, 2).error.code, ErrorCode::NoSuchPage);
}

}  // namespace
