// When a page is held in parts rather than whole, and at which level its overview is decoded.
// Pure functions, for the engine.
#pragma once

#include <cstdint>

#include "core/codec.h"
#include "core/preview_policy.h"
#include "tile_grid.h"

namespace oxim {

// Pages whose picture at the file's own depth would take more than this are held in parts.
constexpr uint64_t kDefaultTileLimit = uint64_t(256) << 20;

// Bytes the page's picture takes at the depth decode() gives it.
uint64_t naturalBytes(const ImageInfo& info);

// Whether the page is held in parts: its picture would pass `limit` and its codec decodes parts.
bool holdsInParts(const Codec& codec, const ImageInfo& info, uint64_t limit);

// The level the overview is decoded at: the most reduced one that still covers the picture
// shrunk to fit the view the hint describes, or a box of 1024 x 1024 pixels without one.
int overviewLevel(const TileGrid& grid, const ImageInfo& info, const DisplayHint& hint);

}  // namespace oxim
