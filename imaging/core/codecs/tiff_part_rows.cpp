#include "tiff_part_rows.h"

#include "tiff_samples.h"

namespace oxim {

TiffPartRows::TiffPartRows(PixelFormat format, Rect decoded, int lead, const PageColour& colour,
                           RegionSink& sink)
    : format_(format),
      decoded_(decoded),
      lead_(lead),
      colour_(colour),
      sink_(sink),
      stride_(rowStride(format, decoded.width)),
      bandTop_(uint32_t(decoded.y)) {}

uint8_t* TiffPartRows::row(uint32_t y) {
    // The band holds the rows written and not yet done: a strip, a row of tiles; all rows of
    // the part where planes are read one after the other.
    const size_t at = start_ + size_t(y - bandTop_) * stride_;
    if (band_.size() < at + stride_) band_.resize(at + stride_);
    return band_.data() + at;
}

bool TiffPartRows::done(uint32_t end, bool) {
    if (end <= bandTop_) return true;
    const int count = int(end - bandTop_);
    if (band_.size() < start_ + size_t(count) * stride_)
        band_.resize(start_ + size_t(count) * stride_);
    uint8_t* first = band_.data() + start_ + pixelOffset(format_, uint32_t(lead_));
    const int width = decoded_.width - lead_;
    if (colour_.stage == ColourStage::Rows)
        colour_.converter->convertRows(first, stride_, first, stride_, width, count);
    const bool more = sink_.rows(int(bandTop_) - decoded_.y, count, first, stride_);
    bandTop_ = end;
    start_ += size_t(count) * stride_;
    // Rows handed on are dropped once they are half the band, so that holding rows written
    // ahead costs no more than copying each of them once more.
    if (start_ * 2 >= band_.size()) {
        band_.erase(band_.begin(), band_.begin() + long(start_));
        start_ = 0;
    }
    return more;
}

}  // namespace oxim
