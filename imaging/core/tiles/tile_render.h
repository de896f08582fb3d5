// Rendering a picture held in parts (tiled_picture.h) as render.h renders a raster: the pixels
// drawn from the tiles of a level are those the level decoded whole would give. Parts whose tiles
// are not at hand yet are drawn from the overview meanwhile, and said to be provisional.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/render.h"
#include "tiled_picture.h"

namespace oxim {

// The level a picture drawn at `layout.scaled` is drawn from.
int drawingLevel(const TiledPicture& picture, const RenderRequest& layout);

// The tiles of `level` that drawing `area` (shown coordinates) reads.
TileSpan tilesFor(const TiledPicture& picture, int level, const RenderRequest& layout, Rect area);

// Draws `area` of the picture into dst (as renderArea does) from the tiles of `level`, or from
// `overview` (the overview raster, whole) where they are not all at hand; `tiles` may add tiles
// at hand elsewhere. Answers the parts drawn from the overview for want of tiles.
std::vector<Rect> renderTiles(const TiledPicture& picture, int level, const Raster& overview,
                              const RenderRequest& layout, Rect area, uint32_t* dst,
                              size_t dstStride, const TiledPicture::Tiles* tiles = nullptr);

}  // namespace oxim
