// One libFuzzer target per codec: this file is built once for each, with OXVIEW_FUZZ_CODEC naming
// the codec's factory. Every input is probed, opened at its first pages and decoded (at full size
// and at a reduced size) into a sink that checks the codec keeps its side of the contract.
#include <cstdint>
#include <cstdlib>

#include "core/byte_source.h"
#include "core/codec_registry.h"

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
    }
    return 0;
}
