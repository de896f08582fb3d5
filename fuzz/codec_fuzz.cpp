// One libFuzzer target per codec: this file is built once for each, with OXVIEW_FUZZ_CODEC naming
// the codec's factory. Every input is probed, opened at its first pages and decoded (at full size
// and at a reduced size) into a sink that checks the codec keeps its side of the contract; where
// the codec decodes parts of pages, a part picked by the input is decoded too.
#include <cstdint>
#include <cstdlib>

#include "core/byte_source.h"
#include "core/codec_registry.h"
#include "core/tiles/region_codec.h"

namespace {

constexpr size_t kByteLimit = size_t(64) << 20;

class CheckingSink final : public oxim::PageSink {
  public:
    oxim::Raster* begin(int width, int height, oxim::PixelFormat format,
                        oxim::DecodeError& error) override {
        if (raster_) std::abort();  // begin must come once
        oxim::AllocationError allocation;
        raster_ = oxim::allocateRaster(width, height, format, kByteLimit, allocation);
        if (!raster_) error = oxim::makeError(oxim::ErrorCode::TooLarge, allocation.text);
        return raster_.get();
    }
    bool progress(int pass, int rowBegin, int rowEnd) override {
        if (!raster_ || pass < 0 || rowBegin < 0 || rowBegin > rowEnd || rowEnd > raster_->height())
            std::abort();
        return ++calls_ < 1'000'000;
    }

  private:
    std::unique_ptr<oxim::Raster> raster_;
    int calls_ = 0;
};

// Takes a region's rows and checks they come top to bottom within the region, reading the
// first and last byte of each (AddressSanitizer then catches a row that is not all there).
class CheckingRegionSink final : public oxim::RegionSink {
  public:
    CheckingRegionSink(int height, size_t rowBytes) : height_(height), rowBytes_(rowBytes) {}
    bool rows(int y, int count, const uint8_t* first, size_t stride) override {
        if (y != next_ || count <= 0 || y + count > height_ || stride < rowBytes_) std::abort();
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = first + size_t(i) * stride;
            sum_ += row[0] + row[rowBytes_ - 1];
        }
        next_ = y + count;
        return true;
    }

  private:
    int height_;
    size_t rowBytes_;
    int next_ = 0;
    unsigned sum_ = 0;
};

// A part of the page at a reduction and place that the input's size picks, at most 256 pixels
// a side.
void decodeAPart(const oxim::RegionCodec& regions, oxim::ByteSource& source, int page,
                 size_t inputSize) {
    oxim::RegionLayout layout;
    if (!regions.layout(source, page, kByteLimit, layout).ok()) return;
    const int shift = int(inputSize % size_t(layout.maxShift + 1));
    const oxim::Size reduced = oxim::reducedSize({layout.width, layout.height}, shift);
    if (reduced.width <= 0 || reduced.height <= 0) return;
    oxim::Rect area;
    area.width = std::min(reduced.width, 256);
    area.height = std::min(reduced.height, 256);
    area.x = int(inputSize * 7 % size_t(reduced.width - area.width + 1));
    area.y = int(inputSize * 13 % size_t(reduced.height - area.height + 1));
    if (layout.format == oxim::PixelFormat::Bilevel) {
        area.width += area.x % 8;
        area.x -= area.x % 8;
    }
    CheckingRegionSink sink(area.height, oxim::rowBytes(layout.format, area.width));
    (void)regions.decodeRegion(source, page, shift, area, kByteLimit, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const oxim::Codec& codec = oxim::OXVIEW_FUZZ_CODEC();
    const std::span<const uint8_t> bytes(data, size);
    (void)codec.recognises(bytes.first(std::min<size_t>(size, 64)));
    oxim::MemorySource source(bytes);
    for (int page = 0; page < 2; ++page) {
        oxim::ImageInfo info;
        if (codec.readInfo(source, page, info)) continue;
        {
            CheckingSink sink;
            (void)codec.decode(source, page, sink, {});
        }
        oxim::DecodeOptions reduced;
        reduced.coverWidth = std::max(1, info.width / 5);
        reduced.coverHeight = std::max(1, info.height / 5);
        CheckingSink sink;
        (void)codec.decode(source, page, sink, reduced);
        if (const oxim::RegionCodec* regions = codec.regions())
            decodeAPart(*regions, source, page, size);
    }
    return 0;
}
