// Pages held in parts, as the engine decodes them: a page whose picture would pass the tile
// limit, in a codec that decodes parts, gets a tiled picture (tiles/tiled_picture.h), and its
// overview is decoded through the same sink as a whole picture, rows as they are ready, so
// views and waiters see it come as any picture does.
//
// Thread: both functions run on the calling thread (a worker); the tiled picture then decodes
// tiles on the threads `PartsContext::run` hands its tasks to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "codec.h"
#include "picture_memory.h"
#include "preview_policy.h"
#include "tiles/tile_cache.h"
#include "tiles/tiled_picture.h"

namespace oxim {

// What every tiled picture of the engine shares.
struct PartsContext {
    uint64_t limit = 0;  // the tile limit, which also bounds the decoder's own memory
    TileCache* cache = nullptr;
    std::shared_ptr<PictureMemory> memory;
    std::function<void(std::function<void()>)> run;  // runs a task on a worker
    std::function<void()> changed;                   // tiles arrived or failed
};

// The tiled picture of page `page` of `source` (cloned: the picture keeps its own), its
// overview at the level that fits the view `hint` describes; null with `error` set when even
// parts cannot be had (a progressive JPEG whose coefficients pass the limit).
std::shared_ptr<TiledPicture> makeTiledPicture(const RegionCodec& codec, ByteSource& source,
                                               int page, const ImageInfo& info,
                                               const DisplayHint& hint, PartsContext context,
                                               DecodeError& error);

// Decodes the picture's overview into a raster that `sink` hands out, telling it the rows as
// they are final; `goOn` false stops it with a Cancelled error.
DecodeError decodeOverview(TiledPicture& picture, PageSink& sink,
                           const std::function<bool()>& goOn);

}  // namespace oxim
