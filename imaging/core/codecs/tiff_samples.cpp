/*
 * Turns decoded TIFF rows into raster rows by two routes. Interleaved rows go through convertRow,
 * which finishes every pixel in one pass; separate planes go through applyPlaneRow, called once
 * for each plane on the same destination row, which holds half-built pixels between calls and so
 * must be kept until the last plane. Both pick an 8-bit or 16-bit template by the shape's bit
 * depth. Palette work pairs with this: index rows keep raw sample values, and buildPalette makes a
 * table sized and oriented to match them.
 */
#include "tiff_samples.h"

#include <cstring>

#include "../colour/colour_converter.h"
#include "standard_palettes.h"

namespace oxim {
namespace {

inline uint8_t to8(uint8_t v) {
    return v;
}
// Divides by 257 with rounding, because 65535 = 255 * 257: 65535 gives 255, 128 gives 0 and 129
// gives 1. The sum is taken in 32 bits so that adding 128 cannot wrap.
inline uint8_t to8(uint16_t v) {
    return static_cast<uint8_t>((uint32_t(v) + 128) / 257);
}

// `index` counts samples, not bytes. The copy through memcpy lets a 16-bit sample be read from a
// row of any alignment.
template <typename T>
inline T sampleAt(const uint8_t* row, size_t index) {
    T v;
    std::memcpy(&v, row + index * sizeof(T), sizeof(T));
    return v;
}

// Light left by an ink and black together, rounded: no ink and no black give (65025 + 127) / 255 =
// 255, and full ink gives 0 whatever the black.
inline uint8_t inkToLight(uint8_t ink, uint8_t black) {
    return static_cast<uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}
// 16-bit inks are combined at their own precision and rounded to 8 bits once.
inline uint8_t inkToLight(uint16_t ink, uint16_t black) {
    // The largest sum, 65535 * 65535 + 32767 = 4294868992, still fits 32 unsigned bits.
    const uint32_t light = (uint32_t(65535 - ink) * uint32_t(65535 - black) + 32767) / 65535;
    return to8(static_cast<uint16_t>(light));
}

// TIFF's CIELab encoding: L* over the whole unsigned range, a* and b* signed (in 1/256 steps
// for 16 bits).
inline void labToPixel(const LabToSrgb& lab, uint8_t l, uint8_t a, uint8_t b, uint8_t* rgb) {
    // The casts reread the stored byte as signed: 255 becomes -1 and 128 becomes -128.
    lab.convert(l * (100.0 / 255), int8_t(a), int8_t(b), rgb);
}
inline void labToPixel(const LabToSrgb& lab, uint16_t l, uint16_t a, uint16_t b, uint8_t* rgb) {
    lab.convert(l * (100.0 / 65535), int16_t(a) / 256.0, int16_t(b) / 256.0, rgb);
}

// Sample `index` of a row of `bits`-bit samples (8 and 16 bits whole bytes and words, fewer
// packed from the most significant bit).
inline unsigned packedSample(const uint8_t* row, size_t index, int bits) {
    if (bits == 8) return row[index];
    if (bits == 16) return sampleAt<uint16_t>(row, index);
    // A sample must lie within one byte, as 1, 2 and 4-bit ones do. For index 3 of 4 bits, bit is
    // 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low four bits are kept.
    const size_t bit = index * size_t(bits);
    return (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
}

// Stretches the sample's full range to 0..255; for 1, 2 and 4 bits the division is exact, so 2 of
// 2 bits gives 2 * 255 / 3 = 170.
inline uint8_t sampleTo8(unsigned v, int bits) {
    if (bits == 16) return to8(static_cast<uint16_t>(v));
    return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
}

// Needs the pixel's colours and its alpha in place, and must run once a pixel: a second run would
// divide by alpha again. A colour of 64 under alpha 128 becomes 128.
inline void finishAlphaPixel(uint8_t* px, bool associated) {
    if (!associated) return;
    px[0] = unpremultiply(px[0], px[3]);
    px[1] = unpremultiply(px[1], px[3]);
    px[2] = unpremultiply(px[2], px[3]);
}

inline void putColour(uint32_t argb, uint8_t* dst) {
    dst[0] = uint8_t(argb >> 16);
    dst[1] = uint8_t(argb >> 8);
    dst[2] = uint8_t(argb);
}

// Call it after the pixel's colours are written, since it may divide them by the alpha. `base` is
// the index of the pixel's first sample.
template <typename T>
inline void takeAlpha(const RowShape& shape, const uint8_t* src, size_t base, uint8_t* px) {
    px[3] = to8(sampleAt<T>(src, base + size_t(shape.alpha)));
    finishAlphaPixel(px, shape.associated);
}

// The converter reads the inks and passes over the other samples; alpha is taken as for the
// other kinds.
template <typename T>
void convertInkRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    // Alpha is read from `src` after the whole row has been converted, so `dst` must not overlap
    // `src` here. The fixed step of 4 below holds because only pixels with alpha get that far.
    shape.inks->convert(src, dst, count);
    if (shape.alpha < 0) return;
    for (uint32_t x = 0; x < count; ++x)
        takeAlpha<T>(shape, src, size_t(x) * size_t(shape.samples), dst + 4 * size_t(x));
}

// The last ink plane of a pixel: cyan, magenta and yellow wait in the pixel itself.
template <typename T>
void convertInkPlanes(const RowShape& shape, const uint8_t* blackPlane, uint8_t* dst,
                      uint32_t count) {
    const size_t out = shape.alpha >= 0 ? 4 : 3;
    // A separate buffer is needed because pixels in `dst` may be 3 bytes apart while the converter
    // reads four inks each. The inks are 8-bit by now even for 16-bit planes, so the converter
    // must have been made for 8-bit CMYK without extra samples.
    std::vector<uint8_t> inks(size_t(count) * 4);
    for (uint32_t x = 0; x < count; ++x) {
        std::memcpy(&inks[4 * size_t(x)], dst + x * out, 3);
        inks[4 * size_t(x) + 3] = to8(sampleAt<T>(blackPlane, x));
    }
    // Overwrites the waiting inks with RGB. An alpha plane, if there is one, comes after black and
    // is applied by applyPlaneRowT.
    shape.inks->convert(inks.data(), dst, count);
}

// For 8-bit RGBA each byte is read before the same position is written, which is what lets `src`
// equal `dst`. Wider samples are reduced to 8 bits before alpha is undone.
template <typename T>
void convertColourRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    const size_t step = size_t(shape.samples);
    const bool alpha = shape.alpha >= 0;
    const size_t out = alpha ? 4 : 3;
    for (uint32_t x = 0; x < count; ++x, dst += out) {
        const size_t base = x * step;
        switch (shape.kind) {
            case Kind::Rgb:
                dst[0] = to8(sampleAt<T>(src, base));
                dst[1] = to8(sampleAt<T>(src, base + 1));
                dst[2] = to8(sampleAt<T>(src, base + 2));
                break;
            case Kind::GreyAlpha:
                dst[0] = dst[1] = dst[2] = to8(sampleAt<T>(src, base));
                break;
            case Kind::Lab:
                labToPixel(*shape.lab, sampleAt<T>(src, base), sampleAt<T>(src, base + 1),
                           sampleAt<T>(src, base + 2), dst);
                break;
            default: {  // Cmyk
                const T k = sampleAt<T>(src, base + 3);
                dst[0] = inkToLight(sampleAt<T>(src, base), k);
                dst[1] = inkToLight(sampleAt<T>(src, base + 1), k);
                dst[2] = inkToLight(sampleAt<T>(src, base + 2), k);
                break;
            }
        }
        if (alpha) takeAlpha<T>(shape, src, base, dst);
    }
}

// Keeps the first sample of each pixel and skips the rest; 16-bit levels shrink to 0..255 to index
// a 256-entry ramp.
template <typename T>
void pickSampleRow(const uint8_t* src, uint8_t* dst, uint32_t count, int samples) {
    for (uint32_t x = 0; x < count; ++x)
        dst[x] = to8(sampleAt<T>(src, size_t(x) * size_t(samples)));
}

// Values are left unscaled because they are palette indices: 15 of 4 bits stays 15, the last of 16
// entries. Sample x is taken for pixel x, so the row must hold one sample a pixel.
void unpackRow(const uint8_t* src, uint8_t* dst, uint32_t count, int bits) {
    for (uint32_t x = 0; x < count; ++x) dst[x] = static_cast<uint8_t>(packedSample(src, x, bits));
}

// Colour from the map, alpha scaled to 8 bits.
void convertPaletteAlphaRow(const RowShape& shape, const uint8_t* src, uint8_t* dst,
                            uint32_t count) {
    const size_t step = size_t(shape.samples);
    for (uint32_t x = 0; x < count; ++x, dst += 4) {
        // Samples are counted across the row without padding between pixels. The map needs an
        // entry for every value of `bits` bits, as no index is checked.
        putColour(shape.colourMap[packedSample(src, x * step, shape.bits)], dst);
        dst[3] =
            sampleTo8(packedSample(src, x * step + size_t(shape.alpha), shape.bits), shape.bits);
    }
}

// Puts one plane's row (sample `plane` of each pixel) into raster pixels; the pixel is finished
// (inks combined with black, alpha undone) by the last plane read.
template <typename T>
void applyPlaneRowT(const RowShape& shape, int plane, bool last, const uint8_t* src, uint8_t* dst,
                    uint32_t count) {
    const bool alpha = shape.alpha >= 0;
    const size_t out = alpha ? 4 : 3;
    for (uint32_t x = 0; x < count; ++x, dst += out) {
        const uint8_t v = to8(sampleAt<T>(src, x));
        // Tested first, so that a plane 3 that is alpha is not taken for black; an alpha of -1
        // matches no plane.
        if (plane == shape.alpha) {
            dst[3] = v;
        } else if (shape.kind == Kind::GreyAlpha) {
            dst[0] = dst[1] = dst[2] = v;
        } else if (shape.kind == Kind::Cmyk && plane == 3) {
            // Until now these bytes hold plain ink amounts, so planes 0 to 2 must have been
            // applied before black.
            dst[0] = inkToLight(dst[0], v);
            dst[1] = inkToLight(dst[1], v);
            dst[2] = inkToLight(dst[2], v);
        } else {
            dst[plane] = v;
        }
        // Waits for the last plane because undoing alpha needs all colours and the alpha together.
        if (last && alpha) finishAlphaPixel(dst, shape.associated);
    }
}

// Index and alpha write different bytes of the pixel, so either plane may come first.
void applyPaletteAlphaPlaneRow(const RowShape& shape, int plane, const uint8_t* src, uint8_t* dst,
                               uint32_t count) {
    for (uint32_t x = 0; x < count; ++x, dst += 4) {
        const unsigned v = packedSample(src, x, shape.bits);
        if (plane == shape.alpha)
            dst[3] = sampleTo8(v, shape.bits);
        else
            putColour(shape.colourMap[v], dst);
    }
}

}  // namespace

void convertRow(const RowShape& shape, const uint8_t* src, uint8_t* dst, uint32_t count) {
    switch (shape.kind) {
        case Kind::Bilevel:
            // Rounds up to whole bytes: 10 pixels take 2. Bits are not flipped for either
            // polarity; the palette accounts for that.
            std::memmove(dst, src, (size_t(count) + 7) / 8);
            return;
        case Kind::Indexed:
            if (shape.bits < 8) return unpackRow(src, dst, count, shape.bits);
            if (shape.bits == 8 && shape.samples == 1) {
                std::memmove(dst, src, count);
                return;
            }
            if (shape.bits == 8) return pickSampleRow<uint8_t>(src, dst, count, shape.samples);
            return pickSampleRow<uint16_t>(src, dst, count, shape.samples);
        case Kind::PaletteAlpha:
            return convertPaletteAlphaRow(shape, src, dst, count);
        default:
            // A profile converter takes precedence over the ink formula, which convertColourRow
            // uses when there is none.
            if (shape.inks) {
                if (shape.bits == 8) return convertInkRow<uint8_t>(shape, src, dst, count);
                return convertInkRow<uint16_t>(shape, src, dst, count);
            }
            if (shape.bits == 8) return convertColourRow<uint8_t>(shape, src, dst, count);
            return convertColourRow<uint16_t>(shape, src, dst, count);
    }
}

void applyPlaneRow(const RowShape& shape, int plane, bool last, const uint8_t* src, uint8_t* dst,
                   uint32_t count) {
    // Only black is diverted: the earlier ink planes are stored unchanged by applyPlaneRowT, and a
    // later alpha plane goes there too.
    if (shape.inks && plane == 3) {
        if (shape.bits == 8) return convertInkPlanes<uint8_t>(shape, src, dst, count);
        return convertInkPlanes<uint16_t>(shape, src, dst, count);
    }
    if (shape.kind == Kind::PaletteAlpha)
        return applyPaletteAlphaPlaneRow(shape, plane, src, dst, count);
    if (shape.bits == 8) return applyPlaneRowT<uint8_t>(shape, plane, last, src, dst, count);
    applyPlaneRowT<uint16_t>(shape, plane, last, src, dst, count);
}

LabToSrgb labConversion(TIFF* tif) {
    float* white = nullptr;
    // The array belongs to libtiff and is not freed here; it holds the x and y of the white point.
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white != nullptr)
        return LabToSrgb(white[0], white[1]);
    return LabToSrgb();
}

std::vector<uint32_t> readColourMap(TIFF* tif, int bits) {
    std::vector<uint32_t> colours;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // A page without a ColorMap yields an empty vector, so callers must check before indexing.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return colours;
    const size_t entries = size_t(1) << bits;
    for (size_t i = 0; i < entries; ++i)
        colours.push_back(opaqueColour(to8(red[i]), to8(green[i]), to8(blue[i])));
    return colours;
}

std::vector<uint32_t> buildPalette(TIFF* tif, const PageLayout& layout) {
    // Formats that carry their colour in the pixels need no palette.
    if (layout.format == PixelFormat::Rgb24 || layout.format == PixelFormat::Rgba32) return {};
    // The RGBA interface hands out grey already the right way round.
    const bool inverted =
        layout.photometric == PHOTOMETRIC_MINISWHITE && layout.kind != Kind::RgbaImage;
    if (layout.photometric == PHOTOMETRIC_PALETTE) return readColourMap(tif, layout.bits);
    // Grey: indices are grey levels; 16-bit levels are already reduced to 8 bits.
    const int levels = layout.bits >= 8 || layout.kind == Kind::RgbaImage ? 256 : 1 << layout.bits;
    return greyRamp(levels, inverted);
}

size_t pixelOffset(PixelFormat format, uint32_t x) {
    switch (format) {
        case PixelFormat::Bilevel:
            // Gives the byte holding the pixel, rounding down: x = 13 gives 1. Only multiples of 8
            // begin exactly there, so callers start bilevel parts on such a column.
            return x / 8;
        case PixelFormat::Indexed8:
            return x;
        case PixelFormat::Rgb24:
            return size_t(x) * 3;
        case PixelFormat::Rgba32:
            return size_t(x) * 4;
    }
    return 0;
}

}  // namespace oxim
