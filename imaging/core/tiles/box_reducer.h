// Shrinking a page's rows by 2^shift on each side, each pixel the mean of the square of pixels
// it covers (at the right and bottom edges, of what the page has there), for the levels of a
// picture held in parts that its decoder does not make itself. Transparent pixels weigh by their
// alpha, as they are drawn.
//
// Reduced rows are grey (Indexed8 with a grey ramp) when every colour of the page is an opaque
// grey, RGBA when any is transparent, else RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster.h"

namespace oxim {

class BoxReducer {
  public:
    // Rows of `width` pixels of `format`, shown through `palette` when they are indexed.
    BoxReducer(PixelFormat format, const std::vector<uint32_t>& palette, int shift, int width);

    // What reduced rows are, for rows of `format` and `palette`.
    static PixelFormat reducedFormat(PixelFormat format, const std::vector<uint32_t>& palette);
    static std::vector<uint32_t> reducedPalette(PixelFormat reduced);

    PixelFormat format() const { return outFormat_; }
    int width() const { return outWidth_; }

    // Takes the next row; answers the reduced row it completes (every 2^shift rows), valid until
    // the next call, else nullptr.
    const uint8_t* add(const uint8_t* row);
    // The reduced row of the rows taken since the last one answered, when the page ended before
    // it was complete; else nullptr.
    const uint8_t* flush();

  private:
    void accumulate(const uint8_t* row);
    const uint8_t* emit();

    PixelFormat inFormat_;
    PixelFormat outFormat_;
    int channels_;  // 1 grey, 3 RGB, 4 RGBA (colour sums weighted by alpha)
    int factor_;
    int inWidth_;
    int outWidth_;
    // Palette entries as the channels they add: grey level, or R, G, B, A.
    std::vector<uint32_t> lut_;
    std::vector<uint64_t> sums_;  // outWidth_ x channels_
    int rows_ = 0;                // rows taken into the sums
    std::vector<uint8_t> out_;
};

}  // namespace oxim
