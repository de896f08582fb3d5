// What a TIFF page holds, read from its directory: its size, how its samples are laid out, and
// so which raster format it decodes to and which way of decoding suits it.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "../codec.h"

namespace oxim {

enum class Kind {
    Bilevel,       // 1-bit grey or palette: rows copied as they are
    Indexed,       // grey or palette of 2..16 bits, one sample used
    PaletteAlpha,  // palette of 1..8 bits with an alpha sample
    Rgb,           // RGB (or JPEG YCbCr delivered as RGB) of 8 or 16 bits, maybe with alpha
    GreyAlpha,     // grey of 8 or 16 bits with alpha
    Cmyk,          // inks of 8 or 16 bits, maybe with alpha
    Lab,           // CIE L*a*b* of 8 or 16 bits, maybe with alpha
    RgbaImage,     // everything libtiff converts to RGBA itself
};

struct PageLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t compression = COMPRESSION_NONE;
    bool separatePlanes = false;
    bool tiled = false;
    Kind kind = Kind::Indexed;
    int alpha = -1;  // sample index of the alpha channel, -1 when there is none
    bool associatedAlpha = false;
    int planesUsed = 1;  // samples 0 .. planesUsed-1 are read
    PixelFormat format = PixelFormat::Rgb24;
    int64_t colors = 16777216;
};

// Reads the layout of the current directory of `tif`; refuses layouts the decoder cannot turn
// into a raster.
DecodeError analysePage(TIFF* tif, PageLayout& layout);

// Horizontal and vertical resolution as integers in the ratio the file gives.
void readAspect(TIFF* tif, ImageInfo& info);

DecodeError unsupportedTiff(const std::string& what);

}  // namespace oxim
