// Wraps engine rasters as QImages without copying their pixels.
#pragma once

#include <QImage>
#include <memory>

#include "core/raster.h"

namespace oxim {

// A QImage that reads `raster`'s pixels in place; it keeps the raster alive while it is used.
// Rows [firstRow, firstRow + rows) only when rows > 0.
QImage wrapRaster(std::shared_ptr<const Raster> raster, int firstRow = 0, int rows = 0);

}  // namespace oxim
