// Decoding one TIFF page into a raster. Common kinds are decoded strip by strip or tile by tile
// and converted here (straight into the raster rows where the file's row layout already is the
// raster's); kinds libtiff only knows how to turn into RGBA (subsampled YCbCr without JPEG,
// old-style JPEG, LogLuv) go through its RGBA image interface band by band. Rows are reported
// to the sink as they become final.
#pragma once

#include "../codec.h"
#include "tiff_io.h"
#include "tiff_page_colour.h"
#include "tiff_page_layout.h"

namespace oxim {

// Decodes the current directory of `file`, whose layout is `layout`, into `raster`, which the
// sink gave for the layout's size and format (its palette already set), its colours converted
// as `colour` says.
DecodeError decodePage(TiffFile& file, const PageLayout& layout, const PageColour& colour,
                       Raster& raster, PageSink& sink);

}  // namespace oxim
