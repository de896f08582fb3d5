// A TIFF page's colours through the ICC profile it carries: where on the way to the raster they
// are converted, and the converter that does it.
#pragma once

#include <tiffio.h>

#include <memory>

#include "../codec.h"
#include "../colour/colour_converter.h"
#include "tiff_page_layout.h"

namespace oxim {

// Where a page's colours are converted: in its palette; as CMYK becomes RGB; or, for pages that
// are RGB (or grey with alpha) already, in the raster rows before they are reported.
enum class ColourStage { None, Palette, Inks, Rows };

struct PageColour {
    ColourStage stage = ColourStage::None;
    std::unique_ptr<ColourConverter> converter;
};

// The conversion the current directory of `tif`, of `layout`, asks for; stage None when its
// pixels are best left as they are.
PageColour pageColour(TIFF* tif, const PageLayout& layout);

// Passes a decoder's reports on to `sink`, converting the reported rows of `raster` first when
// the page's colours are converted in its rows (rows are reported from the top, in one pass).
class RowsInColour final : public PageSink {
  public:
    RowsInColour(PageSink& sink, Raster& raster, const PageColour& colour)
        : sink_(sink), raster_(raster), colour_(colour) {}

    Raster* begin(int width, int height, PixelFormat format, DecodeError& error) override {
        return sink_.begin(width, height, format, error);
    }
    bool progress(int pass, int rowBegin, int rowEnd) override;

  private:
    PageSink& sink_;
    Raster& raster_;
    const PageColour& colour_;
    int convertedRows_ = 0;  // rows whose colours the Rows stage has converted
};

}  // namespace oxim
