#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "support/codec_harness.h"
#include "support/test_images.h"

namespace {

using oxim::ErrorCode;
using oxim::PixelFormat;

const oxim::Codec& gif() {
    return oxim::gifCodec();
}

std::string gifPath(const std::string& name) {
    return oxtest::fixture("gif/" + name);
}

std::string referencePath(const std::string& stem, int page) {
    return gifPath(stem + "." + std::to_string(page) + ".png");
}

std::vector<uint8_t> gifBytes(const std::string& stem) {
    return oxtest::readFileBytes(gifPath(stem + ".gif"));
}

// Where each frame's blocks lie in a well-formed file, found by walking its blocks.
struct FrameSpan {
    size_t descriptor;  // offset of the 0x2C introducer
    size_t data;        // offset of the LZW code size byte
    size_t end;         // offset just past the block terminator
};

size_t skipSubBlocks(const std::vector<uint8_t>& b, size_t pos) {
    while (pos < b.size() && b[pos] != 0) pos += b[pos] + 1;
    return pos + 1;
}

std::vector<FrameSpan> frameSpans(const std::vector<uint8_t>& b) {
    std::vector<FrameSpan> spans;
    size_t pos = 13;
    if (b[10] & 0x80) pos += size_t(3) << ((b[10] & 7) + 1);
    while (pos < b.size() && b[pos] != 0x3B) {
        if (b[pos] == 0x21) {
            pos = skipSubBlocks(b, pos + 2);
            continue;
        }
        FrameSpan span{pos, pos + 10, 0};
        const uint8_t flags = b[pos + 9];
        if (flags & 0x80) span.data += size_t(3) << ((flags & 7) + 1);
        span.end = skipSubBlocks(b, span.data + 1);
        spans.push_back(span);
        pos = span.end;
    }
    return spans;
}

void putU16(std::vector<uint8_t>& b, size_t at, int value) {
    b[at] = uint8_t(value & 0xFF);
    b[at + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Progress calls go forward: passes in order, bands growing within a pass, from row 0, and the
// last one covers the whole page.
::testing::AssertionResult progressIsOrdered(const std::vector<oxtest::ProgressCall>& calls,
                                             int height) {
    if (calls.empty()) return ::testing::AssertionFailure() << "no progress calls";
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        if (c.rowBegin != 0 || c.rowEnd < 0 || c.rowEnd > height)
            return ::testing::AssertionFailure()
                   << "call " << i << " band [" << c.rowBegin << ", " << c.rowEnd << ")";
        if (i == 0) continue;
        const auto& p = calls[i - 1];
        if (c.pass < p.pass || (c.pass == p.pass && c.rowEnd < p.rowEnd))
            return ::testing::AssertionFailure()
                   << "call " << i << " (pass " << c.pass << ", " << c.rowEnd << ") after (pass "
                   << p.pass << ", " << p.rowEnd << ")";
    }
    if (calls.back().rowEnd != height)
        return ::testing::AssertionFailure() << "last band ends at " << calls.back().rowEnd;
    return ::testing::AssertionSuccess();
}

// --- Every fixture against its reference, page by page ----------------------------------

struct PageExpectation {
    int colors;
    PixelFormat format;
    int width = 0;  // when not 0, the page's own size (pages of joined files differ)
    int height = 0;
};

struct FixtureCase {
    const char* stem;
    int width;
    int height;
    int aspectX;
    int aspectY;
    std::vector<PageExpectation> pages;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.stem;
}

constexpr PixelFormat kIndexed = PixelFormat::Indexed8;
constexpr PixelFormat kRgba = PixelFormat::Rgba32;

const FixtureCase kFixtures[] = {
    {"still87a-local", 24, 20, 100, 100, {{16, kIndexed}}},
    {"bits1", 21, 13, 100, 100, {{2, kIndexed}}},
    {"bits2-interlaced", 17, 23, 100, 100, {{4, kIndexed}}},
    {"long-interlaced", 120, 160, 100, 100, {{256, kIndexed}}},
    {"full-table", 120, 100, 100, 100, {{256, kIndexed}}},
    {"no-table", 12, 10, 100, 100, {{8, kIndexed}}},
    {"out-of-range", 14, 9, 100, 100, {{4, kIndexed}}},
    {"aspect", 10, 8, 64, 128, {{4, kIndexed}}},
    {"big-frame", 16, 14, 100, 100, {{16, kIndexed}}},
    {"zero-screen", 23, 12, 100, 100, {{16, kIndexed}}},
    {"small-frame16", 20, 18, 100, 100, {{16, kIndexed}}},
    {"small-frame256", 20, 18, 100, 100, {{256, kRgba}}},
    {"pil-photo", 64, 48, 100, 100, {{256, kIndexed}}},
    {"pil-interlaced", 64, 48, 100, 100, {{256, kIndexed}}},
    {"pil-transparent", 32, 24, 100, 100, {{16, kIndexed}}},
    {"pil-anim", 36, 28, 100, 100, {{8, kIndexed}, {8, kRgba}, {8, kRgba}}},
    {"im-anim", 48, 40, 100, 100, {{64, kIndexed}, {256, kRgba}, {32, kRgba}, {2, kRgba}}},
    {"anim-disposal",
     40,
     32,
     100,
     100,
     {{16, kIndexed},
      {16, kRgba},
      {8, kRgba},
      {16, kRgba},
      {32, kRgba},
      {16, kRgba},
      {16, kRgba},
      {16, kRgba}}},
    {"anim-cleared", 32, 32, 100, 100, {{16, kIndexed}, {16, kIndexed}, {4, kIndexed}}},
    {"anim-cover", 30, 20, 100, 100, {{16, kIndexed}, {16, kRgba}, {64, kIndexed}}},
    // Minimum code sizes of 9 and 11 (and an ordinary frame after them); values past a table.
    {"wide-codes", 64, 48, 100, 100, {{16, kIndexed}, {256, kRgba}, {16, kRgba}}},
    {"wide-out-of-range", 30, 20, 100, 100, {{16, kIndexed}}},
    {"wide-full-table", 120, 100, 100, 100, {{256, kRgba}}},
    // Two files end to end: each file's pages on its own screen.
    {"joined",
     30,
     20,
     100,
     100,
     {{16, kIndexed},
      {16, kRgba},
      {4, kIndexed, 24, 28},
      {4, kIndexed, 24, 28},
      {8, kRgba, 24, 28}}},
};

class GifFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(GifFixtureTest, EveryPageMatchesItsReference) {
    const FixtureCase& c = GetParam();
    const int pages = static_cast<int>(c.pages.size());
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const PageExpectation& expected = c.pages[page];
        const int width = expected.width != 0 ? expected.width : c.width;
        const int height = expected.height != 0 ? expected.height : c.height;
        auto d = oxtest::decodeFile(gif(), gifPath(std::string(c.stem) + ".gif"), page);
        ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
        EXPECT_EQ(d.info.width, width);
        EXPECT_EQ(d.info.height, height);
        EXPECT_EQ(d.info.pages, pages);
        EXPECT_EQ(d.info.colors, c.pages[page].colors);
        EXPECT_EQ(d.info.aspectX, c.aspectX);
        EXPECT_EQ(d.info.aspectY, c.aspectY);
        EXPECT_EQ(d.info.format, c.pages[page].format);
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        ASSERT_TRUE(d.raster);
        EXPECT_EQ(d.raster->format(), d.info.format);
        EXPECT_TRUE(oxtest::matchesReference(*d.raster, referencePath(c.stem, page)));
        EXPECT_TRUE(progressIsOrdered(d.calls, height));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GifFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             std::string name = info.param.stem;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- Behaviour on good files -------------------------------------------------------------

TEST(GifCodecTest, RecognisesBothSignaturesOnly) {
    auto head = [](const char* text) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    };
    EXPECT_TRUE(gif().recognises(head("GIF87a\x10\x00")));
    EXPECT_TRUE(gif().recognises(head("GIF89a\x10\x00")));
    EXPECT_FALSE(gif().recognises(head("GIF88a\x10\x00")));
    EXPECT_FALSE(gif().recognises(head("GIF8")));
    EXPECT_FALSE(gif().recognises(head("\x89PNG\r\n\x1a\n")));
    EXPECT_EQ(oxim::findCodec(head("GIF89a\x10\x00")), &gif());
}

// A transparent index of a page shown alone is an alpha-0 palette entry, not a separate mask.
TEST(GifCodecTest, TransparentIndexIsClearPaletteEntry) {
    auto d = oxtest::decodeFile(gif(), gifPath("pil-transparent.gif"));
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_EQ(d.raster->format(), PixelFormat::Indexed8);
    ASSERT_GT(d.raster->palette.size(), 5u);
    EXPECT_EQ(d.raster->palette[5] >> 24, 0u);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(d.raster->palette[i] >> 24, 0xFFu) << "entry " << i;
    }
}

// After each pass the whole picture shows that pass: rows not yet decoded repeat the nearest
// decoded row above them.
TEST(GifCodecTest, InterlacedPassesReplicateRowsDownwards) {
    // Keeps the raster as it is at the last full-page call of each pass.
    class SnapshotSink : public oxtest::CollectingSink {
      public:
        bool progress(int pass, int rowBegin, int rowEnd) override {
            if (rowEnd == raster->height()) {
                snapshots.resize(std::max<size_t>(snapshots.size(), size_t(pass) + 1));
                snapshots[pass].assign(raster->bits(), raster->bits() + raster->byteCount());
            }
            return CollectingSink::progress(pass, rowBegin, rowEnd);
        }
        std::vector<std::vector<uint8_t>> snapshots;
    };
    const auto bytes = gifBytes("long-interlaced");
    oxim::MemorySource source(bytes);
    SnapshotSink sink;
    ASSERT_TRUE(gif().decode(source, 0, sink, {}).ok());
    ASSERT_EQ(sink.snapshots.size(), 4u);
    const oxim::Raster& final = *sink.raster;
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const int span = 8 >> pass;
        for (int y = 0; y < final.height(); ++y) {
            const uint8_t* got = sink.snapshots[pass].data() + final.stride() * size_t(y);
            const uint8_t* want = final.row(y & ~(span - 1));
            ASSERT_EQ(std::memcmp(got, want, size_t(final.width())), 0) << "row " << y;
        }
    }
    EXPECT_TRUE(progressIsOrdered(sink.calls, final.height()));
}

TEST(GifCodecTest, SequentialFrameReportsEveryRowInOnePass) {
    auto d = oxtest::decodeFile(gif(), gifPath("pil-photo.gif"));
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    ASSERT_EQ(d.calls.size(), 49u);  // each of the 48 rows, then the whole page
    for (size_t i = 0; i < 48; ++i) EXPECT_EQ(d.calls[i].rowEnd, int(i) + 1);
    for (const auto& c : d.calls) EXPECT_EQ(c.pass, 0);
}

// An interlaced frame over earlier frames, with a transparent index, must not smear its early
// rows over what its later rows let show through; progress still ends at the full page.
TEST(GifCodecTest, InterlacedFrameOverEarlierFramesStaysExact) {
    auto d = oxtest::decodeFile(gif(), gifPath("anim-disposal.gif"), 3);
    ASSERT_TRUE(d.error.ok()) << d.error.text;
    EXPECT_TRUE(oxtest::matchesReference(*d.raster, referencePath("anim-disposal", 3)));
    ASSERT_FALSE(d.calls.empty());
    EXPECT_EQ(d.calls.back().pass, 3);
    EXPECT_TRUE(progressIsOrdered(d.calls, 32));
}

TEST(GifCodecTest, CancelStopsThePageFrameAndEarlierFrames) {
    for (const auto& [stem, page] : {std::pair<const char*, int>{"long-interlaced", 0},
                                     std::pair<const char*, int>{"anim-disposal", 7}}) {
        SCOPED_TRACE(stem);
        const auto bytes = gifBytes(stem);
        oxim::MemorySource source(bytes);
        oxtest::CollectingSink sink;
        sink.stopAfter = 0;
        const auto error = gif().decode(source, page, sink, {});
        EXPECT_EQ(error.code, ErrorCode::Cancelled) << error.text;
        EXPECT_EQ(sink.calls.size(), 1u);
    }
}

// A frame of no pixels, or one wholly off the screen, leaves a clear page.
TEST(GifCodecTest, EmptyOrOffscreenFrameGivesClearPage) {
    const auto good = gifBytes("bits1");
    const size_t d = frameSpans(good)[0].descriptor;
    auto zeroSize = good;
    putU16(zeroSize, d + 5, 0);
    putU16(zeroSize, d + 7, 0);
    auto offscreen = good;
    putU16(offscreen, d + 1, 60000);
    putU16(offscreen, d + 3, 65000);
    for (const auto& [label, bytes] :
         {std::pair{"zero size", zeroSize}, std::pair{"off screen", offscreen}}) {
        SCOPED_TRACE(label);
        auto r = oxtest::decodeBytes(gif(), bytes);
        ASSERT_TRUE(r.error.ok()) << r.error.text;
        EXPECT_EQ(r.info.width, 21);
        EXPECT_EQ(r.info.height, 13);
        for (int y = 0; y < r.raster->height(); ++y)
            for (int x = 0; x < r.raster->width(); ++x)
                ASSERT_EQ(r.raster->argbAt(x, y) >> 24, 0u) << x << ", " << y;
        EXPECT_TRUE(progressIsOrdered(r.calls, 13));
    }
}

// How many pages of a block the system has given memory for: pages never written stay unmapped.
size_t residentPages(const uint8_t* data, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data) / page * page;
    const size_t span = reinterpret_cast<uintptr_t>(data) + bytes - start;
    std::vector<unsigned char> resident((span + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), span, resident.data()) != 0) return SIZE_MAX;
    return size_t(std::count_if(resident.begin(), resident.end(),
                                [](unsigned char r) { return (r & 1) != 0; }));
}

// A screen of 256 MiB whose only frame is 4 x 4 pixels, the rest the clear colour, entry 0: the
// rows outside the frame stay as the system handed them out, zero and untouched.
TEST(GifCodecTest, AHugeScreenClearAsZeroTouchesOnlyWhatItsFrameCovers) {
    std::vector<uint8_t> bytes = oxtest::makeSolidGif(4, 4, 0x336699);
    putU16(bytes, 6, 16384);
    putU16(bytes, 8, 16384);
    // A graphic control block before the frame: its colour 0 is transparent.
    const uint8_t control[] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00};
    bytes.insert(bytes.begin() + long(frameSpans(bytes)[0].descriptor), std::begin(control),
                 std::end(control));
    auto r = oxtest::decodeBytes(gif(), bytes);
    ASSERT_TRUE(r.error.ok()) << r.error.text;
    ASSERT_EQ(r.raster->format(), PixelFormat::Indexed8);
    EXPECT_EQ(r.raster->palette[0] >> 24, 0u);
    EXPECT_EQ(r.raster->argbAt(3, 3) >> 24, 0u);
    EXPECT_EQ(r.raster->argbAt(16383, 16383) >> 24, 0u);
    const size_t pages = r.raster->byteCount() / size_t(sysconf(_SC_PAGESIZE));
    EXPECT_LT(residentPages(r.raster->bits(), r.raster->byteCount()), pages / 100)
        << "the screen outside the frame was written";
}

// --- Bad input ---------------------------------------------------------------------------

struct BadCase {
    const char* label;
    std::vector<uint8_t> bytes;
    int page;
    ErrorCode code;
    const char* text;  // expected part of the error text
    bool infoFails;    // readInfo fails too (otherwise only decode does)
};

void expectFailure(const BadCase& c) {
    SCOPED_TRACE(c.label);
    auto d = oxtest::decodeBytes(gif(), c.bytes, c.page);
    EXPECT_EQ(d.error.code, c.code) << d.error.text;
    EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
    if (c.infoFails) {
        EXPECT_EQ(d.infoError.code, c.code) << d.infoError.text;
        EXPECT_EQ(d.infoError.text, d.error.text);
    } else {
        EXPECT_TRUE(d.infoError.ok()) << d.infoError.text;
    }
}

TEST(GifCodecTest, TruncatedFilesSayWhere) {
    const auto still = gifBytes("still87a-local");
    const auto stillFrame = frameSpans(still)[0];
    const auto bits1 = gifBytes("bits1");
    const auto bits1Frame = frameSpans(bits1)[0];
    const auto interlaced = gifBytes("long-interlaced");
    const auto interlacedFrame = frameSpans(interlaced)[0];
    const auto transparent = gifBytes("pil-transparent");
    const BadCase cases[] = {
        {"signature", cut(bits1, 8), 0, ErrorCode::Truncated, "screen descriptor (8 of 13", true},
        {"global table", cut(bits1, 15), 0, ErrorCode::Truncated, "global colour table (2 of 6",
         true},
        // Past the screen descriptor and 16-entry table, four bytes into the control block.
        {"extension before the image", cut(transparent, 13 + 48 + 4), 0, ErrorCode::Truncated,
         "in an extension block before the first image", true},
        {"image descriptor", cut(bits1, bits1Frame.descriptor + 6), 0, ErrorCode::Truncated,
         "in the image descriptor of frame 1", true},
        {"local table", cut(still, stillFrame.descriptor + 20), 0, ErrorCode::Truncated,
         "in the local colour table of frame 1", true},
        {"code size", cut(still, stillFrame.data), 0, ErrorCode::Truncated,
         "in the LZW code size of frame 1", true},
        {"LZW data", cut(still, (stillFrame.data + stillFrame.end) / 2), 0, ErrorCode::Truncated,
         "of 20 of frame 1", false},
        {"last row", cut(still, stillFrame.end - 1), 0, ErrorCode::Truncated,
         "at row 19 of 20 of frame 1", false},
        {"interlace pass", cut(interlaced, interlacedFrame.end - 2000), 0, ErrorCode::Truncated,
         "of 160 of frame 1 (interlace pass 4 of 4)", false},
    };
    for (const BadCase& c : cases) expectFailure(c);
}

// The rows decoded before the data ends stay in the raster.
TEST(GifCodecTest, TruncatedFrameKeepsDecodedRows) {
    const auto bytes = gifBytes("pil-photo");
    const auto frame = frameSpans(bytes)[0];
    auto d = oxtest::decodeBytes(gif(), cut(bytes, (frame.data + frame.end) / 2));
    ASSERT_EQ(d.error.code, ErrorCode::Truncated) << d.error.text;
    ASSERT_TRUE(d.raster);
    ASSERT_FALSE(d.calls.empty());
    const int rows = d.calls.back().rowEnd;
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 48);
    const auto reference = oxtest::loadReference(referencePath("pil-photo", 0));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(d.raster->argbAt(x, y), reference.argb[size_t(y) * 64 + x]) << x << ", " << y;
}

// A file that ends between frames has the complete frames as its pages.
TEST(GifCodecTest, FileEndingBetweenFramesKeepsItsCompleteFrames) {
    const auto bytes = gifBytes("anim-disposal");
    const auto spans = frameSpans(bytes);
    const auto shortened = cut(bytes, spans[2].end + 3);  // into the next control block
    auto page2 = oxtest::decodeBytes(gif(), shortened, 2);
    ASSERT_TRUE(page2.infoError.ok()) << page2.infoError.text;
    EXPECT_EQ(page2.info.pages, 3);
    ASSERT_TRUE(page2.error.ok()) << page2.error.text;
    EXPECT_TRUE(oxtest::matchesReference(*page2.raster, referencePath("anim-disposal", 2)));

    expectFailure({"page after the end", shortened, 3, ErrorCode::NoSuchPage,
                   "the file has 3 pages (truncated in an extension block after frame 3)", true});
}

TEST(GifCodecTest, CorruptDataIsReported) {
    const auto still = gifBytes("still87a-local");
    const auto frame = frameSpans(still)[0];
    auto badCodes = still;
    std::fill(badCodes.begin() + frame.data + 2, badCodes.begin() + frame.data + 12, 0xFF);
    auto emptyBlock = still;
    emptyBlock[frame.data + 1] = 0;  // the first data block ends the data at once
    auto codeSize = still;
    codeSize[frame.data] = 12;

    // Clear code, one pixel, end code: LZW data that ends 272 pixels early.
    const auto bits1 = gifBytes("bits1");
    const auto bitsFrame = frameSpans(bits1)[0];
    std::vector<uint8_t> earlyEnd(bits1.begin(), bits1.begin() + bitsFrame.data + 1);
    for (uint8_t b : {0x02, 0x44, 0x01, 0x00, 0x3B}) earlyEnd.push_back(b);

    auto badRecord = still;
    badRecord[frame.descriptor] = 0x99;
    std::vector<uint8_t> noImage(bits1.begin(), bits1.begin() + bitsFrame.descriptor);
    noImage.push_back(0x3B);

    const BadCase cases[] = {
        {"invalid codes", badCodes, 0, ErrorCode::Corrupt,
         "of frame 1: Image is defective, decoding aborted", false},
        {"empty data block", emptyBlock, 0, ErrorCode::Corrupt, "Image is defective", false},
        {"early end code", earlyEnd, 0, ErrorCode::Corrupt,
         "at row 0 of 13 of frame 1: Image EOF detected before image complete", false},
        {"code size 12", codeSize, 0, ErrorCode::Corrupt, "invalid LZW code size", true},
        {"unknown block", badRecord, 0, ErrorCode::Corrupt, "Wrong record type", true},
        {"no image", noImage, 0, ErrorCode::Corrupt, "holds no image", true},
    };
    for (const BadCase& c : cases) expectFailure(c);
}

// LZW codes packed least significant bit first, as GIF data holds them.
std::vector<uint8_t> packCodes(const std::vector<int>& codes, int width) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= uint32_t(code) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
    }
    if (count > 0) out.push_back(uint8_t(bits));
    return out;
}

// Frames of wide codes go through a decoder of our own; its failures read as giflib's do.
TEST(GifCodecTest, WideCodeFramesReportBrokenData) {
    const auto wide = gifBytes("wide-out-of-range");  // 30 x 20, code size 10
    const auto frame = frameSpans(wide)[0];
    ASSERT_EQ(wide[frame.data], 10);
    auto badCodes = wide;
    std::fill(badCodes.begin() + frame.data + 2, badCodes.begin() + frame.data + 12, 0xFF);
    auto emptyBlock = wide;
    emptyBlock[frame.data + 1] = 0;

    // Clear code, one pixel, end code, in 11-bit codes: data that ends 599 pixels early.
    std::vector<uint8_t> earlyEnd(wide.begin(), wide.begin() + frame.data + 1);
    const auto codes = packCodes({1024, 5, 1025}, 11);
    earlyEnd.push_back(uint8_t(codes.size()));
    earlyEnd.insert(earlyEnd.end(), codes.begin(), codes.end());
    for (uint8_t b : {0x00, 0x3B}) earlyEnd.push_back(b);

    const BadCase cases[] = {
        {"invalid codes", badCodes, 0, ErrorCode::Corrupt,
         "of frame 1: Image is defective, decoding aborted", false},
        {"empty data block", emptyBlock, 0, ErrorCode::Corrupt, "Image is defective", false},
        {"early end code", earlyEnd, 0, ErrorCode::Corrupt,
         "at row 0 of 20 of frame 1: Image EOF detected before image complete", false},
        {"LZW data", cut(wide, (frame.data + frame.end) / 2), 0, ErrorCode::Truncated,
         "of 20 of frame 1", false},
        {"last row", cut(wide, frame.end - 1), 0, ErrorCode::Truncated,
         "at row 19 of 20 of frame 1", false},
    };
    for (const BadCase& c : cases) expectFailure(c);
}

// A second header after the trailer adds pages; a broken one ends the pages there, and bytes
// after the trailer that are no GIF file are ignored.
TEST(GifCodecTest, JoinedFilesEndWhereTheNextFileBreaks) {
    const auto joined = gifBytes("joined");
    const size_t firstEnd = frameSpans(joined).back().end + 1;  // past the first trailer
    ASSERT_EQ(joined[firstEnd - 1], 0x3B);
    ASSERT_EQ(std::memcmp(joined.data() + firstEnd, "GIF89a", 6), 0);

    auto junk = cut(joined, firstEnd);
    for (char c : std::string("GIF8 and more")) junk.push_back(uint8_t(c));
    for (const auto& [label, bytes] :
         {std::pair{"junk after the trailer", junk},
          std::pair{"cut in the second screen", cut(joined, firstEnd + 8)}}) {
        SCOPED_TRACE(label);
        auto d = oxtest::decodeBytes(gif(), bytes, 1);
        ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
        EXPECT_EQ(d.info.pages, 2);
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        EXPECT_TRUE(oxtest::matchesReference(*d.raster, referencePath("joined", 1)));
    }
    expectFailure({"page in the broken file", cut(joined, firstEnd + 8), 2, ErrorCode::NoSuchPage,
                   "the file has 2 pages (truncated in the screen descriptor (8 of 13 bytes) of "
                   "the file joined after frame 2)",
                   true});
    expectFailure({"page past the joined file", joined, 5, ErrorCode::NoSuchPage,
                   "page 6 does not exist: the file has 5 pages", true});
}

TEST(GifCodecTest, BadSizesAndPages) {
    const auto bits1 = gifBytes("bits1");
    auto huge = bits1;
    putU16(huge, 6, 65535);
    putU16(huge, 8, 65535);
    auto zero = gifBytes("zero-screen");
    const size_t d = frameSpans(zero)[0].descriptor;
    for (size_t at = d + 1; at < d + 9; ++at) zero[at] = 0;

    expectFailure({"zero size", zero, 0, ErrorCode::Corrupt, "invalid image size 0 x 0", true});
    expectFailure({"page past the end", bits1, 1, ErrorCode::NoSuchPage,
                   "page 2 does not exist: the file has 1 page", true});
    expectFailure(
        {"negative page", bits1, -1, ErrorCode::NoSuchPage, "page 0 does not exist", true});
    expectFailure({"not a GIF", cut(gifBytes("bits1"), 3), 0, ErrorCode::NotSupported,
                   "not a GIF file", true});

    // The screen is refused by the sink's byte limit, before anything that size is made.
    auto d2 = oxtest::decodeBytes(gif(), huge);
    ASSERT_TRUE(d2.infoError.ok()) << d2.infoError.text;
    EXPECT_EQ(d2.info.width, 65535);
    EXPECT_EQ(d2.info.height, 65535);
    EXPECT_EQ(d2.error.code, ErrorCode::TooLarge) << d2.error.text;
    EXPECT_FALSE(d2.raster);
}

// Page counting walks the blocks without decoding: broken LZW data in a frame does not stop
// the header of a page, and an unknown block after the first frame ends the count there.
TEST(GifCodecTest, PageCountingSkipsPixelData) {
    const auto bytes = gifBytes("anim-disposal");
    const auto spans = frameSpans(bytes);
    auto badCodes = bytes;
    std::fill(badCodes.begin() + spans[1].data + 2, badCodes.begin() + spans[1].data + 8, 0xFF);
    auto d = oxtest::decodeBytes(gif(), badCodes, 0);
    ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
    EXPECT_EQ(d.info.pages, 8);
    EXPECT_TRUE(d.error.ok()) << d.error.text;
    expectFailure({"broken earlier frame", badCodes, 1, ErrorCode::Corrupt,
                   "of frame 2: Image is defective", false});

    auto stray = bytes;
    stray[spans[0].end] = 0x99;
    auto s = oxtest::decodeBytes(gif(), stray, 0);
    ASSERT_TRUE(s.infoError.ok()) << s.infoError.text;
    EXPECT_EQ(s.info.pages, 1);
    expectFailure({"page after a stray block", stray, 1, ErrorCode::NoSuchPage,
                   "the file has 1 page (corrupt GIF data between blocks after frame 1", true});
}

}  // namespace
