// The interface every image format implements. One object of each codec serves all worker
// threads at once; each call gets its own source and sink and keeps nothing of them. A codec
// may remember what it learnt about a file for later calls (TIFF keeps the directory chains of
// the files it read last), guarded for any thread and never changing what a call answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "byte_source.h"
#include "decode_error.h"
#include "raster.h"

namespace oxim {

class RegionCodec;

struct ImageInfo {
    int width = 0;
    int height = 0;
    int64_t colors = 0;  // colours the file can express: 2, 4, 16, 256, 65536, 16777216
    int pages = 1;
    int aspectX = 100;  // horizontal resolution; the pixel is aspectX:aspectY wide:tall
    int aspectY = 100;  // vertical resolution (both 100 when the file says nothing)
    PixelFormat format = PixelFormat::Rgb24;  // what decode() will produce for this page
};

// Where a codec's rows go. The engine's sink publishes them to views; tests and fuzzers have
// simple ones.
class PageSink {
  public:
    virtual ~PageSink() = default;
    // Called once per decode, before any row is written, with the raster's geometry; the palette
    // may be filled afterwards through the raster. Answers nullptr when the raster cannot be
    // held, with `error` set; the codec then returns that error.
    virtual Raster* begin(int width, int height, PixelFormat format, DecodeError& error) = 0;
    // Rows [rowBegin, rowEnd) of pass `pass` (0 for the first or only pass) are final for that
    // pass. Rows of earlier passes stay valid until overwritten. Answers false when the decode
    // must stop (the buffer was redefined or released); the codec then returns Cancelled.
    virtual bool progress(int pass, int rowBegin, int rowEnd) = 0;
};

struct DecodeOptions {
    // When both are positive, the codec may decode a smaller picture that still covers this
    // size, where it can do so cheaply (JPEG's scaled DCT); others ignore it.
    int coverWidth = 0;
    int coverHeight = 0;
    // Whether intermediate passes (progressive JPEG scans) are worth showing.
    bool intermediatePasses = true;
    // The time, where time decides what is shown (how far apart intermediate passes come); the
    // steady clock when empty. Tests give a clock of their own.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

class Codec {
  public:
    virtual ~Codec() = default;
    virtual std::string_view name() const = 0;
    // True when `head` (the first bytes of the data, at least 64 unless the data is shorter)
    // looks like this format. Cheap and never fails.
    virtual bool recognises(std::span<const uint8_t> head) const = 0;
    // Fills `info` for page `page` (0 is the first) and the page count of the data.
    virtual DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const = 0;
    // Decodes page `page` into `sink`.
    virtual DecodeError decode(ByteSource& source, int page, PageSink& sink,
                               const DecodeOptions& options) const = 0;
    // The size decode() would produce with `options` (the full size unless the codec can
    // shrink cheaply).
    virtual void scaledSize(const ImageInfo& info, const DecodeOptions& options, int& width,
                            int& height) const {
        (void)options;
        width = info.width;
        height = info.height;
    }
    // Decoding of parts of pages (core/tiles/region_codec.h), for pages too large to hold
    // whole; null for codecs that decode whole pages only.
    virtual const RegionCodec* regions() const { return nullptr; }
};

}  // namespace oxim
