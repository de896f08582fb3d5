// Rendering a raster for the screen: zoom or fit (each axis on its own), quarter turns and
// mirroring, into premultiplied ARGB32 (QImage::Format_ARGB32_Premultiplied, 0xAARRGGBB in a
// native uint32_t). Views keep a cache of what is visible and fill rectangles of it from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geometry.h"
#include "core/raster.h"

namespace oxim {

enum class Sampling {
    Nearest,  // each shown pixel takes the source pixel under its centre
    Smooth,   // per axis: area average when shrinking, bilinear when enlarging, a copy at 100 %
};

struct RenderRequest {
    Size scaled;           // the picture's size before rotation (aspect and zoom applied), >= 1x1
    int quarterTurns = 0;  // clockwise; 1 puts the top-left corner at the top right (taken mod 4)
    bool mirrorH = false;  // after rotation, in screen space: left-right flip of what is shown
    bool mirrorV = false;  // after rotation: top-bottom flip of what is shown
    Sampling sampling = Sampling::Nearest;
};

// `scaled` with width and height swapped for odd turns.
Size shownSize(const RenderRequest& layout);

// Fills `area` of the shown picture (0,0 = its top-left) into dst, which points at the pixel for
// area's top-left corner, rows dstStride pixels apart. The area is clipped to the shown picture;
// dst pixels outside the clipped area are not touched.
//
// Mapping: a shown pixel is un-mirrored, un-rotated to (u, v) in `scaled`, then sampled from
// the source. Nearest takes source column floor((u + 0.5) * width / scaled.width) (exact integer
// arithmetic at any size), rows likewise. Smooth averages the exact fractional footprint of
// (u, v) when an axis shrinks, interpolates bilinearly between pixel centres, clamped at the
// edges, when it grows, and copies when it keeps its size; it is within 1 of the exact result.
// Every pixel depends only on its own position, so any area equals the same part of the whole
// picture rendered at once, whatever the threads did.
//
// Colours: palette entries and Rgba32 alpha below 255 are transparency and come out
// premultiplied (channel * alpha / 255, rounded); palette indices without an entry are opaque
// black. Only source rows [validRowBegin, validRowEnd) are read: the others count as fully
// transparent pixels, so shown pixels that sample only them are 0 and those at the band's edge
// are partly transparent (views show a picture while it decodes this way).
//
// Threads: reads `source` and writes dst only; safe to call concurrently (also on the same
// source while another thread writes rows outside the band). Uses parallelFor for large areas,
// and keeps per-thread scratch rows (sized by the widest area rendered) between calls.
// Does nothing when the source, `scaled` or the clipped area is empty.
void renderArea(const Raster& source, int validRowBegin, int validRowEnd,
                const RenderRequest& layout, Rect area, uint32_t* dst, size_t dstStride);

// Rendering from a part of a source held in pieces (tiles): renderFootprint tells which
// rectangle of a source of `source`'s size renderArea reads for `area`, and renderWindow renders
// `area` from a raster holding that rectangle (or a larger one), with exactly the pixels
// renderArea gives from the whole source.
struct SourceWindow {
    Size source;  // the whole source's size
    int x = 0;    // the source pixel the window's (0, 0) holds
    int y = 0;
};
Rect renderFootprint(Size source, const RenderRequest& layout, Rect area);
void renderWindow(const Raster& window, const SourceWindow& where, const RenderRequest& layout,
                  Rect area, uint32_t* dst, size_t dstStride);

}  // namespace oxim
