/*
 * Works out from the tags of a TIFF's current directory how its page is to be decoded, or why it
 * cannot be. analysePage reads the tags into a PageLayout, turns away what no decoder here takes,
 * then hands over by photometric interpretation to one chooser, which settles the kind, the raster
 * format and, where needed, the alpha sample and planes. The choosers rely on the depth, sample
 * count and plane arrangement being filled in already. For JPEG YCbCr the analysis also changes
 * the state of the TIFF handle, so it must come before decoding. readAspect stands apart and only
 * reads the resolution tags.
 */
#include "tiff_page_layout.h"

#include <cmath>
#include <limits>

#include "codec_errors.h"

namespace oxim {
namespace {

// Null for any other scheme; analysePage then reports the bare number.
const char* compressionName(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return "none";
        case COMPRESSION_CCITTRLE:
            return "CCITT modified Huffman";
        case COMPRESSION_CCITTFAX3:
            return "CCITT G3";
        case COMPRESSION_CCITTFAX4:
            return "CCITT G4";
        case COMPRESSION_LZW:
            return "LZW";
        case COMPRESSION_OJPEG:
            return "old-style JPEG";
        case COMPRESSION_JPEG:
            return "JPEG";
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return "Deflate";
        case COMPRESSION_PACKBITS:
            return "PackBits";
        case COMPRESSION_JBIG:
            return "JBIG";
        case COMPRESSION_JP2000:
            return "JPEG 2000";
        default:
            return nullptr;
    }
}

// Finds the alpha channel among the extra samples that follow `colourSamples`.
void findAlpha(TIFF* tif, int colourSamples, PageLayout& layout) {
    uint16_t count = 0;
    uint16_t* types = nullptr;
    // No samples beyond the colours means no alpha. On this and the other early ways out
    // layout.alpha keeps the value it came with, and the choosers take a negative one as no alpha.
    if (layout.samples <= colourSamples) return;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0 || !types) return;
    // Only the first extra sample can be the alpha. One of unspecified type is not taken for it,
    // so four-sample RGB without a marked alpha becomes Rgb24.
    if (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA) {
        layout.alpha = colourSamples;
        layout.associatedAlpha = types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

// For pages RgbaImageDecoder will handle. libtiff is asked first whether its RGBA interface
// accepts the page, and its own message becomes the reason for a refusal.
DecodeError chooseRgbaImage(TIFF* tif, PageLayout& layout) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return unsupportedTiff(message[0] ? message : "unknown layout");
    layout.kind = Kind::RgbaImage;
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.photometric == PHOTOMETRIC_MINISWHITE;
    // Everything but the two plain grey interpretations counts as three colours, LogL included,
    // because the interface delivers RGB for it.
    const int colourSamples = grey ? 1 : 3;
    findAlpha(tif, colourSamples, layout);
    if (layout.alpha >= 0) {
        layout.format = PixelFormat::Rgba32;
    } else if (grey) {
        // The RGBA decoder stores the red byte of each grey pixel as its index, hence 256 entries
        // whatever the file's depth.
        layout.format = PixelFormat::Indexed8;
        layout.colors = 256;
    } else {
        layout.format = PixelFormat::Rgb24;
    }
    return {};
}

DecodeError chooseGrey(TIFF* tif, PageLayout& layout) {
    findAlpha(tif, 1, layout);
    const uint16_t bits = layout.bits;
    if (bits == 1 || bits == 2 || bits == 4) {
        // Bit-packed grey must be the only sample; even a marked alpha beside it is refused.
        if (layout.samples != 1)
            return unsupportedTiff(std::to_string(bits) + "-bit grey with " +
                                   counted(layout.samples, "sample", "samples") + " a pixel");
        layout.kind = bits == 1 ? Kind::Bilevel : Kind::Indexed;
        layout.format = bits == 1 ? PixelFormat::Bilevel : PixelFormat::Indexed8;
        // 2 bits give 4 colours and 4 bits give 16, though both take a whole byte a pixel in an
        // Indexed8 raster.
        layout.colors = int64_t(1) << bits;
        return {};
    }
    if (bits != 8 && bits != 16) return unsupportedTiff(std::to_string(bits) + " bits per sample");
    if (layout.alpha >= 0) {
        layout.kind = Kind::GreyAlpha;
        layout.format = PixelFormat::Rgba32;
        // Grey and alpha; with separate planes the decoder reads just these two and leaves further
        // ones alone.
        layout.planesUsed = 2;
        return {};
    }
    // Extra samples that are not alpha are let through. layout.samples still counts them, which
    // keeps rowsAreRasterRows from taking such interleaved rows for raster rows.
    layout.kind = Kind::Indexed;
    layout.format = PixelFormat::Indexed8;
    // For 16 bits this counts the levels the file can express, not those of the raster, whose
    // bytes hold 256.
    layout.colors = bits == 8 ? 256 : 65536;
    return {};
}

DecodeError choosePalette(TIFF* tif, PageLayout& layout) {
    const uint16_t bits = layout.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return unsupportedTiff("palette of " + std::to_string(bits) + " bits per sample");
    findAlpha(tif, 1, layout);
    // Stricter than grey: an index may be joined by a marked alpha and nothing else, so two
    // samples without one are refused.
    if (layout.samples != (layout.alpha >= 0 ? 2 : 1))
        return unsupportedTiff("palette with " + counted(layout.samples, "sample", "samples") +
                               " a pixel");
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The arrays belong to libtiff and are only checked for presence here; StripTileDecoder reads
    // the map again for pages with alpha.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return makeError(ErrorCode::Corrupt, "palette image without a ColorMap");
    layout.colors = int64_t(1) << bits;
    if (layout.alpha >= 0) {
        // A colour map holds no premultiplied colours, so either kind of alpha reads the same.
        layout.kind = Kind::PaletteAlpha;
        layout.format = PixelFormat::Rgba32;
        layout.associatedAlpha = false;
        layout.planesUsed = 2;
        return {};
    }
    layout.kind = bits == 1 ? Kind::Bilevel : Kind::Indexed;
    layout.format = bits == 1 ? PixelFormat::Bilevel : PixelFormat::Indexed8;
    return {};
}

const char* colourKindName(Kind kind) {
    switch (kind) {
        case Kind::Cmyk:
            return "CMYK";
        case Kind::Lab:
            return "CIE L*a*b*";
        default:
            return "RGB";
    }
}

// Shared by RGB, CMYK and L*a*b*. Too few samples for the colours is reported as corrupt, an
// unusual depth as unsupported.
DecodeError chooseColour(TIFF* tif, Kind kind, int colourSamples, PageLayout& layout) {
    const std::string name = colourKindName(kind);
    if (layout.bits != 8 && layout.bits != 16)
        return unsupportedTiff(name + " of " + std::to_string(layout.bits) + " bits per sample");
    if (layout.samples < colourSamples)
        return makeError(
            ErrorCode::Corrupt,
            name + " image with only " + counted(layout.samples, "sample", "samples") + " a pixel");
    findAlpha(tif, colourSamples, layout);
    layout.kind = kind;
    layout.format = layout.alpha >= 0 ? PixelFormat::Rgba32 : PixelFormat::Rgb24;
    // findAlpha places alpha right after the colours, so the planes to read run from 0 without a
    // gap: CMYK with alpha uses 5, RGB without it 3.
    layout.planesUsed = colourSamples + (layout.alpha >= 0 ? 1 : 0);
    return {};
}

DecodeError chooseCmyk(TIFF* tif, PageLayout& layout) {
    // TIFFGetField leaves the variable alone when the tag is absent, so a file that names no ink
    // set counts as CMYK; the ink count below works the same way.
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetField(tif, TIFFTAG_INKSET, &inkSet);
    if (inkSet != INKSET_CMYK)
        return unsupportedTiff("ink set " + std::to_string(inkSet) + " (not CMYK)");
    uint16_t inks = 4;
    TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inks);
    if (inks != 4) return unsupportedTiff(counted(inks, "ink", "inks") + " (not CMYK)");
    return chooseColour(tif, Kind::Cmyk, 4, layout);
}

DecodeError chooseLab(TIFF* tif, PageLayout& layout) {
    // Checked ahead of chooseColour, which would call a page with fewer than three samples corrupt
    // instead of unsupported.
    if (layout.samples < 3)
        return unsupportedTiff("CIE L*a*b* with " + counted(layout.samples, "sample", "samples") +
                               " a pixel");
    // The planes path combines samples in the raster's 8-bit pixels, too narrow for L*a*b*.
    if (layout.separatePlanes) return unsupportedTiff("CIE L*a*b* in separate planes");
    // Has to run before associatedAlpha is cleared, as findAlpha sets that flag inside it.
    if (DecodeError error = chooseColour(tif, Kind::Lab, 3, layout)) return error;
    // a* and b* are signed, so premultiplied L*a*b* is not a thing writers store; an alpha
    // marked associated is read as it stands.
    layout.associatedAlpha = false;
    return {};
}

}  // namespace

DecodeError unsupportedTiff(const std::string& what) {
    return makeError(ErrorCode::Unsupported, "unsupported TIFF: " + what);
}

// Expects a fresh `layout`, since fields that do not apply are left untouched. After an error the
// layout may be partly filled and is not fit for decoding.
DecodeError analysePage(TIFF* tif, PageLayout& layout) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) return invalidImageSize(width, height);
    // The decoder casts sizes and row numbers to int, so larger values would turn negative there.
    if (width > uint32_t(std::numeric_limits<int>::max()) ||
        height > uint32_t(std::numeric_limits<int>::max()))
        return makeError(ErrorCode::TooLarge, "image too large: " + std::to_string(width) + " x " +
                                                  std::to_string(height));
    layout.width = width;
    layout.height = height;

    uint16_t planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // Unlike the tags above, this one has no default to fall back on, and without it the samples
    // have no meaning.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        return makeError(ErrorCode::Corrupt, "the PhotometricInterpretation tag is missing");
    layout.tiled = TIFFIsTiled(tif) != 0;
    // A single sample is laid out the same under either arrangement, so it counts as contiguous
    // and avoids the limits on separate planes.
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE && layout.samples > 1;

    if (!TIFFIsCODECConfigured(layout.compression)) {
        const char* name = compressionName(layout.compression);
        return unsupportedTiff("compression " + std::to_string(layout.compression) +
                               (name ? std::string(" (") + name + ")" : std::string()));
    }
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) return unsupportedTiff("floating-point samples");
    // Samples of undefined format (VOID) are read as unsigned integers.
    if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID)
        return unsupportedTiff("signed or complex samples (SampleFormat " +
                               std::to_string(sampleFormat) + ")");
    if (layout.bits == 0 || layout.samples == 0)
        return makeError(ErrorCode::Corrupt, "BitsPerSample or SamplesPerPixel is 0");
    // libtiff's JPEG codec is built for 8-bit samples only.
    if (layout.compression == COMPRESSION_JPEG && layout.bits != 8)
        return unsupportedTiff("JPEG with " + std::to_string(layout.bits) + " bits per sample");

    // Old-style JPEG goes to the RGBA interface whatever its photometric interpretation, so this
    // must precede the switch.
    if (layout.compression == COMPRESSION_OJPEG) return chooseRgbaImage(tif, layout);
    switch (layout.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            return chooseGrey(tif, layout);
        case PHOTOMETRIC_PALETTE:
            return choosePalette(tif, layout);
        case PHOTOMETRIC_RGB:
            return chooseColour(tif, Kind::Rgb, 3, layout);
        case PHOTOMETRIC_SEPARATED:
            return chooseCmyk(tif, layout);
        case PHOTOMETRIC_YCBCR:
            if (layout.compression == COMPRESSION_JPEG && !layout.separatePlanes &&
                layout.bits == 8) {
                // libjpeg does the colour conversion and upsampling; rows then are plain RGB.
                if (!TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                    return makeError(ErrorCode::Corrupt, "JPEG YCbCr data cannot be set up");
                // layout.photometric still says YCbCr here; the kind is what tells that the rows
                // are RGB.
                return chooseColour(tif, Kind::Rgb, 3, layout);
            }
            return chooseRgbaImage(tif, layout);
        case PHOTOMETRIC_CIELAB:
            return chooseLab(tif, layout);
        case PHOTOMETRIC_LOGL:
        case PHOTOMETRIC_LOGLUV:
            return chooseRgbaImage(tif, layout);
        default:
            return unsupportedTiff("photometric interpretation " +
                                   std::to_string(layout.photometric));
    }
}

// Gives the two resolutions as whole numbers whose ratio matters; 100 to 100, square pixels,
// stands when either is missing or unusable.
void readAspect(TIFF* tif, ImageInfo& info) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    info.aspectX = info.aspectY = 100;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double dx = x, dy = y;
    // Dots per centimetre become dots per inch: 118.11 comes to about 300. The ratio stays the
    // same, but the larger numbers lose less in rounding.
    if (unit == RESUNIT_CENTIMETER) {
        dx *= 2.54;
        dy *= 2.54;
    }
    // Rounded as they are when that keeps their ratio within 1 %; small or fractional values
    // are scaled up first, huge ones down.
    double scale = 1;
    const double roundedX = std::round(dx), roundedY = std::round(dy);
    // Both must round to at least 1 before the division, which rules out dividing by zero. 300 x
    // 150 passes; 0.5 x 1 rounds to 1 x 1, which is far from its true ratio of 0.5.
    const bool keepsRatio = roundedX >= 1 && roundedY >= 1 &&
                            std::abs(roundedX / roundedY - dx / dy) <= 0.01 * (dx / dy);
    // Brings the smaller value to 100, so 0.5 x 1 gets a scale of 200 and ends as 100 x 200.
    if (!keepsRatio) scale = 100 / std::min(dx, dy);
    const double larger = std::max(dx, dy) * scale;
    // Caps the larger value at a million, which keeps the conversion to int in range: 2000000 x
    // 1000000 becomes 1000000 x 500000.
    if (larger > 1e6) scale *= 1e6 / larger;
    // With an extreme ratio the cap can push the smaller value down to 0, as with 0.001 x 1000000;
    // it is raised to 1 so that neither side is ever zero.
    info.aspectX = std::max(1, static_cast<int>(std::lround(dx * scale)));
    info.aspectY = std::max(1, static_cast<int>(std::lround(dy * scale)));
}

}  // namespace oxim
