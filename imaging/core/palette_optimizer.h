// Chooses a palette for a set of pictures shown on a display of 8 bits or fewer: a histogram of
// their colours, cut into boxes of about equal weight (median cut).
#pragma once

#include <cstdint>
#include <vector>

#include "raster.h"

namespace oxim {

class ColourHistogram {
  public:
    ColourHistogram();
    // Counts the colours of `raster`, looking at no more than about `maxSamples` pixels spread
    // over the whole picture. Transparent pixels are not counted.
    void add(const Raster& raster, size_t maxSamples = 65536);
    bool empty() const { return total_ == 0; }
    // At most `colours` opaque colours (0xFFRRGGBB) that represent the counted ones; fewer when
    // fewer distinct colours were seen.
    std::vector<uint32_t> optimizedPalette(int colours = 256) const;

  private:
    std::vector<uint32_t> counts_;  // 32 x 32 x 32 cells
    std::vector<uint64_t> sums_;    // red, green and blue totals of each cell, for exact means
    uint64_t total_ = 0;
};

}  // namespace oxim
