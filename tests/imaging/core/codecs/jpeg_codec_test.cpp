// JPEG codec against references that djpeg (or PIL, for plain CMYK) made from the same files;
// see tests/fixtures/jpeg/make_fixtures.py.
//
// Tolerance is 0 throughout: the references were decoded by the same libjpeg-turbo build with
// the same settings (accurate integer IDCT, fancy upsampling, the same scale), so any difference
// at all is a fault in how the codec drives libjpeg or converts its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/codec_registry.h"
#include "support/codec_harness.h"

namespace {

using oxim::DecodeError;
using oxim::DecodeOptions;
using oxim::ErrorCode;
using oxim::ImageInfo;
using oxim::PixelFormat;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

const oxim::Codec& codec() {
    return oxim::jpegCodec();
}

std::string jpegPath(const std::string& name) {
    return oxtest::fixture("jpeg/" + name);
}
Bytes jpegBytes(const std::string& name) {
    return oxtest::readFileBytes(jpegPath(name));
}

// The time a decode sees when its options name this clock: it moves only when told to.
struct TestClock {
    // The epoch until a test moves it. ChunkedSource adds its delay here, and the codec and
    // PassSink read the same value, so the three agree on the time.
    Clock::time_point now{};
    // The function returned holds a pointer to this object, not a copy of the time, so copies of
    // it kept in DecodeOptions see later changes to now. The clock must therefore outlive the
    // decode and stay where it is in memory.
    std::function<Clock::time_point()> reader() {
        return [this] { return now; };
    }
};

// A source with no memory() view, so the codec reads through its own libjpeg source manager. It
// can hand out at most `maxRead` bytes a call, move a test clock on by `delay` with every call,
// as slow data would, or fail after some bytes.
class ChunkedSource final : public oxim::ByteSource {
  public:
    explicit ChunkedSource(Bytes bytes) : bytes_(std::move(bytes)) {}
    // The upper limit of a single read. The default sets no limit, and a smaller value forces
    // short reads, which the caller must take as "ask again" and not as the end of the data.
    size_t maxRead = SIZE_MAX;
    TestClock* clock = nullptr;
    std::chrono::milliseconds delay{0};
    // Compared with the offset a read starts at, not with the bytes handed out so far. With
    // failAfter 20000, a read of 4096 bytes starting at 16384 still succeeds and delivers bytes up
    // to 20480; the next one, at 20480, fails.
    uint64_t failAfter = UINT64_MAX;
    // Adds up over the life of the source, so a readInfo followed by a decode on the same object
    // counts both.
    uint64_t bytesRead = 0;

    uint64_t size() const override { return bytes_.size(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        // Time passes before the outcome is decided, so reads that fail or meet the end of the
        // data cost the delay too.
        if (clock) clock->now += delay;
        // A negative result means a read error and 0 means the end of the data. The failure is
        // tested first, so it wins when an offset lies past both limits.
        if (offset >= failAfter) return -1;
        // Besides reporting the end, this keeps the unsigned subtraction below from wrapping round
        // when the offset lies past the last byte.
        if (offset >= bytes_.size()) return 0;
        // The smallest of what was asked for, the limit per call and what is left. Asked for 5000
        // bytes with maxRead 1024 and 300 bytes left, it gives 300.
        const size_t n = std::min({count, maxRead, size_t(bytes_.size() - offset)});
        std::memcpy(buffer, bytes_.data() + offset, n);
        bytesRead += n;
        return static_cast<int64_t>(n);
    }

  private:
    Bytes bytes_;
};

// Keeps a copy of the picture each time a pass completes, and when every progress call came (by
// the test clock when there is one).
class PassSink : public oxtest::CollectingSink {
  public:
    // Pass the clock that also drives the decode to get times on the test's scale. With null, the
    // times are real ones from the steady clock.
    explicit PassSink(const TestClock* clock = nullptr) : clock_(clock) {}
    bool progress(int pass, int rowBegin, int rowEnd) override {
        // Recorded on each call, before the base class sees it, so that times[i] belongs to
        // calls[i]. The test of the 300 ms gap walks the two lists side by side.
        times.push_back(clock_ ? clock_->now : Clock::now());
        // A pass is complete when its rows reach the full height. The pixels must be copied at
        // this moment, because the next pass writes over the same raster.
        if (raster && rowEnd == raster->height()) {
            // Indexed by pass number, so a pass that never reached the last row leaves an empty
            // entry and does not shift the later ones.
            snapshots.resize(size_t(pass) + 1);
            snapshots[size_t(pass)].assign(raster->bits(), raster->bits() + raster->byteCount());
        }
        return CollectingSink::progress(pass, rowBegin, rowEnd);
    }
    std::vector<Bytes> snapshots;
    std::vector<Clock::time_point> times;

  private:
    const TestClock* clock_;
};

// Does for a source of the test's own what oxtest::decodeBytes does for bytes in memory, with the
// result in the same form. The decode runs even when readInfo fails, so that a test can compare
// both errors. Both calls use the same source, so its byte count and clock carry over from the
// first to the second.
oxtest::Decoded decodeSource(oxim::ByteSource& source, const DecodeOptions& options = {}) {
    oxtest::Decoded out;
    out.infoError = codec().readInfo(source, 0, out.info);
    oxtest::CollectingSink sink;
    out.error = codec().decode(source, 0, sink, options);
    // Null when the decode failed before the sink had a raster, as with a broken header; callers
    // check before they use it.
    out.raster = std::move(sink.raster);
    out.calls = std::move(sink.calls);
    return out;
}

// Progress bands start at row 0, grow by at most 16 rows, never shrink within a pass, pass
// numbers count up by one, every pass but a truncated one reaches the full height.
::testing::AssertionResult progressIsOrderly(const std::vector<oxtest::ProgressCall>& calls,
                                             int height, bool lastPassComplete = true) {
    if (calls.empty()) return ::testing::AssertionFailure() << "no progress calls";
    // Starting from pass 0 with no rows means that a list whose first call names pass 1 is
    // refused: the change to pass 1 would need pass 0 to have reached the full height.
    int pass = 0, previousEnd = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        if (c.pass != pass) {
            // A new pass may begin only when the one before it reached the last row, and its
            // number must be the next one. Going back to an earlier pass fails here as well.
            if (c.pass != pass + 1 || previousEnd != height)
                return ::testing::AssertionFailure()
                       << "call " << i << " starts pass " << c.pass << " after pass " << pass
                       << " reached row " << previousEnd;
            pass = c.pass;
            previousEnd = 0;
        }
        // Calls are cumulative: each one names the rows from the top down to rowEnd, not just the
        // new band. For a height of 37, ends of 16, 32 and 37 are accepted, while 16 and then 37
        // is refused because it grows by 21 rows.
        if (c.rowBegin != 0 || c.rowEnd <= previousEnd || c.rowEnd > height ||
            c.rowEnd - previousEnd > 16)
            return ::testing::AssertionFailure()
                   << "call " << i << " reports [" << c.rowBegin << ", " << c.rowEnd
                   << ") after row " << previousEnd;
        previousEnd = c.rowEnd;
    }
    // Callers with truncated data pass false, since their last pass may stop early. The passes
    // before it are still held to the full height by the check at each change of pass.
    if (lastPassComplete && previousEnd != height)
        return ::testing::AssertionFailure() << "the last pass ends at row " << previousEnd;
    return ::testing::AssertionSuccess();
}

// Relies on passes being numbered from 0 without gaps, which progressIsOrderly checks. A last call
// in pass 9 gives 10.
int passCount(const std::vector<oxtest::ProgressCall>& calls) {
    return calls.empty() ? 0 : calls.back().pass + 1;
}

// ---- Byte surgery on fixtures ---------------------------------------------------------------

struct Segment {
    uint8_t marker;
    size_t offset;  // of the 0xFF
};

// Every marker segment up to the end of the data, scans included (their entropy-coded data
// runs to the next marker that is not a restart marker).
std::vector<Segment> segmentsOf(const Bytes& data) {
    std::vector<Segment> out;
    // Skips the start-of-image marker, which is two bytes with no length field.
    size_t pos = 2;
    // The marker and its length field take four bytes, so both can be read without running past
    // the end. Data that does not continue with 0xFF ends the walk.
    while (pos + 4 <= data.size() && data[pos] == 0xFF) {
        const uint8_t marker = data[pos + 1];
        out.push_back({marker, pos});
        // The end-of-image marker has no length field, so the walk must stop before the next line
        // would take whatever follows it for one.
        if (marker == 0xD9) break;
        // The length is big-endian and counts its own two bytes but not the marker's, hence the
        // extra 2. A length field of 00 10 moves on by 18 bytes.
        pos += 2 + ((size_t(data[pos + 2]) << 8) | data[pos + 3]);
        if (marker != 0xDA) continue;
        // Coded data has no length, so the next marker has to be searched for. FF 00 stands for a
        // data byte of 0xFF, and the mask 0xF8 maps the restart markers D0 to D7 onto D0; both
        // belong to the scan and are stepped over. If no marker follows, pos stops at the last
        // byte and the outer loop ends.
        while (pos + 1 < data.size() &&
               !(data[pos] == 0xFF && data[pos + 1] != 0 && (data[pos + 1] & 0xF8) != 0xD0))
            ++pos;
    }
    return out;
}

// nth counts from 0, so marker 0xDA with nth 5 finds the sixth scan header. A marker that is not
// there fails the test without ending it, and the caller goes on with offset 0.
size_t offsetOf(const Bytes& data, uint8_t marker, int nth = 0) {
    // The order inside the condition matters: nth is counted down only for segments that carry the
    // marker sought.
    for (const Segment& s : segmentsOf(data))
        if (s.marker == marker && nth-- == 0) return s.offset;
    ADD_FAILURE() << "no marker 0x" << std::hex << int(marker);
    return 0;
}

size_t frameOffset(const Bytes& data) {
    // Frame headers use the markers C0 to CF, except for C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic conditioning), which share the range but describe no frame.
    for (const Segment& s : segmentsOf(data))
        if (s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
            s.marker != 0xCC)
            return s.offset;
    ADD_FAILURE() << "no frame header";
    return 0;
}

// JPEG stores 16-bit values with the high byte first: 301 is written as 01 2D. Both bytes must
// already exist, since the data is overwritten and not extended.
void put16(Bytes& data, size_t at, int value) {
    data[at] = uint8_t(value >> 8);
    data[at + 1] = uint8_t(value);
}

// Takes the data by value, so the caller's fixture stays as it was. Only the header changes: the
// coded data still holds the picture at its old size, and that mismatch is what the tests of false
// sizes are after.
Bytes withSize(Bytes data, int width, int height) {
    const size_t sof = frameOffset(data);
    // After the marker (2 bytes), the segment length (2) and the sample precision (1) comes the
    // height at offset 5, then the width at 7. The height is stored first, the reverse of this
    // function's parameters.
    put16(data, sof + 5, height);
    put16(data, sof + 7, width);
    return data;
}

// The length must not exceed the size of the data, as the end iterator is not checked.
Bytes cut(const Bytes& data, size_t length) {
    return Bytes(data.begin(), data.begin() + length);
}

// ---- Every variant against its reference -----------------------------------------------------

struct Variant {
    // Names the .jpg, its .png reference and the test itself, so it must be unique in the list and
    // hold only letters, digits and underscores, as GoogleTest asks of parameter names.
    const char* stem;
    int width;
    int height;
    int64_t colors;
    PixelFormat format;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.stem;
}

class JpegVariantTest : public ::testing::TestWithParam<Variant> {};

TEST_P(JpegVariantTest, MatchesReferenceFromFileAndMemory) {
    const Variant& v = GetParam();
    const std::string file = jpegPath(std::string(v.stem) + ".jpg");
    const auto reference = oxtest::loadReference(jpegPath(std::string(v.stem) + ".png"));
    for (bool fromFile : {true, false}) {
        // The final picture has to be the same whether or not intermediate passes were shown. Each
        // variant is thus decoded four times against one reference.
        for (bool intermediatePasses : {true, false}) {
            SCOPED_TRACE(std::string(fromFile ? "file" : "memory") +
                         (intermediatePasses ? ", pass by pass" : ", one pass"));
            DecodeOptions options;
            options.intermediatePasses = intermediatePasses;
            const auto d = fromFile
                               ? oxtest::decodeFile(codec(), file, 0, options)
                               : oxtest::decodeBytes(
                                     codec(), jpegBytes(std::string(v.stem) + ".jpg"), 0, options);
            ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
            EXPECT_EQ(d.info.width, v.width);
            EXPECT_EQ(d.info.height, v.height);
            EXPECT_EQ(d.info.colors, v.colors);
            EXPECT_EQ(d.info.pages, 1);
            EXPECT_EQ(d.info.format, v.format);
            EXPECT_EQ(d.info.aspectX, 100);  // unit-less 1:1 JFIF density, or no JFIF marker
            EXPECT_EQ(d.info.aspectY, 100);
            ASSERT_TRUE(d.error.ok()) << d.error.text;
            ASSERT_TRUE(d.raster);
            EXPECT_EQ(d.raster->format(), v.format);
            EXPECT_TRUE(oxtest::matchesReference(*d.raster, reference));
            EXPECT_TRUE(progressIsOrderly(d.calls, v.height));
            if (!intermediatePasses) {
                // With intermediate passes off, files of several scans must also deliver their
                // rows once.
                EXPECT_EQ(passCount(d.calls), 1);
            }
            // Grey pictures come as indexes into a ramp in which entry i is opaque grey of level
            // i, so 128 maps to FF808080 and the stored samples need no conversion.
            if (v.format == PixelFormat::Indexed8) {
                ASSERT_EQ(d.raster->palette.size(), 256u);
                EXPECT_EQ(d.raster->palette[0], 0xFF000000u);
                EXPECT_EQ(d.raster->palette[128], 0xFF808080u);
                EXPECT_EQ(d.raster->palette[255], 0xFFFFFFFFu);
            }
        }
    }
}

// 256 x 256 x 256, the number of colours that three 8-bit channels can express.
constexpr int64_t kTrue = 16777216;

// Most of the fixtures are 45 x 37, which is a multiple of neither 8 nor 16, so the blocks at the
// right and bottom edges are only partly used (45 = 2 x 16 + 13, 37 = 2 x 16 + 5). The pictures
// that are one pixel wide or high carry this to its extreme.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, JpegVariantTest,
    ::testing::Values(Variant{"baseline_420", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"baseline_422", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"baseline_440", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"baseline_444", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"progressive_420", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"progressive_444", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"restart_rows", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"restart_blocks", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"sequential_scans", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"rgb", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"arithmetic", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"arithmetic_progressive", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"grey", 45, 37, 256, PixelFormat::Indexed8},
                      Variant{"grey_progressive", 45, 37, 256, PixelFormat::Indexed8},
                      Variant{"column_1x33", 1, 33, kTrue, PixelFormat::Rgb24},
                      Variant{"row_37x1", 37, 1, kTrue, PixelFormat::Rgb24},
                      Variant{"pixel_1x1", 1, 1, kTrue, PixelFormat::Rgb24},
                      Variant{"big_301x203", 301, 203, kTrue, PixelFormat::Rgb24},
                      Variant{"photo_progressive", 256, 256, kTrue, PixelFormat::Rgb24},
                      Variant{"cmyk_adobe", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"cmyk_plain", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"ycck", 45, 37, kTrue, PixelFormat::Rgb24},
                      Variant{"ycck_imagemagick", 45, 37, kTrue, PixelFormat::Rgb24}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.stem); });

TEST(JpegCodecTest, RecognisesTheStartOfImageMarkerOnly) {
    const Bytes good = jpegBytes("baseline_420.jpg");
    EXPECT_TRUE(codec().recognises(std::span(good).first(64)));
    EXPECT_TRUE(codec().recognises(std::span(good).first(3)));
    // FF D8 alone is not enough: the third byte must be there and be the 0xFF that begins the next
    // marker. The array below fails on that third byte.
    EXPECT_FALSE(codec().recognises(std::span(good).first(2)));
    const uint8_t notJpeg[] = {0xFF, 0xD8, 0x00, 0xE0, 0x00, 0x10};
    EXPECT_FALSE(codec().recognises(notJpeg));
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_FALSE(codec().recognises(png));
}

// ---- Density ---------------------------------------------------------------------------------

TEST(JpegCodecTest, JfifDensityBecomesTheAspect) {
    struct Case {
        const char* name;
        int unit, x, y;
        int aspectX, aspectY;
    };
    // With a unit of 1 or 2 the two densities are passed on as they are. A zero in either one
    // makes the pair meaningless and gives the neutral 100:100. Without a unit, 1:1 also becomes
    // 100:100, while 2:1 stays 2:1, so callers may rely on the ratio but not on the scale of the
    // numbers.
    const Case cases[] = {
        {"dots per inch", 1, 300, 150, 300, 150},  {"dots per centimetre", 2, 80, 40, 80, 40},
        {"ratio only, square", 0, 1, 1, 100, 100}, {"ratio only, 2:1", 0, 2, 1, 2, 1},
        {"zero density", 1, 0, 0, 100, 100},       {"zero vertical density", 1, 300, 0, 100, 100},
    };
    const Bytes original = jpegBytes("baseline_420.jpg");
    const size_t app0 = offsetOf(original, 0xE0);
    // Confirms the layout before any bytes are patched. The identifier, with its closing zero,
    // follows the marker and the length, four bytes in.
    ASSERT_EQ(std::memcmp(&original[app0 + 4], "JFIF", 5), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = original;
        // The marker (2), length (2), identifier (5) and version (2) put the unit at offset 11,
        // followed by the horizontal density at 12 and the vertical one at 14.
        data[app0 + 11] = uint8_t(c.unit);
        put16(data, app0 + 12, c.x);
        put16(data, app0 + 14, c.y);
        oxim::MemorySource source(data);
        ImageInfo info;
        ASSERT_TRUE(codec().readInfo(source, 0, info).ok());
        EXPECT_EQ(info.aspectX, c.aspectX);
        EXPECT_EQ(info.aspectY, c.aspectY);
    }
    {
        SCOPED_TRACE("no JFIF marker");
        Bytes data = original;
        // The whole segment: the two marker bytes plus the length, which covers the rest.
        const size_t length = 2 + ((size_t(data[app0 + 2]) << 8) | data[app0 + 3]);
        data.erase(data.begin() + app0, data.begin() + app0 + length);
        const auto d = oxtest::decodeBytes(codec(), data);
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        EXPECT_EQ(d.info.aspectX, 100);
        EXPECT_EQ(d.info.aspectY, 100);
        // The JFIF marker also tells libjpeg that the data is YCbCr. The pixels are compared here
        // to show that the colours still come out right without it.
        EXPECT_TRUE(oxtest::matchesReference(*d.raster, jpegPath("baseline_420.png")));
    }
}

// ---- Progressive display ---------------------------------------------------------------------

TEST(JpegCodecTest, FirstPassShowsTheFirstScanAndTheLastPassTheWholePicture) {
    const Bytes data = jpegBytes("progressive_420.jpg");
    oxim::MemorySource source(data);
    PassSink sink;
    ASSERT_TRUE(codec().decode(source, 0, sink, {}).ok());
    // Asserted and not merely expected: with a single pass, the first snapshot would be the final
    // picture and the comparisons below would mean nothing.
    ASSERT_GE(passCount(sink.calls), 2);
    EXPECT_TRUE(progressIsOrderly(sink.calls, 37));
    // The snapshot of pass 0, put into a raster of its own to compare it.
    oxim::AllocationError allocation;
    auto first = oxim::allocateRaster(45, 37, PixelFormat::Rgb24, 1 << 20, allocation);
    // Copying the bytes in one go works because both rasters have the same width, height and
    // format, and so the same row layout.
    std::memcpy(first->bits(), sink.snapshots[0].data(), first->byteCount());
    EXPECT_TRUE(oxtest::matchesReference(*first, jpegPath("progressive_first_scan.png")));
    // Guards the test against itself: if the first scan already looked like the finished picture,
    // a codec that held back pass 0 until the end would go unnoticed.
    EXPECT_FALSE(oxtest::matchesReference(*first, jpegPath("progressive_420.png")));
    EXPECT_TRUE(oxtest::matchesReference(*sink.raster, jpegPath("progressive_420.png")));
}

TEST(JpegCodecTest, SlowDataGivesIntermediatePassesAtLeast300MsApart) {
    TestClock clock;
    ChunkedSource source(jpegBytes("photo_progressive.jpg"));
    source.maxRead = 1024;  // about 66 reads and 10 scans
    source.clock = &clock;
    // Time moves only when the source is read, so about 66 reads of 15 ms make a decode of roughly
    // 990 ms, however fast the machine is. That leaves room for a few passes 300 ms apart, but not
    // for one per scan.
    source.delay = std::chrono::milliseconds(15);
    PassSink sink(&clock);
    DecodeOptions options;
    // The codec must measure the gap with the same clock that the source moves and the sink reads;
    // with the real clock, the decode would seem to take almost no time.
    options.clock = clock.reader();
    ASSERT_TRUE(codec().decode(source, 0, sink, options).ok());
    EXPECT_TRUE(progressIsOrderly(sink.calls, 256));
    const int passes = passCount(sink.calls);
    EXPECT_GE(passes, 3);
    // Fewer passes than the file has scans, which shows that some scans were taken in without
    // being displayed.
    EXPECT_LT(passes, 10);
    // Between the end of one pass and the start of the next intermediate one (not the final).
    for (size_t i = 1; i < sink.calls.size(); ++i) {
        const int pass = sink.calls[i].pass;
        // Only the first call of a pass is of interest, so that the call before it is the end of
        // the previous pass. The final pass is exempt because the finished picture is shown
        // without waiting for the interval.
        if (pass == sink.calls[i - 1].pass || pass == passes - 1 || pass == 0) continue;
        EXPECT_GE(sink.times[i] - sink.times[i - 1], std::chrono::milliseconds(300))
            << "pass " << pass;
    }
    EXPECT_TRUE(oxtest::matchesReference(*sink.raster, jpegPath("photo_progressive.png")));
}

// ---- Reduced-scale decodes -------------------------------------------------------------------

TEST(JpegCodecTest, CoverSizePicksTheSmallestScaleThatCoversIt) {
    struct Case {
        const char* file;
        int coverWidth, coverHeight;
        int width, height;
        const char* reference;
    };
    // Scales are eighths, with sizes rounded up. For 301 x 203 and a cover of 100 x 70, 2/8 gives
    // 76 x 51, which is too small, and 3/8 gives 113 x 77. Both sides must be covered: 10 x 77
    // also needs 3/8, for its height alone. A cover wider than the picture, such as 400 x 10,
    // gives the full size and never an enlargement.
    const Case cases[] = {
        {"big_301x203", 30, 20, 38, 26, "scaled_1_8_big_301x203"},
        {"big_301x203", 38, 26, 38, 26, "scaled_1_8_big_301x203"},
        {"big_301x203", 100, 70, 113, 77, "scaled_3_8_big_301x203"},
        {"big_301x203", 10, 77, 113, 77, "scaled_3_8_big_301x203"},
        {"big_301x203", 220, 150, 226, 153, "scaled_6_8_big_301x203"},
        {"big_301x203", 301, 203, 301, 203, "big_301x203"},
        {"big_301x203", 400, 10, 301, 203, "big_301x203"},
        {"photo_progressive", 60, 60, 64, 64, "scaled_2_8_photo_progressive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to cover " + std::to_string(c.coverWidth) + " x " +
                     std::to_string(c.coverHeight));
        DecodeOptions options;
        options.coverWidth = c.coverWidth;
        options.coverHeight = c.coverHeight;
        const auto d =
            oxtest::decodeFile(codec(), jpegPath(std::string(c.file) + ".jpg"), 0, options);
        ASSERT_TRUE(d.error.ok()) << d.error.text;
        int w = 0, h = 0;
        // The size announced by scaledSize and the size of the raster decoded are checked against
        // the same numbers, since a caller may plan with the first before it has the second.
        codec().scaledSize(d.info, options, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(d.raster->width(), c.width);
        EXPECT_EQ(d.raster->height(), c.height);
        EXPECT_TRUE(
            oxtest::matchesReference(*d.raster, jpegPath(std::string(c.reference) + ".png")));
        EXPECT_TRUE(progressIsOrderly(d.calls, c.height));
        // Holds for the progressive file as well, although the options leave intermediate passes
        // on: a scaled decode shows only the final picture.
        EXPECT_EQ(passCount(d.calls), 1);
    }
}

TEST(JpegCodecTest, ScaledSizeOfALargePhoto) {
    // Needs no file, because scaledSize works from the width and height in the info alone.
    ImageInfo info;
    info.width = 6000;
    info.height = 4000;
    DecodeOptions options;
    options.coverWidth = 1620;
    options.coverHeight = 1080;
    int w = 0, h = 0;
    codec().scaledSize(info, options, w, h);
    // 2/8 would give 1500 x 1000, short of 1620 x 1080, so 3/8 is chosen: 6000 x 3/8 = 2250 and
    // 4000 x 3/8 = 1500.
    EXPECT_EQ(w, 2250);
    EXPECT_EQ(h, 1500);
    // Without a cover size, the picture keeps its full size.
    codec().scaledSize(info, DecodeOptions{}, w, h);
    EXPECT_EQ(w, 6000);
    EXPECT_EQ(h, 4000);
}

// ---- Truncated data --------------------------------------------------------------------------

int rowInText(const std::string& text) {
    // Reads the row out of an error text: "truncated at row 104 of 256 in scan 1" gives 104. A
    // text without a row number gives -1, such as "after the last row: ...", where a colon follows
    // the word instead of a space.
    int row = -1, height = -1;
    const size_t at = text.find("row ");
    // The position has to be tested first, as adding npos to the pointer would be invalid.
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "row %d of %d", &row, &height) != 2)
        return -1;
    return row;
}

TEST(JpegCodecTest, TruncatedDataEndsWithTruncatedAndKeepsTheRowsItHad) {
    struct Case {
        const char* name;
        const char* file;
        size_t length;  // 0: cut `extra` bytes after the `nth` `marker`
        uint8_t marker;
        int nth;
        size_t extra;
        const char* text;
        // Whether readInfo succeeds. It needs only the header, so it fails just for the cuts that
        // fall before the first scan.
        bool infoOk;
    };
    const Bytes big = jpegBytes("big_301x203.jpg");
    const size_t bigScan = offsetOf(big, 0xDA);
    // Fourteen bytes after the scan marker is exactly the length of a scan header for three
    // components (2 + 2 + 1 + 3 x 2 + 3), so that cut leaves no coded data and the error names row
    // 0. Dropping the last two bytes removes just the end-of-image marker. The cut "between scans"
    // falls right at the sixth scan header, so five scans are whole.
    const Case cases[] = {
        {"in the header", "big_301x203.jpg", 20, 0, 0, 0, "truncated in the JPEG header", false},
        {"inside a table", "big_301x203.jpg", 0, 0xC4, 0, 30, "truncated in the JPEG header",
         false},
        {"at the start of the scan", "big_301x203.jpg", 0, 0xDA, 0, 14, "truncated at row 0 of 203",
         true},
        {"in the middle", "big_301x203.jpg", (bigScan + big.size()) / 2, 0, 0, 0,
         "truncated at row", true},
        {"before the end marker", "big_301x203.jpg", big.size() - 2, 0, 0, 0,
         "truncated after the last row: the end-of-image marker is missing", true},
        {"progressive, in the first scan", "photo_progressive.jpg", 1200, 0, 0, 0,
         "truncated at row 104 of 256 in scan 1", true},
        {"progressive, in scan 6", "photo_progressive.jpg", 30000, 0, 0, 0, "in scan 6", true},
        {"progressive, between scans", "photo_progressive.jpg", 0, 0xDA, 5, 0, "after scan 5",
         true},
    };
    for (const Case& c : cases) {
        const Bytes whole = jpegBytes(c.file);
        // The cases that give a marker find their place in the file itself; the others use their
        // fixed length.
        const size_t length = c.length ? c.length : offsetOf(whole, c.marker, c.nth) + c.extra;
        const Bytes data = cut(whole, length);
        const std::string stem = std::string(c.file).substr(0, std::strlen(c.file) - 4);
        const auto reference = oxtest::loadReference(jpegPath(stem + ".png"));
        for (bool ownSource : {false, true}) {
            for (bool passes : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (ownSource ? ", own source" : ", memory") +
                             (passes ? ", pass by pass" : ", one pass"));
                DecodeOptions options;
                options.intermediatePasses = passes;
                ::testing::internal::CaptureStderr();
                ChunkedSource chunked(data);
                const auto d = ownSource ? decodeSource(chunked, options)
                                         : oxtest::decodeBytes(codec(), data, 0, options);
                // libjpeg's default error handling prints its messages to stderr. The codec has to
                // catch them and return them as error text, so nothing may appear there.
                EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
                EXPECT_EQ(d.infoError.ok(), c.infoOk) << d.infoError.text;
                EXPECT_EQ(d.error.code, ErrorCode::Truncated) << d.error.text;
                EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
                // Cuts inside the header leave no picture to check.
                if (!d.raster) continue;
                const int height = d.raster->height();
                EXPECT_TRUE(progressIsOrderly(d.calls, height, false));
                const bool sequential = stem == "big_301x203";
                // Only for the file of one scan does the row in the text mean that the rows above
                // it are finished. In a progressive file it is a place within one scan, and later
                // scans would still refine those rows.
                const int row = sequential ? rowInText(d.error.text) : -1;
                if (sequential && row > 16) {
                    // Rows well above the cut are final; the block row at the cut and the one
                    // above it (upsampling context) may not be.
                    oxtest::Reference top = reference;
                    // An error at row 96 leaves the top 80 rows to compare. The condition row > 16
                    // keeps this height above zero.
                    top.height = row - 16;
                    // The pixels are stored row by row from the top, so shortening the array drops
                    // the bottom rows.
                    top.argb.resize(size_t(top.width) * top.height);
                    oxim::AllocationError allocation;
                    auto part = oxim::allocateRaster(301, top.height, PixelFormat::Rgb24, 1 << 24,
                                                     allocation);
                    // The same width and format give the same row layout, so the first bytes of
                    // the large raster are exactly its top rows.
                    std::memcpy(part->bits(), d.raster->bits(), part->byteCount());
                    EXPECT_TRUE(oxtest::matchesReference(*part, top));
                    EXPECT_LT(row, height);
                    // The sink must have been told of all rows down to the cut, or a viewer would
                    // not show what was decoded.
                    EXPECT_GE(d.calls.back().rowEnd, row);
                }
                // All the coded data is there, so the picture is complete and exact, yet the
                // decode still reports Truncated.
                if (std::string(c.name) == "before the end marker") {
                    EXPECT_TRUE(oxtest::matchesReference(*d.raster, reference));
                }
                if (!sequential && std::string(c.name) == "progressive, in the first scan") {
                    // No scan reached further down: the rows below the cut would be filler.
                    EXPECT_GE(d.calls.back().rowEnd, rowInText(d.error.text));
                    EXPECT_LT(d.calls.back().rowEnd, height);
                } else if (!sequential) {
                    // Once the first scan is complete, it covers the picture from top to bottom. A
                    // later cut costs detail, not rows.
                    EXPECT_EQ(d.calls.back().rowEnd, height);  // a whole picture
                }
            }
        }
    }
}

// ---- Corrupt and unsupported data ------------------------------------------------------------

struct BadCase {
    const char* name;
    Bytes data;
    // What readInfo must return, and below it what decode must return. They differ when the header
    // is sound and the damage lies in the scans.
    ErrorCode infoCode;
    ErrorCode code;
    const char* text;
    // Last and with a default, so that the cases that need no special options can leave it out of
    // their braces.
    DecodeOptions options = {};
};

// Through jpeg_mem_src and through the codec's own source manager, which libjpeg drives
// differently (its fast Huffman decoder needs many buffered bytes).
void expectBad(const BadCase& c) {
    for (bool ownSource : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (ownSource ? ", own source" : ", memory"));
        ::testing::internal::CaptureStderr();
        ChunkedSource chunked(c.data);
        const auto d = ownSource ? decodeSource(chunked, c.options)
                                 : oxtest::decodeBytes(codec(), c.data, 0, c.options);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(d.infoError.code, c.infoCode) << d.infoError.text;
        EXPECT_EQ(d.error.code, c.code) << d.error.text;
        EXPECT_NE(d.error.text.find(c.text), std::string::npos) << d.error.text;
        // When the header itself is bad, readInfo and decode must explain it in the same words.
        if (c.infoCode != ErrorCode::None) {
            EXPECT_NE(d.infoError.text.find(c.text), std::string::npos) << d.infoError.text;
        }
    }
}

TEST(JpegCodecTest, CorruptDataIsReportedWithItsPlace) {
    const Bytes good = jpegBytes("big_301x203.jpg");
    const size_t scan = offsetOf(good, 0xDA);
    // Half-way between the scan header and the end of the file, and so well inside the coded data.
    const size_t middle = (scan + good.size()) / 2;
    std::vector<BadCase> cases;
    {
        Bytes data = good;  // all-ones bits are never a Huffman code
        // FF 00 is a single data byte of 0xFF, so these 64 bytes hold 32 x 8 = 256 one bits in a
        // row, far more than the 16 bits of the longest Huffman code.
        for (size_t i = 0; i < 64; i += 2) {
            data[middle + i] = 0xFF;
            data[middle + i + 1] = 0x00;
        }
        cases.push_back(
            {"bad Huffman code", data, ErrorCode::None, ErrorCode::Corrupt, "corrupt JPEG data"});
    }
    {
        Bytes data = good;
        data[middle] = 0xFF;
        // FF followed by neither 00 nor a restart marker cannot be data, so the decoder meets a
        // marker in the middle of the scan.
        data[middle + 1] = 0x42;
        cases.push_back({"unknown marker in the scan", data, ErrorCode::None, ErrorCode::Corrupt,
                         "corrupt JPEG data"});
    }
    {
        Bytes data = jpegBytes("restart_rows.jpg");
        const uint8_t restart1[] = {0xFF, 0xD1};
        // The search starts at the scan, because the same two bytes could occur by chance in a
        // table before it. Inside coded data, FF D1 can only be the restart marker. When nothing
        // is found, the result equals the size, which the assertion below catches.
        const size_t at = std::search(data.begin() + offsetOf(data, 0xDA), data.end(),
                                      std::begin(restart1), std::end(restart1)) -
                          data.begin();
        ASSERT_LT(at, data.size());
        data[at + 1] = 0xD5;  // restart markers out of sequence
        cases.push_back({"restart marker out of order", data, ErrorCode::None, ErrorCode::Corrupt,
                         "corrupt JPEG data at row"});
    }
    {
        Bytes data = good;
        // A segment length counts its own two bytes, so no valid one is below 2.
        put16(data, offsetOf(data, 0xDB) + 2, 1);
        cases.push_back({"bogus segment length", data, ErrorCode::Corrupt, ErrorCode::Corrupt,
                         "invalid JPEG header: bogus marker length"});
    }
    cases.push_back({"zero height", withSize(good, 301, 0), ErrorCode::Corrupt, ErrorCode::Corrupt,
                     "invalid image size 301 x 0"});
    cases.push_back({"zero width", withSize(good, 0, 203), ErrorCode::Corrupt, ErrorCode::Corrupt,
                     "invalid image size 0 x 203"});
    {
        Bytes data = jpegBytes("progressive_420.jpg");
        // The last scan again and again: the file never stops sending scans.
        const size_t last = offsetOf(data, 0xDA, 9);
        // From the header of the tenth scan up to, but not including, the end-of-image marker. It
        // is a separate copy because data grows while the scan is being appended.
        const Bytes scan(data.begin() + last, data.end() - 2);
        data.resize(data.size() - 2);
        // With the ten scans already there this makes 1011, past the limit of 1000. The end marker
        // is put back afterwards, so the number of scans is the only thing wrong.
        for (int i = 0; i < 1001; ++i) data.insert(data.end(), scan.begin(), scan.end());
        data.push_back(0xFF);
        data.push_back(0xD9);
        BadCase endless{"endless scans, pass by pass", data, ErrorCode::None, ErrorCode::Corrupt,
                        "more than 1000 scans"};
        cases.push_back(endless);
        // The list already holds a copy of the first case, so the same object can be changed and
        // added again. The limit must hold in both modes, as a decode in one pass also reads every
        // scan before it can finish.
        endless.name = "endless scans, one pass";
        endless.options.intermediatePasses = false;
        cases.push_back(endless);
    }
    for (const BadCase& c : cases) expectBad(c);
}

TEST(JpegCodecTest, UnsupportedVariantsAndForeignDataAreRefused) {
    const Bytes good = jpegBytes("baseline_420.jpg");
    std::vector<BadCase> cases;
    cases.push_back({"two colour components", jpegBytes("two_components.jpg"),
                     ErrorCode::Unsupported, ErrorCode::Unsupported,
                     "unsupported JPEG with 2 colour components"});
    {
        Bytes data = good;
        // The sample precision follows the marker and the segment length, at offset 4. Nothing
        // else changes, so the refusal must come from the header alone.
        data[frameOffset(data) + 4] = 12;
        cases.push_back({"12-bit samples", data, ErrorCode::Unsupported, ErrorCode::Unsupported,
                         "unsupported JPEG precision: 12 bits"});
    }
    {
        Bytes data = good;
        // C3 is the frame marker of the lossless process. Overwriting the marker is enough,
        // because the codec has to refuse before it decodes any data.
        data[frameOffset(data) + 1] = 0xC3;
        cases.push_back({"lossless process", data, ErrorCode::Unsupported, ErrorCode::Unsupported,
                         "unsupported JPEG process: lossless (frame marker 0xC3)"});
    }
    {
        Bytes data = good;
        data[1] = 0x00;
        // NotSupported says that the data is no JPEG at all, while Unsupported in the cases above
        // means a JPEG of a kind that cannot be decoded.
        cases.push_back({"no start-of-image marker", data, ErrorCode::NotSupported,
                         ErrorCode::NotSupported, "not a JPEG file"});
    }
    cases.push_back(
        {"empty data", Bytes{}, ErrorCode::Truncated, ErrorCode::Truncated, "the file is empty"});
    for (const BadCase& c : cases) expectBad(c);
}

TEST(JpegCodecTest, HugeSizesAreRefusedBeforeAnythingBigIsAllocated) {
    {
        SCOPED_TRACE("65500 x 65500 through the sink");
        const auto d =
            oxtest::decodeBytes(codec(), withSize(jpegBytes("baseline_420.jpg"), 65500, 65500));
        // 65500 is the largest side libjpeg accepts, so the header passes and readInfo reports the
        // size. The refusal comes from decode, as the pixels would take 65500 x 65500 x 3 bytes,
        // about 12.9 GB.
        ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
        EXPECT_EQ(d.info.width, 65500);
        EXPECT_EQ(d.info.height, 65500);
        EXPECT_EQ(d.error.code, ErrorCode::TooLarge) << d.error.text;
        EXPECT_TRUE(d.calls.empty());
    }
    {
        // Scaled to 1/8 the picture is small, but libjpeg would still need 9.6 GB of
        // coefficients for the full-size progressive data.
        SCOPED_TRACE("40000 x 40000 progressive, scaled");
        DecodeOptions options;
        // The output at 1/8 would be 5000 x 5000, about 75 MB. The 9.6 GB are 40000 x 40000
        // samples x 3 components x 2 bytes per coefficient.
        options.coverWidth = 100;
        options.coverHeight = 100;
        const auto d = oxtest::decodeBytes(
            codec(), withSize(jpegBytes("progressive_444.jpg"), 40000, 40000), 0, options);
        EXPECT_EQ(d.error.code, ErrorCode::TooLarge) << d.error.text;
        // Shows that the coefficient memory was the reason for the refusal, and not the size of
        // the output.
        EXPECT_NE(d.error.text.find("coefficient"), std::string::npos) << d.error.text;
    }
}

// A header may claim far more than the data holds. The rows past the data would be filler,
// written over gigabytes of pages that were never touched: a file of one scan stops where its
// data ends (at a marker that is not a restart marker), with the rows it had; a file of several
// scans stops below the last row any of its scans reached.
TEST(JpegCodecTest, AHeaderClaimingMoreRowsThanItsDataStopsWhereTheDataEnds) {
    struct Case {
        const char* file;
        int width, height;
        const char* text;
    };
    const char* const atRow = "corrupt JPEG data at row";
    // The grey fixture holds 6 x 5 = 30 blocks for its 45 x 37 pixels, while a single row of
    // blocks at a width of 8000 needs 1000, so its data ends in the first row. Where the width
    // stays 45, the data fills the 37 rows it was made for.
    for (const Case& c :
         {Case{"grey.jpg", 8000, 8000, atRow}, Case{"baseline_420.jpg", 4000, 4000, atRow},
          Case{"restart_rows.jpg", 45, 4000, atRow}, Case{"sequential_scans.jpg", 45, 4000, atRow},
          Case{"progressive_444.jpg", 45, 4000, atRow}}) {
        for (bool passes : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (passes ? ", pass by pass" : ", one pass"));
            DecodeOptions options;
            options.intermediatePasses = passes;
            const auto d = oxtest::decodeBytes(
                codec(), withSize(jpegBytes(c.file), c.width, c.height), 0, options);
            // Corrupt and not Truncated: the file still has its end-of-image marker, which arrives
            // while rows are missing.
            EXPECT_EQ(d.error.code, ErrorCode::Corrupt) << d.error.text;
            // Searching backwards from position 0 can only match at the very start, so this tests
            // that the text begins with the expected words.
            EXPECT_EQ(d.error.text.rfind(c.text, 0), 0u) << d.error.text;
            ASSERT_FALSE(d.calls.empty());
            // A few rows of blocks past the data at most, of the thousands claimed, in every pass.
            for (const auto& call : d.calls)
                EXPECT_LE(call.rowEnd, 100) << "rows of filler were written in pass " << call.pass;
        }
    }
}

// Found by fuzzing: CMYK files of 320 x 46320 whose data ends within their first kilobytes,
// one with a single scan of three of its four components, one with over a hundred scans that
// each end early at the next one's marker. Each wrote all 46320 rows of filler through the
// colour conversion, for seconds.
TEST(JpegCodecTest, FuzzedFilesOfSeveralScansClaimingManyRowsStopWhereTheirDataEnds) {
    for (const char* file : {"claims_320x46320_cmyk_cut_in_its_one_scan.jpg",
                             "claims_320x46320_cmyk_many_short_scans.jpg"}) {
        SCOPED_TRACE(file);
        const auto d = oxtest::decodeBytes(codec(), jpegBytes(file));
        ASSERT_TRUE(d.infoError.ok()) << d.infoError.text;
        EXPECT_EQ(d.info.height, 46320);
        // Unlike the patched fixtures above, these files stop without an end marker, so the error
        // is Truncated.
        EXPECT_EQ(d.error.code, ErrorCode::Truncated) << d.error.text;
        EXPECT_EQ(d.error.text.rfind("truncated at row", 0), 0u) << d.error.text;
        ASSERT_FALSE(d.calls.empty());
        EXPECT_LE(d.calls.back().rowEnd, 1000) << "rows of filler were written";
    }
}

TEST(JpegCodecTest, OnlyPageZeroExists) {
    const Bytes data = jpegBytes("baseline_420.jpg");
    oxim::MemorySource source(data);
    ImageInfo info;
    EXPECT_EQ(codec().readInfo(source, 1, info).code, ErrorCode::NoSuchPage);
    oxtest::CollectingSink sink;
    const DecodeError error = codec().decode(source, 1, sink, {});
    EXPECT_EQ(error.code, ErrorCode::NoSuchPage);
    // Pages are counted from 0 in the calls but from 1 in messages, so page 1 is reported as "page
    // 2".
    EXPECT_NE(error.text.find("page 2"), std::string::npos) << error.text;
    // The page is refused before the sink is asked to begin, so a caller's current picture is left
    // alone.
    EXPECT_EQ(sink.beginCount, 0);
}

TEST(JpegCodecTest, ReadErrorsAndHeaderReadsThroughTheOwnSource) {
    ChunkedSource failing(jpegBytes("photo_progressive.jpg"));
    failing.failAfter = 20000;
    failing.maxRead = 4096;
    oxtest::CollectingSink sink;
    const DecodeError error = codec().decode(failing, 0, sink, {});
    // An error from the source must stay distinct from data that simply ends: retrying may help
    // with the first but not with the second.
    EXPECT_EQ(error.code, ErrorCode::ReadFailed);
    EXPECT_NE(error.text.find("cannot be read"), std::string::npos) << error.text;

    ChunkedSource counting(jpegBytes("photo_progressive.jpg"));
    ImageInfo info;
    ASSERT_TRUE(codec().readInfo(counting, 0, info).ok());
    EXPECT_EQ(info.width, 256);
    // maxRead is left without a limit here, so it is the codec's own requests that keep the amount
    // small.
    EXPECT_LT(counting.bytesRead, counting.size());  // the header only, not the scans
}

// ---- Cancelling ------------------------------------------------------------------------------

TEST(JpegCodecTest, SinkAnsweringFalseCancels) {
    struct Case {
        const char* file;
        bool passes;
        int stopAfter;
    };
    const Case cases[] = {
        {"big_301x203.jpg", true, 0},
        {"big_301x203.jpg", true, 50},
        {"photo_progressive.jpg", true, 0},
        {"photo_progressive.jpg", true, 300},  // in a later pass
        {"photo_progressive.jpg", false, 3},
        {"cmyk_adobe.jpg", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " stopping after " + std::to_string(c.stopAfter));
        const Bytes data = jpegBytes(c.file);
        oxim::MemorySource source(data);
        oxtest::CollectingSink sink;
        sink.stopAfter = c.stopAfter;
        DecodeOptions options;
        options.intermediatePasses = c.passes;
        EXPECT_EQ(codec().decode(source, 0, sink, options).code, ErrorCode::Cancelled);
        // The sink accepts stopAfter calls and answers false to the next, which is recorded too.
        // An exact count shows that no progress call follows the refusal.
        EXPECT_EQ(sink.calls.size(), size_t(c.stopAfter) + 1);
    }
}

}  // namespace
