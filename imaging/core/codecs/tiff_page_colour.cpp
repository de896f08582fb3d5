#include "tiff_page_colour.h"

#include <span>

namespace oxim {
namespace {

std::span<const uint8_t> embeddedProfile(TIFF* tif) {
    uint32_t bytes = 0;
    const void* data = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &bytes, &data) || !data) return {};
    return {static_cast<const uint8_t*>(data), bytes};
}

// The stage and the samples the converter is handed there. Pages whose pixels libtiff turned
// into RGB from another space (CIE L*a*b*, LogLuv) are not what their profile describes.
ColourStage colourStage(const PageLayout& layout, SampleLayout& samples, int& outputExtra) {
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.photometric == PHOTOMETRIC_MINISWHITE;
    outputExtra = layout.format == PixelFormat::Rgba32 ? 1 : 0;
    if (layout.kind == Kind::Cmyk) {
        // Separate planes are put together as 8-bit inks in the pixel (convertInkPlanes).
        samples = layout.separatePlanes
                      ? SampleLayout{ColourModel::Cmyk}
                      : SampleLayout{ColourModel::Cmyk, layout.bits / 8, layout.samples - 4};
        return ColourStage::Inks;
    }
    if (layout.format == PixelFormat::Bilevel || layout.format == PixelFormat::Indexed8) {
        if (!grey && layout.photometric != PHOTOMETRIC_PALETTE) return ColourStage::None;
        samples.model = grey ? ColourModel::Grey : ColourModel::Rgb;
        outputExtra = 0;
        return ColourStage::Palette;
    }
    if (grey) {
        // Grey with alpha is held as RGBA with equal channels: the red is read, the rest passed
        // over, and the same four bytes written back.
        samples = {ColourModel::Grey, 1, 3};
        return ColourStage::Rows;
    }
    // Palette pages with alpha are held as RGBA from their colour map.
    if (layout.photometric != PHOTOMETRIC_RGB && layout.photometric != PHOTOMETRIC_YCBCR &&
        layout.photometric != PHOTOMETRIC_PALETTE)
        return ColourStage::None;
    samples = {ColourModel::Rgb, 1, outputExtra};
    return ColourStage::Rows;
}

}  // namespace

PageColour pageColour(TIFF* tif, const PageLayout& layout) {
    SampleLayout samples;
    int outputExtra = 0;
    PageColour colour;
    colour.stage = colourStage(layout, samples, outputExtra);
    if (colour.stage == ColourStage::None) return {};
    // Rows are converted in place, so their conversion is worked out while the first rows
    // decode.
    const std::span<const uint8_t> profile = embeddedProfile(tif);
    colour.converter = colour.stage == ColourStage::Rows
                           ? ColourConverter::toSrgbInBackground(profile, samples, outputExtra)
                           : ColourConverter::toSrgb(profile, samples, outputExtra);
    if (!colour.converter) return {};
    return colour;
}

bool RowsInColour::progress(int pass, int rowBegin, int rowEnd) {
    if (colour_.stage == ColourStage::Rows && rowEnd > convertedRows_) {
        uint8_t* first = raster_.row(convertedRows_);
        colour_.converter->convertRows(first, raster_.stride(), first, raster_.stride(),
                                       raster_.width(), rowEnd - convertedRows_);
        convertedRows_ = rowEnd;
    }
    return sink_.progress(pass, rowBegin, rowEnd);
}

}  // namespace oxim
