// The rows of a part of a TIFF page on their way to a region sink: gathered a band at a time
// (a strip, a row of tiles, a band of the RGBA interface), their colours converted where the
// page's profile converts rows, and handed on from the part's own left column.
#pragma once

#include <cstdint>
#include <vector>

#include "../tiles/region_codec.h"
#include "tiff_page_colour.h"
#include "tiff_page_decoder.h"

namespace oxim {

class TiffPartRows final : public PageRows {
  public:
    // Rows of `decoded` (the part, widened to the left by `lead` pixels to begin on a byte of
    // the file's rows) in `format`; the sink gets the part without the lead.
    TiffPartRows(PixelFormat format, Rect decoded, int lead, const PageColour& colour,
                 RegionSink& sink);

    uint8_t* row(uint32_t y) override;
    bool done(uint32_t end, bool flush) override;

  private:
    PixelFormat format_;
    Rect decoded_;
    int lead_;
    const PageColour& colour_;
    RegionSink& sink_;
    size_t stride_;
    uint32_t bandTop_;  // the first page row not handed on yet
    size_t start_ = 0;  // where that row lies in the band
    std::vector<uint8_t> band_;
};

}  // namespace oxim
