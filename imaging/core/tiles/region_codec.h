// Decoding parts of a page at reduced sizes, for pages too large to hold whole: what a codec
// offers beside its whole-page decode when it can reach a part of a page without decoding
// (or holding) the rest. JPEG reaches rows by skipping and columns by cropping, and reduces by
// its scaled IDCT; TIFF reaches tiles and strips.
//
// Like codecs, a region codec is one object shared by every thread; each call gets its own
// source and sink and keeps nothing of them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_source.h"
#include "core/decode_error.h"
#include "core/geometry.h"
#include "core/raster.h"

namespace oxim {

// A page as its parts come out of the decoder.
struct RegionLayout {
    int width = 0;  // the page's full size
    int height = 0;
    PixelFormat format = PixelFormat::Rgb24;  // the rows' format, the one decode() gives
    std::vector<uint32_t> palette;            // for Bilevel and Indexed8, in final colours
    // Reductions by 2^s for s up to this are made by the decoder itself (JPEG: 3, 1/8).
    int maxShift = 0;
    // The part the decoder works on at once, in full-size pixels: a JPEG row of blocks spans
    // the page, a strip spans the page, a tile does not. Regions of the page's width cost no
    // more than their rows; narrower ones save work only where this is narrower than the page.
    Size unit;
};

// Receives the rows of a region, top to bottom.
class RegionSink {
  public:
    virtual ~RegionSink() = default;
    // Rows [y, y + count) of the region (counted from its top row), `stride` bytes apart, in the
    // layout's format; the first pixel of each is the region's left column, and nothing past
    // its right column is to be read (a row may end there, unpadded). Answers false when
    // the decode is to stop (the codec then answers a Cancelled error).
    virtual bool rows(int y, int count, const uint8_t* first, size_t stride) = 0;
};

class RegionCodec {
  public:
    virtual ~RegionCodec() = default;

    // What decoding page `page` in parts gives. Fails where even parts cannot be had within
    // `workingLimit` bytes of the decoder's own memory (a progressive JPEG must hold the
    // coefficients of the whole page), with a message that names the size and the limit.
    virtual DecodeError layout(ByteSource& source, int page, uint64_t workingLimit,
                               RegionLayout& out) const = 0;

    // Decodes `area` of page `page` reduced by 2^shift (shift <= maxShift; the area is in the
    // reduced page's pixels, ceil(width / 2^shift) by ceil(height / 2^shift), and for Bilevel
    // its left edge is a multiple of 8). The rows are those of the same reduced page decoded
    // whole.
    virtual DecodeError decodeRegion(ByteSource& source, int page, int shift, Rect area,
                                     uint64_t workingLimit, RegionSink& sink) const = 0;
};

// The size of a page of `size` reduced by 2^shift: each side divided, rounded up.
Size reducedSize(Size size, int shift);

}  // namespace oxim
