/*
 * Runs an image codec on a file or on bytes in memory, keeps all it reports, and compares decoded
 * pixels with a reference image. Both entry points wrap their input in a byte source and hand it
 * to one shared routine, which reads the image info and then decodes from that same source into a
 * collecting sink. The sink's raster and progress calls move into the returned result, so they
 * outlive the sink. Comparison loads the reference as 32-bit ARGB words and checks the sizes
 * before it looks at any pixel.
 */
#include "codec_harness.h"

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "core/tiles/region_codec.h"

namespace oxtest {

std::string fixture(const std::string& relative) {
    return std::string(OXVIEW_FIXTURES) + "/" + relative;
}

oxim::Raster* CollectingSink::begin(int width, int height, oxim::PixelFormat format,
                                    oxim::DecodeError& error) {
    ++beginCount;
    oxim::AllocationError allocation;
    // The sink owns the raster and the codec gets only a borrowed pointer, which a second begin
    // would invalidate by replacing the raster. If the allocation is refused, for instance over
    // byteLimit_, the codec gets null and a TooLarge error.
    raster = oxim::allocateRaster(width, height, format, byteLimit_, allocation);
    if (!raster) error = oxim::makeError(oxim::ErrorCode::TooLarge, allocation.text);
    return raster.get();
}

bool CollectingSink::progress(int pass, int rowBegin, int rowEnd) {
    calls.push_back({pass, rowBegin, rowEnd});
    // The call is recorded before this test, so the refused one is in the list too. With stopAfter
    // = 2, the calls with index 0 and 1 give sizes 1 and 2 and go on; index 2 gives size 3 and
    // answers false.
    return stopAfter < 0 || static_cast<int>(calls.size()) <= stopAfter;
}

namespace {

Decoded decodeSource(const oxim::Codec& codec, oxim::ByteSource& source, int page,
                     const oxim::DecodeOptions& options) {
    Decoded out;
    // A failure here does not skip the decode: both errors are kept apart, so a test can check
    // each on its own.
    out.infoError = codec.readInfo(source, page, out.info);
    CollectingSink sink;
    out.error = codec.decode(source, page, sink, options);
    out.raster = std::move(sink.raster);
    out.calls = std::move(sink.calls);
    return out;
}

}  // namespace

Decoded decodeFile(const oxim::Codec& codec, const std::string& path, int page,
                   const oxim::DecodeOptions& options) {
    oxim::DecodeError error;
    auto source = oxim::FileSource::open(path, error);
    if (!source) {
        Decoded out;
        // Neither step ran, so both carry the open error and a test that looks at only one still
        // sees it.
        out.infoError = error;
        out.error = error;
        return out;
    }
    return decodeSource(codec, *source, page, options);
}

Decoded decodeBytes(const oxim::Codec& codec, std::span<const uint8_t> bytes, int page,
                    const oxim::DecodeOptions& options) {
    oxim::MemorySource source(bytes);
    return decodeSource(codec, source, page, options);
}

Decoded decodeJpegReduced(std::span<const uint8_t> bytes, int shift) {
    // This first decode runs with default options; only the width and height from its info are
    // used, to work out the size the second one must cover.
    const Decoded header = decodeBytes(oxim::jpegCodec(), bytes);
    const oxim::Size reduced = oxim::reducedSize({header.info.width, header.info.height}, shift);
    oxim::DecodeOptions options;
    options.coverWidth = reduced.width;
    options.coverHeight = reduced.height;
    options.intermediatePasses = false;
    return decodeBytes(oxim::jpegCodec(), bytes, 0, options);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Reference loadReference(const std::string& pngPath) {
    Reference out;
    QImage image(QString::fromStdString(pngPath));
    // The width stays 0, which matchesReference reports as an unreadable reference.
    if (image.isNull()) return out;
    // This format holds each pixel as one 0xAARRGGBB word with colours not multiplied by alpha, so
    // whole rows can be copied as uint32_t.
    image = image.convertToFormat(QImage::Format_ARGB32);
    out.width = image.width();
    out.height = image.height();
    out.argb.reserve(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        out.argb.insert(out.argb.end(), line, line + out.width);
    }
    return out;
}

::testing::AssertionResult matchesReference(const oxim::Raster& raster, const Reference& reference,
                                            int tolerance) {
    if (reference.width == 0)
        return ::testing::AssertionFailure() << "the reference image could not be read";
    if (raster.width() != reference.width || raster.height() != reference.height)
        return ::testing::AssertionFailure()
               << "size " << raster.width() << " x " << raster.height() << ", reference "
               << reference.width << " x " << reference.height;
    int64_t mismatches = 0;
    int worst = 0;
    std::ostringstream first;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            const uint32_t got = raster.argbAt(x, y);
            const uint32_t want = reference.argb[size_t(y) * reference.width + x];
            if ((got >> 24) == 0 && (want >> 24) == 0) continue;
            int diff = 0;
            // Shifts 0, 8, 16 and 24 pick blue, green, red and alpha; diff is the largest single
            // difference, not their sum. Got 0xFF102030 against want 0xFF122030 differs by 2 in
            // red alone, which passes at tolerance 2 and fails at 1.
            for (int shift = 0; shift < 32; shift += 8)
                diff = std::max(diff,
                                std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
            if (diff > tolerance) {
                // Only the first mismatch is described, while the loop runs on to count the rest
                // and find the worst.
                if (mismatches == 0)
                    first << std::hex << "first at (" << std::dec << x << ", " << y << "): got 0x"
                          << std::hex << got << ", want 0x" << want;
                ++mismatches;
            }
            worst = std::max(worst, diff);
        }
    }
    if (mismatches)
        return ::testing::AssertionFailure()
               << mismatches << " pixels differ by more than " << tolerance << " (worst " << worst
               << "); " << first.str();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesReference(const oxim::Raster& raster, const std::string& pngPath,
                                            int tolerance) {
    return matchesReference(raster, loadReference(pngPath), tolerance);
}

}  // namespace oxtest
