/*
 * Checks the PCX codec against reference pictures and against damaged input. The fixture table
 * runs each file through decoding and compares size, format, progress calls and pixels with a PNG
 * of the same stem. The other tests load a fixture into memory, patch or cut the copy, and expect
 * either a defined fallback or an error with a given code and text. Sources that return short
 * reads or fail part way, and sinks that stop, cover the paths where the file itself is sound. A
 * closing loop decodes randomly damaged copies and asks only for a clear verdict.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "support/codec_harness.h"
#include "support/stingy_source.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;

// This is 256 x 256 x 256, expected for Rgb24 and Rgba32 alike, so alpha does not add to the
// count.
constexpr int64_t kTrueColour = 16777216;

// A fixture and its reference share a stem; passing ".png" as the extension gives the reference.
std::string pcxPath(const std::string& stem, const char* ext = ".pcx") {
    return oxtest::fixture("pcx/" + stem + ext);
}

std::vector<uint8_t> pcxBytes(const std::string& stem) {
    return oxtest::readFileBytes(pcxPath(stem));
}

// Header numbers are stored low byte first: 65534 (0xFFFE) becomes 0xFE, 0xFF. The two bytes are
// overwritten in place, so the vector must already reach past offset + 1.
void putU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

// Header fields patched by the bad-input cases.
constexpr size_t kVersionAt = 1;
constexpr size_t kEncodingAt = 2;
constexpr size_t kBitsAt = 3;
// The window, resolution and line length fields take two bytes and go through putU16, whereas
// version, encoding, bits and planes are single bytes that the cases assign directly. The window
// limits are inclusive: im_rgb24 runs from x 0 to 42 and is 43 pixels wide.
constexpr size_t kXMinAt = 4;
constexpr size_t kXMaxAt = 8;
constexpr size_t kYMaxAt = 10;
constexpr size_t kHDpiAt = 12;
constexpr size_t kPlanesAt = 65;
constexpr size_t kBytesPerLineAt = 66;

::testing::AssertionResult progressIsOrderly(const std::vector<oxtest::ProgressCall>& calls,
                                             int height) {
    // A decoder that never reports progress fails here, ahead of the loop.
    if (calls.empty()) return ::testing::AssertionFailure() << "no progress calls";
    int previous = 0;
    for (const auto& call : calls) {
        // PCX is decoded in one pass, and each call covers the rows from the top down to rowEnd,
        // which is why rowBegin stays 0.
        if (call.pass != 0 || call.rowBegin != 0)
            return ::testing::AssertionFailure()
                   << "call (" << call.pass << ", " << call.rowBegin << ", " << call.rowEnd << ")";
        // Each call must add between 1 and 16 rows. For a height of 27, ends of 16 and 27 pass,
        // while a single call ending at 27 fails.
        if (call.rowEnd <= previous || call.rowEnd - previous > 16)
            return ::testing::AssertionFailure()
                   << "rowEnd went from " << previous << " to " << call.rowEnd;
        previous = call.rowEnd;
    }
    // The last call has to reach the bottom row, or a viewer following progress would miss the
    // tail of the picture.
    if (previous != height)
        return ::testing::AssertionFailure()
               << "progress ended at " << previous << " of " << height;
    return ::testing::AssertionSuccess();
}

// ---- every variant against its reference ---------------------------------------------------

struct FixtureCase {
    const char* stem;
    int width;
    int height;
    // This counts what the layout can hold, not the colours in use: im_rgb24 has only 43 x 27 =
    // 1161 pixels and still reports 16777216.
    int64_t colors;
    PixelFormat format;
    // Equal values mean square pixels, the expected result for fixtures that leave these two out.
    int aspectX = 100;
    int aspectY = 100;
};

const FixtureCase kFixtures[] = {
    // 1 bit: ImageMagick's file (palette white, black), PIL's (no usable palette: black, white),
    // and a version 5 header naming two real colours.
    {"im_mono", 37, 23, 2, PixelFormat::Bilevel, 204, 98},
    {"pil_mono", 37, 23, 2, PixelFormat::Bilevel},
    {"mono_v5_palette", 37, 23, 2, PixelFormat::Bilevel},
    // 2 bits: CGA settings in the header (background, palette, intensity, colour burst).
    {"cga_blue_cyan_bright", 29, 14, 4, PixelFormat::Indexed8},
    {"cga_black_green_dim", 29, 14, 4, PixelFormat::Indexed8},
    {"cga_red_mono_burst", 29, 14, 4, PixelFormat::Indexed8},
    {"cga_v5_real_palette", 29, 14, 4, PixelFormat::Indexed8},
    // 16 colours, planar and packed, with the header palette or the default EGA one.
    {"ega_planar_v0", 45, 19, 16, PixelFormat::Indexed8},
    {"ega_planar_v2", 45, 19, 16, PixelFormat::Indexed8},
    {"ega_planar_v3", 45, 19, 16, PixelFormat::Indexed8},
    {"ega_planar_v5", 45, 19, 16, PixelFormat::Indexed8},
    {"packed4_v3", 45, 19, 16, PixelFormat::Indexed8},
    {"packed4_v5", 45, 19, 16, PixelFormat::Indexed8},
    {"planar2_v5", 45, 19, 4, PixelFormat::Indexed8},
    {"planar3_v5", 45, 19, 8, PixelFormat::Indexed8},
    // 8 bits: palette after the data, PIL's grey palette, and grey without any palette.
    {"im_palette8", 51, 33, 256, PixelFormat::Indexed8},
    {"pil_palette8", 51, 33, 256, PixelFormat::Indexed8},
    {"pil_grey8", 51, 33, 256, PixelFormat::Indexed8},
    {"grey8_no_palette", 51, 33, 256, PixelFormat::Indexed8},
    {"im_palette8_300x200", 300, 200, 256, PixelFormat::Indexed8},
    {"uncompressed_palette8", 30, 21, 256, PixelFormat::Indexed8},
    // Byte planes.
    {"im_rgb24", 43, 27, kTrueColour, PixelFormat::Rgb24, 300, 150},
    {"pil_rgb24", 43, 27, kTrueColour, PixelFormat::Rgb24},
    {"im_rgba32", 43, 27, kTrueColour, PixelFormat::Rgba32},
    // Runs across planes and scan lines, padded lines, a window away from the origin.
    {"runs_cross_lines_rgb", 30, 21, kTrueColour, PixelFormat::Rgb24},
    {"runs_cross_lines_mono", 30, 21, 2, PixelFormat::Bilevel},
    {"padded_lines_ega", 30, 21, 16, PixelFormat::Indexed8},
    {"padded_lines_rgb", 30, 21, kTrueColour, PixelFormat::Rgb24},
    {"window_offset", 17, 9, 16, PixelFormat::Indexed8},
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.stem;
}

class PcxFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Both the information and the decoded raster are checked, so a header reader and a decoder that
// disagree on size or format are caught.
TEST_P(PcxFixtureTest, DecodesLikeTheReference) {
    const FixtureCase& c = GetParam();
    const auto d = oxtest::decodeFile(oxim::pcxCodec(), pcxPath(c.stem));
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    EXPECT_EQ(d.info.width, c.width);
    EXPECT_EQ(d.info.height, c.height);
    EXPECT_EQ(d.info.colors, c.colors);
    EXPECT_EQ(d.info.pages, 1);
    EXPECT_EQ(d.info.aspectX, c.aspectX);
    EXPECT_EQ(d.info.aspectY, c.aspectY);
    EXPECT_EQ(d.info.format, c.format);
    // The checks below dereference the raster, so the test has to stop here if there is none.
    ASSERT_NE(d.raster, nullptr);
    EXPECT_EQ(d.raster->format(), c.format);
    EXPECT_TRUE(oxtest::matchesReference(*d.raster, pcxPath(c.stem, ".png")));
    EXPECT_TRUE(progressIsOrderly(d.calls, c.height));
}

TEST_P(PcxFixtureTest, IsRecognisedByContent) {
    const auto bytes = pcxBytes(GetParam().stem);
    // The codec must decide from 64 bytes, half of the 128-byte header. The planes field at offset
    // 65 is therefore out of sight, and recognition cannot depend on having it.
    const std::span<const uint8_t> head(bytes.data(), std::min<size_t>(bytes.size(), 64));
    EXPECT_TRUE(oxim::pcxCodec().recognises(head));
    // Going through the registry also shows that no other codec claims these bytes first.
    EXPECT_EQ(oxim::findCodec(head), &oxim::pcxCodec());
}

INSTANTIATE_TEST_SUITE_P(Pcx, PcxFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.stem); });

// Bilevel stays one bit a pixel; the two colours are only palette entries.
TEST(PcxCodec, BilevelPaletteFollowsTheHeader) {
    const auto im = oxtest::decodeFile(oxim::pcxCodec(), pcxPath("im_mono"));
    const auto pil = oxtest::decodeFile(oxim::pcxCodec(), pcxPath("pil_mono"));
    const auto v5 = oxtest::decodeFile(oxim::pcxCodec(), pcxPath("mono_v5_palette"));
    ASSERT_TRUE(im.raster && pil.raster && v5.raster);
    // Entries are ARGB in index order, so a 0 bit is white in this file and black in the next one.
    // Swapping the entries would invert the picture even with correct bits.
    EXPECT_EQ(im.raster->palette, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000}));
    EXPECT_EQ(pil.raster->palette, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    EXPECT_EQ(v5.raster->palette, (std::vector<uint32_t>{0xFF102060, 0xFFF0E8C0}));
}

// Near-equal leftovers in a version 5 header are not a palette.
TEST(PcxCodec, BilevelIgnoresNearEqualHeaderColours) {
    auto bytes = pcxBytes("mono_v5_palette");
    const uint8_t leftovers[6] = {15, 15, 15, 14, 14, 14};
    // The six bytes from offset 16 are the first two RGB entries of the header palette. With 15
    // and 14 as the grey levels, the decoder has to fall back to black and white.
    std::memcpy(&bytes[16], leftovers, sizeof leftovers);
    const auto d = oxtest::decodeBytes(oxim::pcxCodec(), bytes);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    EXPECT_EQ(d.raster->palette, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
}

TEST(PcxCodec, AspectNeedsBothResolutions) {
    auto bytes = pcxBytes("im_rgb24");
    // The untouched file gives 300 to 150. With only the horizontal resolution zeroed both values
    // must return to 100, rather than one of them being kept.
    putU16(bytes, kHDpiAt, 0);
    oxim::MemorySource source(bytes);
    oxim::ImageInfo info;
    ASSERT_TRUE(oxim::pcxCodec().readInfo(source, 0, info).ok());
    EXPECT_EQ(info.aspectX, 100);
    EXPECT_EQ(info.aspectY, 100);
}

// A palette followed by more bytes (padding to a block, say) is still found.
TEST(PcxCodec, FindsPaletteBeforeTrailingBytes) {
    auto bytes = pcxBytes("im_palette8");
    // The palette no longer ends at the end of the file, so looking only at a fixed distance from
    // the end would miss it.
    bytes.insert(bytes.end(), 100, 0);
    const auto d = oxtest::decodeBytes(oxim::pcxCodec(), bytes);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    EXPECT_TRUE(oxtest::matchesReference(*d.raster, pcxPath("im_palette8", ".png")));
}

TEST(PcxCodec, MissingPaletteMarkerMeansGrey) {
    auto bytes = pcxBytes("im_palette8");
    // The marker is the byte before the palette's 256 x 3 = 768 bytes, hence 769 from the end. The
    // colours themselves stay in place, so it is the marker that decides whether they are used.
    bytes[bytes.size() - 769] = 0x00;
    const auto d = oxtest::decodeBytes(oxim::pcxCodec(), bytes);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_EQ(d.raster->palette.size(), 256u);
    // The multiplication copies v into red, green and blue, and the OR makes the entry opaque:
    // 0x80 becomes 0xFF808080.
    for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(d.raster->palette[v], 0xFF000000u | v * 0x010101u);
}

using oxtest::StingySource;

// Short reads split run counts from their values and palettes from their markers.
TEST(PcxCodec, ShortReadsGiveTheSamePicture) {
    for (const char* stem : {"runs_cross_lines_rgb", "runs_cross_lines_mono", "im_palette8",
                             "grey8_no_palette", "uncompressed_palette8", "im_rgba32"}) {
        const auto bytes = pcxBytes(stem);
        // Pieces of one byte part each run count from its value; 3 and 64 move the splits to other
        // places in the stream.
        for (size_t piece : {1, 3, 64}) {
            SCOPED_TRACE(std::string(stem) + " in pieces of " + std::to_string(piece));
            StingySource source(bytes, piece);
            oxtest::CollectingSink sink;
            const auto error = oxim::pcxCodec().decode(source, 0, sink, {});
            ASSERT_TRUE(error.ok()) << error.text;
            EXPECT_TRUE(oxtest::matchesReference(*sink.raster, pcxPath(stem, ".png")));
        }
    }
}

TEST(PcxCodec, ReadErrorsAreReported) {
    const auto bytes = pcxBytes("im_palette8_300x200");
    // Offset 60 falls in the 128-byte header, 5000 lies past it, and 10 bytes before the end falls
    // in the palette. In each place a failed read must be told apart from a file that simply ends,
    // which would be Truncated.
    for (uint64_t failFrom : {uint64_t(60), uint64_t(5000), uint64_t(bytes.size() - 10)}) {
        SCOPED_TRACE(failFrom);
        StingySource source(bytes, 4096, failFrom);
        oxtest::CollectingSink sink;
        EXPECT_EQ(oxim::pcxCodec().decode(source, 0, sink, {}).code, ErrorCode::ReadFailed);
    }
}

// ---- progress and cancellation ---------------------------------------------------------------

TEST(PcxCodec, StopsWhenProgressSaysSo) {
    for (int stopAfter : {0, 3}) {
        SCOPED_TRACE(stopAfter);
        const auto bytes = pcxBytes("im_palette8_300x200");
        oxim::MemorySource source(bytes);
        oxtest::CollectingSink sink;
        sink.stopAfter = stopAfter;
        const auto error = oxim::pcxCodec().decode(source, 0, sink, {});
        EXPECT_EQ(error.code, ErrorCode::Cancelled);
        // The call that asks to stop is counted too: stopAfter 0 gives one call and 3 gives four.
        // At no more than 16 rows a call, the 200 rows need at least 13 calls, so the fourth does
        // come.
        EXPECT_EQ(sink.calls.size(), size_t(stopAfter) + 1);
    }
}

// ---- bad inputs --------------------------------------------------------------------------

struct BadCase {
    const char* name;
    const char* stem;
    // A plain function pointer is enough because the lambdas capture nothing. The bytes are taken
    // by value, so each case damages its own copy.
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
    ErrorCode code;
    const char* text;  // a part of the error text
};

// The minimum keeps this a cut: a larger keep would make resize() append zero bytes instead.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(std::min(bytes.size(), keep));
    return bytes;
}

// Row numbers in the texts count from 0, so a 27-row file that lacks its last bytes fails at row
// 26. Palette figures give the bytes present: cutting 100 of 768 leaves 668, and cutting 768
// leaves only the marker, so 0.
const BadCase kBadCases[] = {
    {"empty", "im_rgb24", [](auto b) { return cut(b, 0); }, ErrorCode::NotSupported,
     "not a PCX file"},
    {"header_cut", "im_rgb24", [](auto b) { return cut(b, 50); }, ErrorCode::Truncated,
     "the PCX header is cut short: 50 of 128 bytes"},
    {"no_data", "im_rgb24", [](auto b) { return cut(b, 128); }, ErrorCode::Truncated,
     "truncated at row 0 of 27"},
    {"data_cut_early", "im_rgb24", [](auto b) { return cut(b, 300); }, ErrorCode::Truncated,
     "truncated at row 1 of 27"},
    {"data_cut_middle", "im_palette8_300x200", [](auto b) { return cut(b, b.size() / 2); },
     ErrorCode::Truncated, " of 200"},
    {"last_row_cut", "im_rgb24", [](auto b) { return cut(b, b.size() - 3); }, ErrorCode::Truncated,
     "truncated at row 26 of 27"},
    {"run_value_cut", "runs_cross_lines_rgb",
     [](auto b) {
         // End the file right after its last run count, before the value it repeats.
         size_t lastCount = 0;
         // The scan starts after the 128-byte header. A byte with its top two bits set is a run
         // count, and i++ steps over the value behind it, which may have the same bits set and
         // would otherwise be taken for a count.
         for (size_t i = 128; i < b.size(); ++i)
             if ((b[i] & 0xC0) == 0xC0) lastCount = i++;
         // Keeping lastCount + 1 bytes makes the count itself the last byte of the file.
         return cut(b, lastCount + 1);
     },
     ErrorCode::Truncated, "truncated at row 20 of 21"},
    {"palette256_cut", "im_palette8", [](auto b) { return cut(b, b.size() - 100); },
     ErrorCode::Truncated, "the 256-colour palette is cut short: 668 of 768 bytes"},
    {"palette256_only_marker", "im_palette8", [](auto b) { return cut(b, b.size() - 768); },
     ErrorCode::Truncated, "the 256-colour palette is cut short: 0 of 768 bytes"},
    {"zero_length_runs_only", "im_rgb24",
     [](auto b) {
         b.resize(128);
         // 0xC0 is a run count whose low six bits are 0, so these 10000 bytes yield no pixels. The
         // decoder must use them up and report row 0, neither stalling nor treating a zero run as
         // one pixel.
         for (int i = 0; i < 5000; ++i) b.insert(b.end(), {0xC0, 0x11});
         return b;
     },
     ErrorCode::Truncated, "truncated at row 0 of 27"},
    {"huge_window", "im_rgb24",
     [](auto b) {
         putU16(b, kXMaxAt, 65534);
         putU16(b, kYMaxAt, 65534);
         // The line length is raised along with the window. Left as it was, it would be too small
         // for 65535 pixels, and the file could be refused as Corrupt before its size was weighed.
         putU16(b, kBytesPerLineAt, 65535);
         return b;
     },
     ErrorCode::TooLarge, ""},
    {"window_inverted", "im_rgb24",
     [](auto b) {
         // The right edge stays at 42, so the left edge now lies beyond it.
         putU16(b, kXMinAt, 50);
         return b;
     },
     ErrorCode::Corrupt, "invalid PCX window: x from 50 to 42"},
    {"bytes_per_line_too_small", "ega_planar_v2",
     [](auto b) {
         // 45 pixels of one bit need 45 / 8 rounded up, 6 bytes; 5 bytes hold only 40 pixels.
         putU16(b, kBytesPerLineAt, 5);
         return b;
     },
     ErrorCode::Corrupt, "bytes per line 5 is too small for 45 pixels of 1 bit (6 needed)"},
    {"bytes_per_line_zero", "im_palette8",
     [](auto b) {
         putU16(b, kBytesPerLineAt, 0);
         return b;
     },
     ErrorCode::Corrupt, "bytes per line 0 is too small"},
    {"eight_bits_two_planes", "im_rgb24",
     [](auto b) {
         // Eight bits a pixel is fine in this file with its own plane count; the pairing with two
         // planes is what has no supported layout.
         b[kPlanesAt] = 2;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX layout: 8 bits x 2 planes"},
    {"two_bits_four_planes", "cga_blue_cyan_bright",
     [](auto b) {
         b[kPlanesAt] = 4;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX layout: 2 bits x 4 planes"},
    {"zero_planes", "im_mono",
     [](auto b) {
         b[kPlanesAt] = 0;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX layout: 1 bit x 0 planes"},
    {"three_bits", "im_mono",
     [](auto b) {
         b[kBitsAt] = 3;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX layout: 3 bits x 1 plane"},
    {"version_1", "im_mono",
     [](auto b) {
         // recognises() turns such a header down, yet a direct decode must still answer
         // Unsupported and name the version. NotSupported is kept for data that is not PCX, as
         // when the first byte is wrong.
         b[kVersionAt] = 1;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX version 1"},
    {"encoding_2", "im_mono",
     [](auto b) {
         b[kEncodingAt] = 2;
         return b;
     },
     ErrorCode::Unsupported, "unsupported PCX encoding 2"},
    {"not_pcx", "im_mono",
     [](auto b) {
         b[0] = 'B';
         return b;
     },
     ErrorCode::NotSupported, "not a PCX file"},
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(PcxBadInputTest, FailsWithTheCause) {
    const BadCase& c = GetParam();
    const auto bytes = c.damage(pcxBytes(c.stem));
    const auto d = oxtest::decodeBytes(oxim::pcxCodec(), bytes);
    EXPECT_EQ(d.error.code, c.code) << d.error.text;
    EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
    // Files cut inside the header may leave no raster, so these checks apply only once the sink
    // has one.
    if (c.code == ErrorCode::Truncated && d.raster) {
        // The header was sound: readInfo agrees on the size, and nothing past the rows reported
        // was claimed.
        EXPECT_TRUE(d.infoError.ok()) << d.infoError.text;
        // A file cut before its first row is complete may have made no progress call, and back()
        // needs a non-empty list.
        if (!d.calls.empty()) {
            EXPECT_LT(d.calls.back().rowEnd, d.raster->height());
        }
    }
}

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pcx, PcxBadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PcxCodec, TruncationKeepsTheRowsBefore) {
    const auto whole = pcxBytes("im_rgb24");
    const auto d = oxtest::decodeBytes(oxim::pcxCodec(), cut(whole, whole.size() * 2 / 3));
    ASSERT_EQ(d.error.code, ErrorCode::Truncated);
    ASSERT_NE(d.raster, nullptr);
    ASSERT_FALSE(d.calls.empty());
    // rowEnd is one past the last finished row, so it serves directly as the number of rows that
    // must match the reference.
    const int rows = d.calls.back().rowEnd;
    // This keeps the loop below from passing on a handful of rows, or on none.
    EXPECT_GT(rows, 8);
    const auto reference = oxtest::loadReference(pcxPath("im_rgb24", ".png"));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < reference.width; ++x)
            ASSERT_EQ(d.raster->argbAt(x, y), reference.argb[size_t(y) * reference.width + x])
                << "at (" << x << ", " << y << ")";
}

TEST(PcxCodec, OnlyPageZeroExists) {
    const auto bytes = pcxBytes("im_mono");
    oxim::MemorySource source(bytes);
    oxim::ImageInfo info;
    const auto infoError = oxim::pcxCodec().readInfo(source, 1, info);
    EXPECT_EQ(infoError.code, ErrorCode::NoSuchPage);
    // The page argument counts from 0, while the message counts from 1 for the reader: index 1 is
    // page 2.
    EXPECT_EQ(infoError.text, "page 2 does not exist: the file has 1 page");
    oxtest::CollectingSink sink;
    EXPECT_EQ(oxim::pcxCodec().decode(source, 1, sink, {}).code, ErrorCode::NoSuchPage);
    // The page is refused before the sink is asked to begin, so a caller is not left with an empty
    // picture.
    EXPECT_EQ(sink.beginCount, 0);
}

TEST(PcxCodec, RecognisesOnlyPlausibleHeaders) {
    const auto good = pcxBytes("ega_planar_v5");
    struct Probe {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // Each probe changes one byte of a good header, so a refusal can be traced to that field.
    // Offsets 5 and 7 are the high bytes of the left and top limits: 0xFF there makes the limit at
    // least 65280, past the right or bottom one.
    const Probe probes[] = {
        {"manufacturer", 0, 0x0B},    {"version_1", 1, 1}, {"version_6", 1, 6},
        {"encoding_2", 2, 2},         {"bits_3", 3, 3},    {"bits_16", 3, 16},
        {"planes_0", 65, 0},          {"planes_5", 65, 5}, {"xmax_below_xmin", 5, 0xFF},
        {"ymax_below_ymin", 7, 0xFF},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        auto bytes = good;
        bytes[p.at] = p.value;
        EXPECT_FALSE(oxim::pcxCodec().recognises(bytes));
    }
    // Without the planes byte in view the header still counts as plausible; the planes probes
    // above pass the whole file, where it can be checked.
    EXPECT_TRUE(oxim::pcxCodec().recognises(std::span(good).first(64)));
    // The bottom limit occupies bytes 10 and 11, so 11 bytes cut it in half and the window cannot
    // be judged.
    EXPECT_FALSE(oxim::pcxCodec().recognises(std::span(good).first(11)));
    // With 12 bytes the window fields are complete, so the refusal must come from the content and
    // not from the length.
    const uint8_t dcx[] = {0xB1, 0x68, 0xDE, 0x3A, 8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(oxim::pcxCodec().recognises(dcx));
}

// Damaged copies of the fixtures: whatever the bytes, decoding ends with a verdict, inside the
// buffers (the sanitizer build watches), and within a small memory budget.
TEST(PcxCodec, SurvivesDamagedFiles) {
    // The fixed seed makes the damage the same on each run, so a failing stem and round can be
    // reproduced.
    std::mt19937 random(20240607);
    for (const char* stem :
         {"im_mono", "cga_blue_cyan_bright", "ega_planar_v2", "packed4_v5", "im_palette8",
          "grey8_no_palette", "im_rgba32", "runs_cross_lines_rgb"}) {
        const auto original = pcxBytes(stem);
        for (int round = 0; round < 300; ++round) {
            auto bytes = original;
            const int flips = 1 + int(random() % 8);
            // Between 1 and 8 bytes are overwritten at random places, header included; a position
            // may repeat or receive the value it already had.
            for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = uint8_t(random());
            // Every third round also shortens the file, to a length from 0 to one less than its
            // size, so damage and truncation are met together.
            if (round % 3 == 0) bytes.resize(random() % bytes.size());
            oxim::MemorySource source(bytes);
            oxim::ImageInfo info;
            (void)oxim::pcxCodec().readInfo(source, 0, info);
            // The sink is given a budget of 64 MiB, so a damaged header that claims a huge picture
            // cannot make the test allocate it.
            oxtest::CollectingSink sink(size_t(64) << 20);
            const auto error = oxim::pcxCodec().decode(source, 0, sink, {});
            // Success is a valid verdict, since damage may only change pixel values; it must then
            // come with a raster, just as a failure must come with a text.
            if (error.ok()) {
                ASSERT_NE(sink.raster, nullptr);
            } else {
                EXPECT_FALSE(error.text.empty()) << stem << " round " << round;
            }
        }
    }
}

}  // namespace
