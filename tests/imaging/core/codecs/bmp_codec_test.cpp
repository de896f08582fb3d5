#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "support/codec_harness.h"

namespace {

using oxim::bmpCodec;
using oxim::ErrorCode;
using oxim::PixelFormat;
using oxtest::decodeBytes;
using oxtest::decodeFile;
using oxtest::fixture;
using oxtest::ProgressCall;
using oxtest::readFileBytes;
using ::testing::HasSubstr;

constexpr int64_t kTrueColour = 16777216;

std::string bmpPath(const std::string& name) {
    return fixture("bmp/" + name + ".bmp");
}
std::string refPath(const std::string& name) {
    return fixture("bmp/" + name + ".png");
}
std::vector<uint8_t> bmpBytes(const std::string& name) {
    return readFileBytes(bmpPath(name));
}

void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Field offsets in a file with a Windows header.
constexpr size_t kOffBits = 10;
constexpr size_t kHeaderSize = 14;
constexpr size_t kWidth = 18;
constexpr size_t kHeight = 22;
constexpr size_t kBitCount = 28;
constexpr size_t kCompression = 30;
constexpr size_t kPpmX = 38;
constexpr size_t kPpmY = 42;
constexpr size_t kMasksAfterInfo = 54;  // bit masks after a 40-byte header
constexpr size_t kV5AlphaMask = 14 + 52;

// Bands that only grow: upwards from the bottom for bottom-up files, downwards for top-down
// ones, ending with the whole picture.
::testing::AssertionResult bandsGrow(const std::vector<ProgressCall>& calls, int height,
                                     bool topDown) {
    if (calls.empty()) return ::testing::AssertionFailure() << "no progress calls";
    int last = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const ProgressCall& c = calls[i];
        const int done = topDown ? c.rowEnd : height - c.rowBegin;
        const bool anchored = topDown ? c.rowBegin == 0 : c.rowEnd == height;
        if (c.pass != 0 || !anchored || done <= last || done > height)
            return ::testing::AssertionFailure()
                   << "call " << i << ": pass " << c.pass << " rows [" << c.rowBegin << ", "
                   << c.rowEnd << ") after " << last << " rows";
        last = done;
    }
    if (last != height)
        return ::testing::AssertionFailure() << "progress ends at " << last << " of " << height;
    return ::testing::AssertionSuccess();
}

// Rows [y0, y1) of `raster` against the same rows of the reference.
::testing::AssertionResult rowsMatch(const oxim::Raster& raster, const std::string& name, int y0,
                                     int y1) {
    const oxtest::Reference ref = oxtest::loadReference(refPath(name));
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.argbAt(x, y) != ref.argb[size_t(y) * ref.width + x])
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}

struct FixtureCase {
    const char* name;
    int width;
    int height;
    int64_t colors;
    PixelFormat format;
    int aspectX;
    int aspectY;
    bool topDown;
    int tolerance;  // non-zero only where the reference decoder widens bit fields differently
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr PixelFormat kBilevel = PixelFormat::Bilevel;
constexpr PixelFormat kIndexed = PixelFormat::Indexed8;
constexpr PixelFormat kRgb = PixelFormat::Rgb24;
constexpr PixelFormat kRgba = PixelFormat::Rgba32;

const FixtureCase kFixtures[] = {
    // OS/2 1.x headers (ImageMagick's BMP2): no resolution fields.
    {"os2v1_24", 37, 23, kTrueColour, kRgb, 100, 100, false, 0},
    {"os2v1_8", 29, 19, 256, kIndexed, 100, 100, false, 0},
    {"os2v1_1", 21, 13, 2, kBilevel, 100, 100, false, 0},
    // OS/2 2.x: the full 64-byte header (204 x 98 dpi) and the shortest one.
    {"os2v2_64_8", 25, 21, 256, kIndexed, 204, 98, false, 0},
    {"os2v2_16_4", 22, 9, 16, kIndexed, 100, 100, false, 0},
    // Windows 3.x.
    {"win3_24", 37, 23, kTrueColour, kRgb, 72, 72, false, 0},
    {"win3_24_large", 260, 120, kTrueColour, kRgb, 100, 100, false, 0},
    {"win3_32", 23, 14, kTrueColour, kRgb, 96, 96, false, 0},
    {"win3_8", 29, 19, 256, kIndexed, 72, 72, false, 0},
    {"win3_4", 19, 17, 16, kIndexed, 100, 100, false, 0},
    {"bits2", 13, 7, 4, kIndexed, 72, 72, false, 0},
    {"win3_1_colours", 21, 13, 2, kBilevel, 100, 100, false, 0},
    {"win3_1_pil", 27, 15, 2, kBilevel, 96, 96, false, 0},
    {"gap_offset", 15, 10, 256, kIndexed, 72, 72, false, 0},
    {"palette_short", 16, 8, 256, kIndexed, 72, 72, false, 0},
    {"topdown_24", 19, 11, kTrueColour, kRgb, 72, 72, true, 0},
    {"topdown_8", 17, 12, 256, kIndexed, 72, 72, true, 0},
    // Bit fields.
    {"rgb555", 15, 9, 32768, kRgb, 72, 72, false, 0},
    {"bf565", 14, 10, 65536, kRgb, 72, 72, false, 0},
    {"bf_odd16", 11, 8, 65536, kRgb, 72, 72, false, 0},
    {"bf_10bit32", 12, 7, kTrueColour, kRgb, 72, 72, false, 0},
    {"abf_4444", 13, 6, 4096, kRgba, 72, 72, false, 0},
    {"v52_565", 10, 6, 65536, kRgb, 72, 72, false, 0},
    {"v5_1555", 13, 9, 32768, kRgba, 72, 72, false, 0},
    // ImageMagick, the reference here, widens 5 and 6 bits by repeating their top bits; exact
    // rounding differs from that by at most 1.
    {"v5_565_im", 37, 23, 65536, kRgb, 100, 100, false, 1},
    // 32 bits with alpha through the 56-byte, v4 and v5 headers.
    {"v56_32_alpha", 17, 10, kTrueColour, kRgba, 72, 72, false, 0},
    {"v4_32_alpha", 17, 10, kTrueColour, kRgba, 72, 72, false, 0},
    {"v4_rgb32", 17, 10, kTrueColour, kRgb, 72, 72, false, 0},
    {"v5_24", 37, 23, kTrueColour, kRgb, 72, 72, false, 0},
    {"v5_32_alpha", 31, 18, kTrueColour, kRgba, 100, 100, false, 0},
    {"v5_zero_alpha", 17, 10, kTrueColour, kRgba, 72, 72, false, 0},
    // RLE.
    {"rle8_im", 96, 80, 256, kIndexed, 100, 100, false, 0},
    {"rle8_delta", 61, 48, 256, kIndexed, 72, 72, false, 0},
    {"rle8_early_end", 33, 40, 256, kIndexed, 72, 72, false, 0},
    {"rle8_large", 300, 256, 256, kIndexed, 72, 72, false, 0},
    {"rle8_topdown", 20, 14, 256, kIndexed, 72, 72, true, 0},
    {"rle8_clipped", 8, 4, 256, kIndexed, 72, 72, false, 0},
    {"rle4_delta", 45, 36, 16, kIndexed, 72, 72, false, 0},
    {"rle4_early_end", 27, 20, 16, kIndexed, 72, 72, false, 0},
};

class BmpFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(BmpFixtureTest, DecodesLikeTheReference) {
    const FixtureCase& c = GetParam();
    // From a file (read through a buffer) and from memory (read in place).
    oxtest::Decoded fromFile = decodeFile(bmpCodec(), bmpPath(c.name));
    const std::vector<uint8_t> bytes = bmpBytes(c.name);
    oxtest::Decoded fromMemory = decodeBytes(bmpCodec(), bytes);
    for (const oxtest::Decoded* d : {&fromFile, &fromMemory}) {
        SCOPED_TRACE(d == &fromFile ? "from the file" : "from memory");
        ASSERT_TRUE(d->infoError.ok()) << d->infoError.text;
        EXPECT_EQ(d->info.width, c.width);
        EXPECT_EQ(d->info.height, c.height);
        EXPECT_EQ(d->info.colors, c.colors);
        EXPECT_EQ(d->info.pages, 1);
        EXPECT_EQ(d->info.aspectX, c.aspectX);
        EXPECT_EQ(d->info.aspectY, c.aspectY);
        EXPECT_EQ(d->info.format, c.format);
        ASSERT_TRUE(d->error.ok()) << d->error.text;
        ASSERT_NE(d->raster, nullptr);
        EXPECT_EQ(d->raster->format(), c.format);
        if (c.format == kBilevel) {
            EXPECT_EQ(d->raster->palette.size(), 2u);
        }
        EXPECT_TRUE(oxtest::matchesReference(*d->raster, refPath(c.name), c.tolerance));
        EXPECT_TRUE(bandsGrow(d->calls, c.height, c.topDown));
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BmpCodecTest, RecognisesBmByHeaderSize) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> head = bmpBytes(c.name);
        head.resize(std::min<size_t>(head.size(), 64));
        EXPECT_TRUE(bmpCodec().recognises(head));
    }
    std::vector<uint8_t> head = bmpBytes("win3_24");
    head.resize(64);
    for (uint32_t size : {0u, 11u, 13u, 15u, 65u, 100u, 107u, 123u, 125u, 0x28000000u}) {
        SCOPED_TRACE(size);
        put32(head, kHeaderSize, size);
        EXPECT_FALSE(bmpCodec().recognises(head));
    }
    put32(head, kHeaderSize, 40);
    EXPECT_FALSE(bmpCodec().recognises(std::span(head).first(17)));
    head[1] = 'A';  // OS/2 bitmap arrays are not ours
    EXPECT_FALSE(bmpCodec().recognises(head));
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13,  10,  26, 10, 0, 0,
                                      0,    13,  'I', 'H', 'D', 'R', 0,  0,  0, 40};
    EXPECT_FALSE(bmpCodec().recognises(png));
}

struct BadCase {
    const char* what;
    const char* fixture;
    std::function<void(std::vector<uint8_t>&)> change;
    ErrorCode code;
    const char* text;
};

// Headers the codec refuses before it asks for a raster; readInfo and decode agree.
TEST(BmpCodecTest, RefusesBadHeaders) {
    const BadCase cases[] = {
        {"not BMP", "win3_24", [](auto& b) { b[1] = 'X'; }, ErrorCode::NotSupported,
         "not a BMP file"},
        {"header size", "win3_24", [](auto& b) { put32(b, kHeaderSize, 200); },
         ErrorCode::Unsupported, "unsupported BMP header size 200"},
        {"zero width", "win3_24", [](auto& b) { put32(b, kWidth, 0); }, ErrorCode::Corrupt,
         "invalid image size 0 x 23"},
        {"zero height", "win3_24", [](auto& b) { put32(b, kHeight, 0); }, ErrorCode::Corrupt,
         "invalid image size 37 x 0"},
        {"negative width", "win3_24", [](auto& b) { put32(b, kWidth, uint32_t(-5)); },
         ErrorCode::Corrupt, "invalid image size -5 x 23"},
        {"most negative height", "win3_24", [](auto& b) { put32(b, kHeight, 0x80000000u); },
         ErrorCode::Corrupt, "invalid image size 37 x -2147483648"},
        {"OS/2 1.x zero width", "os2v1_24", [](auto& b) { put16(b, 18, 0); }, ErrorCode::Corrupt,
         "invalid image size 0 x 23"},
        {"bit depth 7", "win3_24", [](auto& b) { put16(b, kBitCount, 7); }, ErrorCode::Unsupported,
         "unsupported BMP bit depth 7"},
        {"bit depth 0", "win3_24", [](auto& b) { put16(b, kBitCount, 0); }, ErrorCode::Unsupported,
         "unsupported BMP bit depth 0"},
        {"compression 9", "win3_24", [](auto& b) { put32(b, kCompression, 9); },
         ErrorCode::Unsupported, "unsupported BMP compression 9"},
        {"embedded JPEG", "win3_24", [](auto& b) { put32(b, kCompression, 4); },
         ErrorCode::Unsupported, "unsupported BMP compression 4 (embedded JPEG)"},
        {"OS/2 Huffman", "os2v2_64_8", [](auto& b) { put32(b, kCompression, 3); },
         ErrorCode::Unsupported, "unsupported OS/2 BMP compression 3 (Huffman 1D)"},
        {"OS/2 RLE24", "os2v2_64_8", [](auto& b) { put32(b, kCompression, 4); },
         ErrorCode::Unsupported, "unsupported OS/2 BMP compression 4 (RLE24)"},
        {"RLE8 on 24 bits", "win3_24", [](auto& b) { put32(b, kCompression, 1); },
         ErrorCode::Corrupt, "RLE8 compression with 24 bits a pixel"},
        {"RLE4 on 8 bits", "win3_8", [](auto& b) { put32(b, kCompression, 2); }, ErrorCode::Corrupt,
         "RLE4 compression with 8 bits a pixel"},
        {"bit fields on 8 bits", "win3_8", [](auto& b) { put32(b, kCompression, 3); },
         ErrorCode::Corrupt, "bit field compression with 8 bits a pixel"},
        {"masks all zero", "bf565",
         [](auto& b) {
             for (size_t i = 0; i < 3; ++i) put32(b, kMasksAfterInfo + 4 * i, 0);
         },
         ErrorCode::Corrupt, "BMP bit masks are all zero"},
        {"masks overlap", "bf565", [](auto& b) { put32(b, kMasksAfterInfo + 4, 0x0FE0); },
         ErrorCode::Corrupt, "BMP bit masks overlap"},
        {"alpha overlaps red", "v5_32_alpha", [](auto& b) { put32(b, kV5AlphaMask, 0xFF800000); },
         ErrorCode::Corrupt, "BMP bit masks overlap"},
        {"mask with gaps", "bf565", [](auto& b) { put32(b, kMasksAfterInfo, 0xA800); },
         ErrorCode::Corrupt, "BMP red mask 0x0000A800 has gaps"},
        {"mask past the pixel", "bf565", [](auto& b) { put32(b, kMasksAfterInfo + 8, 0x1F0000); },
         ErrorCode::Corrupt, "BMP blue mask 0x001F0000 reaches past the 16 bits of a pixel"},
        {"offset inside the headers", "win3_24", [](auto& b) { put32(b, kOffBits, 30); },
         ErrorCode::Corrupt, "pixel data offset 30 lies inside the BMP headers"},
        {"offset past the end", "win3_24", [](auto& b) { put32(b, kOffBits, 5000); },
         ErrorCode::Truncated, "pixel data offset 5000 lies past the end of the file (2630 bytes)"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = bmpBytes(c.fixture);
        c.change(bytes);
        const oxtest::Decoded d = decodeBytes(bmpCodec(), bytes);
        EXPECT_EQ(d.infoError.code, c.code);
        EXPECT_THAT(d.infoError.text, HasSubstr(c.text));
        EXPECT_EQ(d.error.code, c.code);
        EXPECT_THAT(d.error.text, HasSubstr(c.text));
        EXPECT_EQ(d.raster, nullptr);
    }
}

struct CutCase {
    const char* what;
    const char* fixture;
    std::function<size_t(const std::vector<uint8_t>&)> keep;  // bytes left of the file
    const char* text;
    int rowsKept;  // complete rows in file order
};

size_t dataStart(const std::vector<uint8_t>& b) {
    return get32(b, kOffBits);
}

TEST(BmpCodecTest, TruncatedFilesKeepTheRowsBeforeTheCut) {
    const CutCase cases[] = {
        {"file header", "win3_24", [](auto&) { return size_t(9); },
         "the file ends inside the BMP file header", 0},
        {"info header", "win3_24", [](auto&) { return size_t(14 + 25); },
         "the file ends inside the BMP info header", 0},
        {"bit masks", "bf565", [](auto&) { return kMasksAfterInfo + 7; },
         "the file ends inside the BMP bit masks", 0},
        {"palette", "win3_8", [](auto&) { return size_t(54 + 4 * 100 + 2); },
         "the file ends inside the palette (100 of 256 entries)", 0},
        {"OS/2 1.x palette", "os2v1_1", [](auto&) { return size_t(26 + 4); },
         "the file ends inside the palette (1 of 2 entries)", 0},
        {"first row", "win3_24", [](auto& b) { return dataStart(b) + 50; },
         "truncated at row 0 of 23", 0},
        {"middle rows", "win3_24", [](auto& b) { return dataStart(b) + 112 * 10 + 5; },
         "truncated at row 10 of 23", 10},
        {"last row", "win3_24", [](auto& b) { return b.size() - 2; }, "truncated at row 22 of 23",
         22},
        {"top-down middle", "topdown_24", [](auto& b) { return dataStart(b) + 60 * 7 + 30; },
         "truncated at row 7 of 11", 7},
        {"RLE8 middle", "rle8_im",
         [](auto& b) { return dataStart(b) + (b.size() - dataStart(b)) / 2; },
         "RLE data truncated at row 39 of 80", 39},
        {"RLE8 in a literal", "rle8_delta", [](auto& b) { return dataStart(b) + 8; },
         "RLE data truncated at row 0 of 48", 0},
        {"RLE4 last row", "rle4_delta", [](auto& b) { return b.size() - 5; },
         "RLE data truncated at row 35 of 36", 35},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = bmpBytes(c.fixture);
        const int height = decodeBytes(bmpCodec(), bytes).info.height;
        const bool topDown = std::string(c.fixture) == "topdown_24";
        bytes.resize(c.keep(bytes));
        const oxtest::Decoded d = decodeBytes(bmpCodec(), bytes);
        EXPECT_EQ(d.error.code, ErrorCode::Truncated);
        EXPECT_EQ(d.error.text, c.text);
        if (!d.raster) {
            EXPECT_EQ(d.infoError.text, c.text);
            continue;
        }
        EXPECT_TRUE(d.infoError.ok());
        const int y0 = topDown ? 0 : height - c.rowsKept;
        const int y1 = topDown ? c.rowsKept : height;
        EXPECT_TRUE(rowsMatch(*d.raster, c.fixture, y0, y1));
        if (c.rowsKept > 0) {
            ASSERT_FALSE(d.calls.empty());
            EXPECT_EQ(d.calls.back().rowBegin, y0);
            EXPECT_EQ(d.calls.back().rowEnd, y1);
        } else {
            EXPECT_TRUE(d.calls.empty());
        }
    }
}

// Files whose only loss is what follows the last pixel: the last row's padding, or the RLE end
// codes after a complete picture.
TEST(BmpCodecTest, AcceptsFilesMissingOnlyTheirEndMarkers) {
    for (const char* name : {"win3_24", "rle8_im"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = bmpBytes(name);
        bytes.resize(bytes.size() - (std::string(name) == "win3_24" ? 1 : 4));
        const oxtest::Decoded d = decodeBytes(bmpCodec(), bytes);
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        EXPECT_TRUE(oxtest::matchesReference(*d.raster, refPath(name)));
    }
}

// Every cut of a file ends with the truncation error (or success where only end markers are
// lost), never a crash or a hang.
TEST(BmpCodecTest, EveryPrefixEndsCleanly) {
    for (const char* name : {"os2v1_8", "win3_4", "bf565", "v5_32_alpha", "rle8_delta",
                             "rle4_delta", "rle8_clipped"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = bmpBytes(name);
        for (size_t n = 2; n < bytes.size(); ++n) {
            const oxtest::Decoded d = decodeBytes(bmpCodec(), std::span(bytes).first(n));
            if (d.error.ok()) continue;
            ASSERT_EQ(d.error.code, ErrorCode::Truncated) << "at " << n << ": " << d.error.text;
        }
    }
}

// A sink that refuses rasters above a small limit, so mutated sizes stay cheap.
class SmallSink : public oxtest::CollectingSink {
  public:
    SmallSink() : CollectingSink(size_t(4) << 20) {}
};

TEST(BmpCodecTest, SurvivesMutatedFiles) {
    std::mt19937 random(1234);
    for (const char* name : {"os2v1_1", "os2v2_16_4", "win3_4", "bits2", "rgb555", "abf_4444",
                             "v5_32_alpha", "rle8_delta", "rle4_delta", "rle8_clipped"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> original = bmpBytes(name);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = original;
            const int changes = 1 + int(random() % 6);
            for (int i = 0; i < changes; ++i) {
                // Mostly the headers, where one byte changes the meaning of everything after.
                const size_t limit =
                    (random() % 2) ? std::min<size_t>(bytes.size(), 80) : bytes.size();
                bytes[random() % limit] = uint8_t(random());
            }
            if (random() % 4 == 0) bytes.resize(random() % bytes.size());
            oxim::MemorySource source(bytes);
            oxim::ImageInfo info;
            (void)bmpCodec().readInfo(source, 0, info);
            SmallSink sink;
            const oxim::DecodeError error = bmpCodec().decode(source, 0, sink, {});
            if (error.ok()) {
                ASSERT_NE(sink.raster, nullptr);
                ASSERT_FALSE(sink.calls.empty());
                EXPECT_EQ(sink.calls.back().rowEnd - sink.calls.back().rowBegin,
                          sink.raster->height());
            } else {
                EXPECT_FALSE(error.text.empty());
            }
        }
    }
}

// Writes RLE8 codes into a copy of rle8_clipped (8 x 4), whose palette is kept.
std::vector<uint8_t> withRleCodes(const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> bytes = bmpBytes("rle8_clipped");
    bytes.resize(dataStart(bytes));
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    return bytes;
}

TEST(BmpCodecTest, RleCodesOutsideThePictureDrawNothing) {
    const std::vector<uint8_t> codes = {
        2, 5,            // row 0: two pixels of 5
        0, 2, 250, 0,    // a delta far past the row end
        9, 7,            // a repeat with nowhere to go
        0, 0,            // end of line
        2, 6,            // row 1: two pixels of 6
        0, 2, 0,   255,  // a delta that climbs past the top
        3, 3, 0,   1,    // never drawn
    };
    const oxtest::Decoded d = decodeBytes(bmpCodec(), withRleCodes(codes));
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    const std::vector<uint8_t> want[] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                         {0, 0, 0, 0, 0, 0, 0, 0},
                                         {6, 6, 0, 0, 0, 0, 0, 0},
                                         {5, 5, 0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::vector<uint8_t>(d.raster->row(y), d.raster->row(y) + 8), want[y]) << y;
}

TEST(BmpCodecTest, ReadsResolutionAsDotsPerInch) {
    struct {
        int32_t x, y;
        int aspectX, aspectY;
    } const cases[] = {
        {2835, 2835, 72, 72}, {8031, 3858, 204, 98},   {3780, 7559, 96, 192},
        {0, 2835, 100, 100},  {-2835, 2835, 100, 100}, {1, 2, 1, 2},  // too small for inches
    };
    std::vector<uint8_t> bytes = bmpBytes("win3_24");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        put32(bytes, kPpmX, uint32_t(c.x));
        put32(bytes, kPpmY, uint32_t(c.y));
        oxim::MemorySource source(bytes);
        oxim::ImageInfo info;
        ASSERT_TRUE(bmpCodec().readInfo(source, 0, info).ok());
        EXPECT_EQ(info.aspectX, c.aspectX);
        EXPECT_EQ(info.aspectY, c.aspectY);
    }
}

TEST(BmpCodecTest, AbsurdSizeIsRefusedByTheSink) {
    std::vector<uint8_t> bytes = bmpBytes("win3_24");
    put32(bytes, kWidth, 200000);
    put32(bytes, kHeight, 150000);
    const oxtest::Decoded d = decodeBytes(bmpCodec(), bytes);
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    EXPECT_EQ(d.info.width, 200000);
    EXPECT_EQ(d.error.code, ErrorCode::TooLarge);
    EXPECT_EQ(d.raster, nullptr);
}

TEST(BmpCodecTest, OnlyPageZeroExists) {
    const std::vector<uint8_t> bytes = bmpBytes("win3_8");
    for (int page : {1, 5, -1}) {
        SCOPED_TRACE(page);
        const oxtest::Decoded d = decodeBytes(bmpCodec(), bytes, page);
        EXPECT_EQ(d.infoError.code, ErrorCode::NoSuchPage);
        EXPECT_EQ(d.error.code, ErrorCode::NoSuchPage);
        EXPECT_THAT(d.error.text, HasSubstr("does not exist"));
        EXPECT_EQ(d.raster, nullptr);
    }
}

TEST(BmpCodecTest, ReportsAtLeastEverySixteenRows) {
    for (const char* name : {"win3_24_large", "rle8_large"}) {
        SCOPED_TRACE(name);
        const oxtest::Decoded d = decodeFile(bmpCodec(), bmpPath(name));
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        int below = d.raster->height();
        for (const ProgressCall& c : d.calls) {
            EXPECT_LE(below - c.rowBegin, 16) << "band [" << c.rowBegin << ", " << c.rowEnd << ")";
            below = c.rowBegin;
        }
        EXPECT_EQ(below, 0);
    }
}

TEST(BmpCodecTest, StopsWhenProgressSaysSo) {
    for (const char* name : {"win3_24_large", "rle8_large", "rle4_delta"}) {
        for (int stopAfter : {0, 2}) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(stopAfter));
            const std::vector<uint8_t> bytes = bmpBytes(name);
            oxim::MemorySource source(bytes);
            oxtest::CollectingSink sink;
            sink.stopAfter = stopAfter;
            const oxim::DecodeError error = bmpCodec().decode(source, 0, sink, {});
            EXPECT_EQ(error.code, ErrorCode::Cancelled);
            EXPECT_EQ(sink.calls.size(), size_t(stopAfter + 1));
        }
    }
}

}  // namespace
