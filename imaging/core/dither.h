// Showing rendered pixels with a limited set of colours: the standard 8-bit display palette or
// a picture's own palette, by ordered dithering or error diffusion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxim {

// The 256 opaque colours (0xFFRRGGBB) an 8-bit display uses for true-colour pictures. Entries
// 0..215 are the 6x6x6 cube, index 36 * r + 6 * g + b for levels 0, 51, ..., 255. Entries
// 216..255 are the greys round(i * 255 / 45) for i = 1..44 that are not a multiple of 9: with
// the cube's own six greys they make 46 evenly spaced grey levels, so grey pictures keep more
// shades than the cube alone gives them.
std::vector<uint32_t> standardPalette();

// A set of up to 256 colours with a table for finding the nearest one. Immutable once made:
// share it between views and threads freely (building costs a few milliseconds).
class Palette {
  public:
    // Colours are 0xAARRGGBB; only entries with alpha 255 are chosen (all of them if none is
    // opaque), and always as opaque colours. Entries past 256 are ignored; an empty list acts
    // as opaque black. The standard palette, given here, is recognised and uses arithmetic.
    explicit Palette(std::vector<uint32_t> colours);

    // One shared instance of the standard palette.
    static std::shared_ptr<const Palette> standard();

    const std::vector<uint32_t>& colours() const { return colours_; }
    bool isStandard() const { return standard_; }

    // The entry nearest to (r, g, b) by squared distance, the lowest index among equals. Exact
    // for every colour: the table holds, per 8x8x8 block of colours, the few entries that can
    // be nearest to some colour of the block (palettes of greys only look up r + g + b).
    int nearestIndex(int r, int g, int b) const;

    // Entry `index` as an opaque colour.
    uint32_t opaque(int index) const { return 0xFF000000u | colours_[size_t(index)]; }

    // How far ordered dithering moves each channel, peak to peak, so that a flat colour
    // between two entries mixes the two: the larger of the typical step between one channel's
    // values (palettes on a grid of levels) and the typical distance between neighbouring
    // entries per channel (scattered palettes). The standard palette's cube step, 51, for it.
    int orderedSpread() const { return spread_; }

  private:
    int nearestStandard(int r, int g, int b) const;

    std::vector<uint32_t> colours_;
    bool standard_ = false;
    int spread_ = 0;
    std::vector<uint8_t> greyBySum_;   // for palettes of greys only: by r + g + b
    std::vector<uint32_t> cellStart_;  // per block of the table, its first candidate
    std::vector<uint8_t> candidates_;  // palette indices, ascending within a block
};

enum class DitherMethod {
    Ordered,         // an 8x8 Bayer matrix anchored to the shown picture
    ErrorDiffusion,  // Floyd-Steinberg, serpentine (rows alternate direction)
};

// Maps the opaque pixels (alpha 255) of a premultiplied ARGB32 area in place to colours of the
// palette; pixels with any transparency are left as they are. Rows are `stride` pixels apart.
// (originX, originY) is the area's position in the shown picture: ordered dithering takes its
// threshold from there, so that the dots stay put when the picture scrolls and areas rendered
// apart join up. Error diffusion spreads errors within the area only and ignores the origin.
// Threads: touches only the given pixels; the palette is only read.
void ditherToPalette(uint32_t* pixels, int width, int height, size_t stride, const Palette& palette,
                     DitherMethod method, int originX, int originY);

}  // namespace oxim
