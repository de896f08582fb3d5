// Decoding the levels of a picture held in parts: a level whole (the overview) or some of its
// tiles. A level the decoder reduces to itself (JPEG down to 1/8) comes out of it as it is; a
// smaller one is the nearest the decoder makes, shrunk by a box filter (box_reducer.h) while
// it decodes. Decoders that work on whole rows (JPEG, strips) decode an area in one pass from
// top to bottom; those that work on tiles decode it in groups of tile columns, so the rows in
// flight stay as narrow as the decoder's tiles allow.
//
// Functions here run on the calling thread and use `source` only through the calls they make.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/picture_memory.h"
#include "region_codec.h"
#include "tile_grid.h"

namespace oxim {

// A page and the decoder of its parts.
struct PagePartsSource {
    const RegionCodec& codec;
    ByteSource& source;
    int page;
    const RegionLayout& layout;
    const TileGrid& grid;
    uint64_t workingLimit;  // bytes the decoder itself may take (progressive JPEG coefficients)
};

// The pixels of level `level`: the page's own format, or that of its reduced rows.
PixelFormat levelFormat(const RegionLayout& layout, int level);
std::vector<uint32_t> levelPalette(const RegionLayout& layout, int level);

// Decodes the tiles of `span`, handing each to `done` as soon as it is whole. Tiles come from
// `memory` (its budget applies). `goOn` is asked between bands of rows; false stops the decode
// with a Cancelled error.
DecodeError decodeTiles(const PagePartsSource& page, const TileSpan& span, PictureMemory* memory,
                        const std::function<void(const TileKey&, std::shared_ptr<Raster>)>& done,
                        const std::function<bool()>& goOn);

// Decodes level `level` whole into `raster` (of the level's size and format). `rowsDone(n)`
// says rows [0, n) are final, and `goOn` is asked between bands of rows; either answering false
// stops the decode with a Cancelled error.
DecodeError decodeLevel(const PagePartsSource& page, int level, Raster& raster,
                        const std::function<bool(int rows)>& rowsDone,
                        const std::function<bool()>& goOn);

}  // namespace oxim
