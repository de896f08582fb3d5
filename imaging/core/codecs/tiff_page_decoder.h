// Decoding one TIFF page into a raster. Common kinds are decoded strip by strip or tile by tile
// and converted here (straight into the raster rows where the file's row layout already is the
// raster's); kinds libtiff only knows how to turn into RGBA (subsampled YCbCr without JPEG,
// old-style JPEG, LogLuv) go through its RGBA image interface band by band. Rows are reported
// to the sink as they become final. A part of a page is decoded the same way, from only the strips
// or tiles it lies in.
#pragma once

#include "../codec.h"
#include "../geometry.h"
#include "tiff_io.h"
#include "tiff_page_colour.h"
#include "tiff_page_layout.h"

namespace oxim {

// Decodes the current directory of `file`, whose layout is `layout`, into `raster`, which the
// sink gave for the layout's size and format (its palette already set), its colours converted
// as `colour` says.
DecodeError decodePage(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                       Raster& raster, PageSink& sink);

// Where the rows of a part of a page go: for each page row of the part, the pixels of its
// columns, in the raster format of the page.
class PageRows {
  public:
    virtual ~PageRows() = default;
    // Where page row `y` of the part goes, its first pixel the part's left column.
    virtual uint8_t* row(uint32_t y) = 0;
    // The part's rows above page row `end` are final (rows come from the part's top, in one
    // pass; `flush` where a strip or a row of tiles ends). False stops the decode.
    virtual bool done(uint32_t end, bool flush) = 0;
};

// Decodes `area` of the page into `rows`: only the strips or tiles it lies in are read. The
// area's left edge is a multiple of 8 pixels, so that it begins on a byte of the file's rows.
// Colours are converted as `colour` says, but for its Rows stage, which is the caller's.
DecodeError decodePagePart(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                           Rect area, PageRows& rows);

}  // namespace oxim
