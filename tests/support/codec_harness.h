// Test helpers: decode a file or bytes with one codec into memory, and compare a raster with a
// reference PNG that an independent decoder produced.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/codec.h"

namespace oxtest {

// Absolute path of a file below tests/fixtures.
std::string fixture(const std::string& relative);

struct ProgressCall {
    int pass;
    int rowBegin;
    int rowEnd;
};

// A sink that keeps the raster and every progress call; optionally stops after some calls.
class CollectingSink : public oxim::PageSink {
  public:
    explicit CollectingSink(size_t byteLimit = size_t(1) << 30) : byteLimit_(byteLimit) {}
    oxim::Raster* begin(int width, int height, oxim::PixelFormat format,
                        oxim::DecodeError& error) override;
    bool progress(int pass, int rowBegin, int rowEnd) override;

    std::unique_ptr<oxim::Raster> raster;
    std::vector<ProgressCall> calls;
    int beginCount = 0;
    int stopAfter = -1;  // answer false to the progress call with this index

  private:
    size_t byteLimit_;
};

struct Decoded {
    oxim::DecodeError infoError;
    oxim::ImageInfo info;
    oxim::DecodeError error;
    std::unique_ptr<oxim::Raster> raster;
    std::vector<ProgressCall> calls;
};

Decoded decodeFile(const oxim::Codec& codec, const std::string& path, int page = 0,
                   const oxim::DecodeOptions& options = {});
Decoded decodeBytes(const oxim::Codec& codec, std::span<const uint8_t> bytes, int page = 0,
                    const oxim::DecodeOptions& options = {});
// A JPEG decoded whole at 1 / 2^shift of its size, by the scaled IDCT (the smallest scale that
// covers the reduced size is that one).
Decoded decodeJpegReduced(std::span<const uint8_t> bytes, int shift);
std::vector<uint8_t> readFileBytes(const std::string& path);

struct Reference {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, row by row
};
Reference loadReference(const std::string& pngPath);

// Every pixel of `raster` against the reference, channel by channel within `tolerance`; pixels
// that are fully transparent in both compare equal whatever their colour.
::testing::AssertionResult matchesReference(const oxim::Raster& raster, const Reference& reference,
                                            int tolerance = 0);
::testing::AssertionResult matchesReference(const oxim::Raster& raster, const std::string& pngPath,
                                            int tolerance = 0);

}  // namespace oxtest
