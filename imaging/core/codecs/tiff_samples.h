// Turning the rows libtiff decodes into raster rows: samples of 1 to 16 bits scaled to 8,
// inks and L*a*b* to RGB, alpha undone where the file premultiplied it, planes put together.
// L*a*b* is converted here rather than by libtiff, whose conversion misses sRGB by tens of
// levels.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../cielab.h"
#include "tiff_page_layout.h"

namespace oxim {

class ColourConverter;

// How the samples of one decoded row are laid out: the page's, or one plane's (one sample).
struct RowShape {
    Kind kind;
    int bits;
    int samples;  // samples a pixel in the row
    int alpha;
    bool associated;
    const uint32_t* colourMap;  // PaletteAlpha: 0xFFRRGGBB for every value of `bits` bits
    const LabToSrgb* lab;       // Lab: the page's conversion
    const ColourConverter* inks = nullptr;  // CMYK through the page's profile; else the formula
};

// Converts `count` pixels of a row in `shape` to raster pixels at `dst`. `src` may equal `dst`
// when the layouts are the same (8-bit RGBA with associated alpha).
void convertRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count);

// Puts one plane's row (sample `plane` of each pixel) into raster pixels; the last plane read
// (`last`) finishes each pixel.
void applyPlaneRow(const RowShape& shape, int plane, bool last, const uint8_t* src, uint8_t* dst,
                   uint32_t count);

inline uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    if (a == 255) return c;
    return static_cast<uint8_t>(std::min<unsigned>(255, (unsigned(c) * 255 + a / 2) / a));
}

// The white the page's L*a*b* is relative to: its WhitePoint's, else D50.
LabToSrgb labConversion(TIFF* tif);

// The ColorMap as 0xFFRRGGBB entries, one for each value of `bits` bits (libtiff holds that
// many, whatever the file's count).
std::vector<uint32_t> readColourMap(TIFF* tif, int bits);

// The raster palette of a page of `layout`: its ColorMap, a grey ramp, or none.
std::vector<uint32_t> buildPalette(TIFF* tif, const PageLayout& layout);

// Where pixel `x` of a raster row of `format` begins, in bytes.
size_t pixelOffset(PixelFormat format, uint32_t x);

}  // namespace oxim
