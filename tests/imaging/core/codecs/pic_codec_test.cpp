// PC Paint / Pictor decoding against pictures written by tests/fixtures/pic/make_fixtures.py,
// whose references are the source pictures the script encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/codec_registry.h"
#include "support/codec_harness.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;
using Bytes = std::vector<uint8_t>;

const oxim::Codec& pic() {
    return oxim::picCodec();
}

std::string picPath(const std::string& stem) {
    return oxtest::fixture("pic/" + stem + ".pic");
}
std::string pngPath(const std::string& stem) {
    return oxtest::fixture("pic/" + stem + ".png");
}
Bytes picFile(const std::string& stem) {
    return oxtest::readFileBytes(picPath(stem));
}

void putWord(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}
uint16_t word(const Bytes& bytes, size_t at) {
    return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

// Where the block count lies in a file with the extended header.
size_t dataOffset(const Bytes& bytes) {
    return 17 + word(bytes, 15);
}

// A picture with the extended header and no palette, followed by `data` (block count onwards).
Bytes makePic(int width, int height, uint8_t planeInfo, const Bytes& data) {
    Bytes bytes(17 + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + 17);
    putWord(bytes, 0, 0x1234);
    putWord(bytes, 2, uint16_t(width));
    putWord(bytes, 4, uint16_t(height));
    bytes[10] = planeInfo;
    bytes[11] = 0xFF;
    bytes[12] = 'C';
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Every variant against its reference.

struct FixtureCase {
    const char* stem;
    int width;
    int height;
    int64_t colors;
    PixelFormat format;
    int planes;  // one progress pass each
};

const FixtureCase kFixtures[] = {
    {"bilevel_rle", 37, 23, 2, PixelFormat::Bilevel, 1},
    {"bilevel_cga_foreground", 40, 16, 2, PixelFormat::Bilevel, 1},
    {"cga_default", 33, 20, 4, PixelFormat::Indexed8, 1},
    {"cga_palette0", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_palette1", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_palette2", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_palette3", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_palette4", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_palette5", 24, 12, 4, PixelFormat::Indexed8, 1},
    {"cga_block_per_row", 30, 14, 4, PixelFormat::Indexed8, 1},
    {"planar2_default", 45, 30, 4, PixelFormat::Indexed8, 2},
    {"planar3_default", 30, 20, 8, PixelFormat::Indexed8, 3},
    {"pcjr_packed", 29, 18, 16, PixelFormat::Indexed8, 1},
    {"ega_planar", 200, 120, 16, PixelFormat::Indexed8, 4},
    {"ega_packed", 31, 17, 16, PixelFormat::Indexed8, 1},
    {"ega_default", 40, 25, 16, PixelFormat::Indexed8, 4},
    {"vga16_planar", 64, 48, 16, PixelFormat::Indexed8, 4},
    {"vga256_rle", 300, 200, 256, PixelFormat::Indexed8, 1},
    {"vga256_raw", 20, 16, 256, PixelFormat::Indexed8, 1},
    {"vga256_default", 16, 16, 256, PixelFormat::Indexed8, 1},
    {"vga256_marker_in_data", 40, 30, 256, PixelFormat::Indexed8, 1},
    {"old_header_cga", 32, 20, 4, PixelFormat::Indexed8, 1},
    {"old_header_raw16", 21, 13, 16, PixelFormat::Indexed8, 1},
};

class PicFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PicFixture, MatchesReference) {
    const FixtureCase& c = GetParam();
    const oxtest::Decoded d = oxtest::decodeFile(pic(), picPath(c.stem));
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    EXPECT_EQ(d.info.width, c.width);
    EXPECT_EQ(d.info.height, c.height);
    EXPECT_EQ(d.info.colors, c.colors);
    EXPECT_EQ(d.info.pages, 1);
    EXPECT_EQ(d.info.aspectX, 100);
    EXPECT_EQ(d.info.aspectY, 100);
    EXPECT_EQ(d.info.format, c.format);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_TRUE(d.raster);
    EXPECT_EQ(d.raster->format(), c.format);
    EXPECT_EQ(d.raster->palette.size(), size_t(c.colors));
    EXPECT_TRUE(oxtest::matchesReference(*d.raster, pngPath(c.stem)));
}

// Rows arrive bottom-up, so each pass's band grows upwards from the last row; every plane is
// one pass and the last one ends covering the whole picture.
TEST_P(PicFixture, ReportsBandsGrowingUpwards) {
    const FixtureCase& c = GetParam();
    const oxtest::Decoded d = oxtest::decodeFile(pic(), picPath(c.stem));
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_FALSE(d.calls.empty());
    int pass = 0;
    int top = c.height;
    for (const oxtest::ProgressCall& call : d.calls) {
        SCOPED_TRACE("pass " + std::to_string(call.pass) + " rows " +
                     std::to_string(call.rowBegin) + ".." + std::to_string(call.rowEnd));
        if (call.pass != pass) {
            EXPECT_EQ(call.pass, pass + 1);
            EXPECT_EQ(top, 0) << "pass " << pass << " left rows undone";
            pass = call.pass;
            top = c.height;
        }
        EXPECT_EQ(call.rowEnd, c.height);
        EXPECT_LT(call.rowBegin, top);
        EXPECT_GE(top - call.rowBegin, 1);
        EXPECT_LE(top - call.rowBegin, 16);
        top = call.rowBegin;
    }
    EXPECT_EQ(pass, c.planes - 1);
    EXPECT_EQ(top, 0);
}

TEST_P(PicFixture, IsRecognisedByContent) {
    const Bytes bytes = picFile(GetParam().stem);
    const std::span<const uint8_t> head(bytes.data(), std::min<size_t>(bytes.size(), 64));
    EXPECT_TRUE(pic().recognises(head));
    EXPECT_EQ(oxim::findCodec(head), &pic());
}

INSTANTIATE_TEST_SUITE_P(Pic, PicFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             return std::string(info.param.stem);
                         });

// ---------------------------------------------------------------------------------------------
// Damaged and hostile files, each made from a good fixture or built here.

struct BadCase {
    const char* name;
    std::function<Bytes()> make;
    ErrorCode code;
    const char* text;  // a part of the error text
    bool infoFails;    // readInfo already sees the fault
};

Bytes cut(const std::string& stem, std::function<size_t(const Bytes&)> length) {
    Bytes bytes = picFile(stem);
    bytes.resize(length(bytes));
    return bytes;
}

Bytes patched(const std::string& stem, std::function<void(Bytes&)> change) {
    Bytes bytes = picFile(stem);
    change(bytes);
    return bytes;
}

// Offset of the first block's header in a packed fixture.
size_t firstBlock(const Bytes& bytes) {
    return dataOffset(bytes) + 2;
}

const BadCase kBadCases[] = {
    {"header_cut_inside_old_part", [] { return cut("cga_default", [](auto&) { return 9; }); },
     ErrorCode::Truncated, "truncated in the header: 9 of 11 bytes", true},
    {"header_cut_inside_extended_part", [] { return cut("vga256_raw", [](auto&) { return 14; }); },
     ErrorCode::Truncated, "truncated in the header: 14 of 17 bytes", true},
    {"palette_cut", [] { return cut("vga256_raw", [](auto&) { return 17 + 100; }); },
     ErrorCode::Truncated, "truncated in the palette: 100 of 768 bytes", true},
    {"block_count_missing", [] { return cut("vga256_raw", [](auto& b) { return dataOffset(b); }); },
     ErrorCode::Truncated, "truncated at row 0 of 16", false},
    {"cut_inside_first_block_header",
     [] { return cut("vga256_rle", [](auto& b) { return firstBlock(b) + 3; }); },
     ErrorCode::Truncated, "truncated at row 0 of 200", false},
    {"cut_inside_a_block", [] { return cut("vga256_rle", [](auto& b) { return b.size() / 2; }); },
     ErrorCode::Truncated, "truncated at row ", false},
    {"unpacked_last_row_short",
     [] { return cut("vga256_raw", [](auto& b) { return b.size() - 1; }); }, ErrorCode::Truncated,
     "truncated at row 15 of 16", false},
    {"unpacked_half_the_rows",
     [] { return cut("vga256_raw", [](auto& b) { return dataOffset(b) + 2 + 8 * 20 + 7; }); },
     ErrorCode::Truncated, "truncated at row 8 of 16", false},
    {"planar_cut_in_the_third_plane",
     // 8 x 2 in 4 planes, unpacked: two whole planes and one row of the third.
     [] {
         return makePic(8, 2, 0x31, {0, 0, 1, 2, 3, 4, 5});
     },
     ErrorCode::Truncated, "truncated at row 1 of 2 in plane 3 of 4", false},
    {"zero_width", [] { return patched("vga256_raw", [](auto& b) { putWord(b, 2, 0); }); },
     ErrorCode::Corrupt, "invalid image size 0 x 16", true},
    {"zero_height", [] { return patched("vga256_raw", [](auto& b) { putWord(b, 4, 0); }); },
     ErrorCode::Corrupt, "invalid image size 20 x 0", true},
    {"block_smaller_than_its_header",
     [] { return patched("vga256_rle", [](auto& b) { putWord(b, firstBlock(b), 3); }); },
     ErrorCode::Corrupt, "block 1 declares 3 bytes, less than its 5-byte header", false},
    {"block_larger_than_the_file",
     [] { return patched("vga256_rle", [](auto& b) { putWord(b, firstBlock(b), 65535); }); },
     ErrorCode::Truncated, "truncated at row ", false},
    {"block_ends_inside_a_run",
     // One block of 2 body bytes: the marker and a count, no value.
     [] {
         return makePic(8, 2, 0x01, {1, 0, 7, 0, 2, 0, 0xAA, 0xAA, 5});
     },
     ErrorCode::Corrupt, "block 1 ends inside a run", false},
    {"block_ends_inside_a_wide_count",
     [] {
         return makePic(8, 2, 0x01, {1, 0, 8, 0, 2, 0, 0xAA, 0xAA, 0, 5});
     },
     ErrorCode::Corrupt, "block 1 ends inside a run", false},
    {"blocks_stop_short_of_the_picture",
     [] {
         return makePic(8, 4, 0x01, {1, 0, 8, 0, 3, 0, 0xAA, 0xAA, 2, 0x0F});
     },
     ErrorCode::Truncated, "truncated at row 2 of 4", false},
    {"two_planes_of_two_bits", [] { return patched("cga_default", [](auto& b) { b[10] = 0x12; }); },
     ErrorCode::Unsupported, "unsupported PIC layout: 2 planes of 2 bits", true},
    {"one_plane_of_three_bits",
     [] { return patched("cga_default", [](auto& b) { b[10] = 0x03; }); }, ErrorCode::Unsupported,
     "unsupported PIC layout: 1 plane of 3 bits", true},
    {"three_planes_of_eight_bits",
     [] { return patched("vga256_raw", [](auto& b) { b[10] = 0x28; }); }, ErrorCode::Unsupported,
     "unsupported PIC layout: 3 planes of 8 bits", true},
    {"five_planes_of_one_bit", [] { return patched("ega_default", [](auto& b) { b[10] = 0x41; }); },
     ErrorCode::Unsupported, "unsupported PIC layout: 5 planes of 1 bit", true},
    {"vga_palette_too_short",
     [] { return patched("vga256_raw", [](auto& b) { putWord(b, 15, 30); }); }, ErrorCode::Corrupt,
     "palette has 10 entries, the image needs 256", true},
    {"ega_palette_too_short",
     [] { return patched("ega_packed", [](auto& b) { putWord(b, 15, 8); }); }, ErrorCode::Corrupt,
     "palette has 8 entries, the image needs 16", true},
    {"pcjr_palette_for_256_colours",
     [] { return patched("vga256_raw", [](auto& b) { putWord(b, 13, 2); }); }, ErrorCode::Corrupt,
     "palette has 16 entries, the image needs 256", true},
    {"cga_palette_too_short",
     [] { return patched("cga_palette0", [](auto& b) { putWord(b, 15, 1); }); }, ErrorCode::Corrupt,
     "CGA palette has 1 byte, it needs 2", true},
    {"cga_palette_for_16_colours",
     [] { return patched("pcjr_packed", [](auto& b) { putWord(b, 13, 1); }); }, ErrorCode::Corrupt,
     "a CGA palette cannot colour a 16-colour image", true},
    {"cga_palette_number_out_of_range",
     [] { return patched("cga_palette0", [](auto& b) { b[17] = 7; }); }, ErrorCode::Corrupt,
     "CGA palette number 7 is not one of 0 to 5", true},
    {"unknown_palette_type",
     [] { return patched("vga256_raw", [](auto& b) { putWord(b, 13, 9); }); },
     ErrorCode::Unsupported, "unsupported PIC palette type 9", true},
    {"wrong_magic", [] { return patched("vga256_raw", [](auto& b) { b[0] = 0x35; }); },
     ErrorCode::NotSupported, "not a PIC file", true},
};

class PicBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(PicBadInput, FailsWithTheRightError) {
    const BadCase& c = GetParam();
    const Bytes bytes = c.make();
    const oxtest::Decoded d = oxtest::decodeBytes(pic(), bytes);
    EXPECT_EQ(d.error.code, c.code) << d.error.text;
    EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
    if (c.infoFails) {
        EXPECT_EQ(d.infoError.code, c.code) << d.infoError.text;
        EXPECT_EQ(d.infoError.text, d.error.text);
    } else {
        EXPECT_TRUE(d.infoError.ok()) << d.infoError.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Pic, PicBadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------

// A truncated file keeps the rows it did hold, and they are the right ones.
TEST(PicCodec, TruncatedFileKeepsTheRowsItHeld) {
    Bytes bytes = picFile("vga256_rle");
    bytes.resize(bytes.size() / 2);
    const oxtest::Decoded d = oxtest::decodeBytes(pic(), bytes);
    ASSERT_EQ(d.error.code, ErrorCode::Truncated);
    ASSERT_TRUE(d.raster);
    ASSERT_FALSE(d.calls.empty());
    const int firstGood = d.calls.back().rowBegin;
    ASSERT_GT(firstGood, 0);
    ASSERT_LT(firstGood, 200);
    EXPECT_NE(d.error.text.find("truncated at row " + std::to_string(200 - firstGood) + " of 200"),
              std::string::npos)
        << d.error.text;
    const oxtest::Reference reference = oxtest::loadReference(pngPath("vga256_rle"));
    int64_t mismatches = 0;
    for (int y = firstGood; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            mismatches += d.raster->argbAt(x, y) != reference.argb[size_t(y) * 300 + x];
    EXPECT_EQ(mismatches, 0);
}

// The declared size alone must not make the decoder allocate: the sink refuses it first.
TEST(PicCodec, HugeDeclaredSizeIsRefusedBySink) {
    const Bytes bytes = makePic(65535, 65535, 0x08, {0, 0, 1, 2, 3, 4});
    const oxtest::Decoded d = oxtest::decodeBytes(pic(), bytes);
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    EXPECT_EQ(d.info.width, 65535);
    EXPECT_EQ(d.info.height, 65535);
    EXPECT_EQ(d.error.code, ErrorCode::TooLarge) << d.error.text;
    EXPECT_FALSE(d.raster);
}

// A run may reach past the last pixel (it is clipped), and blocks that would follow the
// finished picture are not needed.
TEST(PicCodec, RunPastThePictureIsClipped) {
    // 8 x 2 bilevel, one byte a row; the block count promises 5 blocks, one is there.
    const Bytes bytes = makePic(8, 2, 0x01, {5, 0, 10, 0, 2, 0, 0x00, 0x00, 0, 0xFF, 0xFF, 0xF0});
    const oxtest::Decoded d = oxtest::decodeBytes(pic(), bytes);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_TRUE(d.raster);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(d.raster->argbAt(x, y), x < 4 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

// A run that fills the rest of one row and goes on into the next, both in one block.
TEST(PicCodec, RunsCarryOverRowEnds) {
    // 4 x 3 at 8 bits, bottom row first: literal 1, a run of 7 twos that ends the bottom row
    // and fills the middle one, then literals 3 4 5 6 for the top row.
    const Bytes bytes = makePic(4, 3, 0x08, {1, 0, 13, 0, 12, 0, 0xEE, 1, 0xEE, 7, 2, 3, 4, 5, 6});
    const oxtest::Decoded d = oxtest::decodeBytes(pic(), bytes);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    const uint8_t want[3][4] = {{3, 4, 5, 6}, {2, 2, 2, 2}, {1, 2, 2, 2}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(d.raster->row(y)[x], want[y][x]) << x << "," << y;
}

TEST(PicCodec, OnlyPageZeroExists) {
    oxim::MemorySource source(picFile("cga_default"));
    oxim::ImageInfo info;
    const oxim::DecodeError infoError = pic().readInfo(source, 1, info);
    EXPECT_EQ(infoError.code, ErrorCode::NoSuchPage);
    EXPECT_EQ(infoError.text, "page 2 does not exist: the file has 1 page");
    oxtest::CollectingSink sink;
    const oxim::DecodeError error = pic().decode(source, 1, sink, {});
    EXPECT_EQ(error.code, ErrorCode::NoSuchPage);
    EXPECT_EQ(sink.beginCount, 0);
}

TEST(PicCodec, StopsWhenTheSinkCancels) {
    for (const char* stem : {"vga256_rle", "vga256_raw", "ega_planar"}) {
        SCOPED_TRACE(stem);
        const Bytes bytes = picFile(stem);
        oxim::MemorySource source(bytes);
        oxtest::CollectingSink sink;
        sink.stopAfter = 3;
        const oxim::DecodeError error = pic().decode(source, 0, sink, {});
        EXPECT_EQ(error.code, ErrorCode::Cancelled) << error.text;
        EXPECT_EQ(sink.calls.size(), 4u);
    }
}

TEST(PicCodec, FillsThePaletteBeforeTheFirstRow) {
    class PaletteCheckingSink : public oxtest::CollectingSink {
      public:
        bool progress(int pass, int rowBegin, int rowEnd) override {
            paletteSizes.push_back(raster->palette.size());
            return CollectingSink::progress(pass, rowBegin, rowEnd);
        }
        std::vector<size_t> paletteSizes;
    };
    const Bytes bytes = picFile("vga256_rle");
    oxim::MemorySource source(bytes);
    PaletteCheckingSink sink;
    ASSERT_TRUE(pic().decode(source, 0, sink, {}).ok());
    ASSERT_FALSE(sink.paletteSizes.empty());
    EXPECT_EQ(sink.paletteSizes.front(), 256u);
}

TEST(PicCodec, ReportsReadErrors) {
    class FailingSource final : public oxim::ByteSource {
      public:
        FailingSource(Bytes bytes, uint64_t failFrom)
            : bytes_(std::move(bytes)), failFrom_(failFrom) {}
        uint64_t size() const override { return bytes_.size(); }
        int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
            if (offset + count > failFrom_) return -1;
            std::memcpy(buffer, bytes_.data() + offset, count);
            return int64_t(count);
        }

      private:
        Bytes bytes_;
        uint64_t failFrom_;
    };
    const Bytes bytes = picFile("vga256_rle");
    for (uint64_t failFrom : {uint64_t(10), uint64_t(500), uint64_t(bytes.size() - 10)}) {
        SCOPED_TRACE(failFrom);
        FailingSource source(bytes, failFrom);
        oxtest::CollectingSink sink;
        const oxim::DecodeError error = pic().decode(source, 0, sink, {});
        EXPECT_EQ(error.code, ErrorCode::ReadFailed) << error.text;
    }
}

TEST(PicCodec, RecognisesOnlyPlausibleHeaders) {
    const Bytes good = picFile("ega_planar");
    auto head = [&](std::function<void(Bytes&)> change) {
        Bytes bytes(good.begin(), good.begin() + 64);
        change(bytes);
        return pic().recognises(bytes);
    };
    EXPECT_TRUE(head([](Bytes&) {}));
    EXPECT_FALSE(head([](Bytes& b) { b[1] = 0x13; }));
    EXPECT_FALSE(head([](Bytes& b) { putWord(b, 2, 0); }));
    EXPECT_FALSE(head([](Bytes& b) { putWord(b, 4, 0); }));
    EXPECT_FALSE(head([](Bytes& b) { b[10] = 0x00; }));  // no bits
    EXPECT_FALSE(head([](Bytes& b) { b[10] = 0x09; }));  // 9 bits a plane
    EXPECT_FALSE(head([](Bytes& b) { b[10] = 0x81; }));  // 9 planes
    EXPECT_FALSE(pic().recognises(std::span<const uint8_t>(good.data(), 10)));
    const uint8_t bmp[64] = {'B', 'M', 0x36, 0x10};
    EXPECT_FALSE(pic().recognises(bmp));
}

}  // namespace
