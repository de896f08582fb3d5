// A page too large to hold whole, held in parts: an overview of all of it at a level that fits
// the view it was defined for, decoded first, and tiles of the finer levels, decoded in the
// background as views show them. Views say which tiles they show; those are held while shown,
// the cache (tile_cache.h) keeps the ones shown last, and any other is decoded when asked for
// again. The overview serves every level at or beyond its own.
//
// Every function may be called from any thread. Background decoding runs one batch of tiles at
// a time, the tiles the latest view asked for first; a batch stops at its next band of rows
// once none of its tiles is shown any more.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/picture_memory.h"
#include "level_decoder.h"
#include "region_codec.h"
#include "tile_cache.h"
#include "tile_grid.h"

namespace oxim {

class TiledPicture : public std::enable_shared_from_this<TiledPicture> {
  public:
    using Tiles = std::map<TileKey, std::shared_ptr<const Raster>>;

    struct Setup {
        const RegionCodec* codec = nullptr;
        std::unique_ptr<ByteSource> source;  // cloned for every decode
        int page = 0;
        RegionLayout layout;
        uint64_t workingLimit = 0;  // bytes the decoder itself may take
        int overviewLevel = 0;
        TileCache* cache = nullptr;
        std::shared_ptr<PictureMemory> memory;  // tiles come from it
        // Runs a task on a worker thread.
        std::function<void(std::function<void()>)> run;
        // Tiles arrived, or failed (on the thread that decoded them, with no lock held).
        std::function<void()> changed;
    };

    static std::shared_ptr<TiledPicture> make(Setup setup);
    ~TiledPicture();
    TiledPicture(const TiledPicture&) = delete;
    TiledPicture& operator=(const TiledPicture&) = delete;

    const TileGrid& grid() const { return grid_; }
    const RegionLayout& layout() const { return setup_.layout; }
    int overviewLevel() const { return setup_.overviewLevel; }

    // Decodes the overview whole into `raster`, of its level's size and format (decodeLevel).
    DecodeError decodeOverview(Raster& raster, const std::function<bool(int rows)>& rowsDone,
                               const std::function<bool()>& goOn);

    // The tile when it is at hand (shown, or in the cache); else null.
    std::shared_ptr<const Raster> tile(const TileKey& key) const;
    // Whether decoding the tile failed: views then stop waiting for it.
    bool failed(const TileKey& key) const;

    // `viewer` (any number the caller keeps to itself) now shows `span`, or nothing when it is
    // empty. Its tiles are held while it does; those not at hand are decoded in the background.
    void show(uint64_t viewer, const TileSpan& span);

    // The tiles of `span`, those not at hand decoded now on the calling thread (for painting
    // that cannot wait, such as printing).
    DecodeError decodeNow(const TileSpan& span, Tiles& out);

    // The buffer was let go or defined again: nothing more is decoded, and a batch being
    // decoded stops at its next band of rows.
    void cancel() { cancelled_ = true; }
    // Changes whenever tiles arrive or fail.
    uint64_t serial() const { return serial_.load(); }

  private:
    explicit TiledPicture(Setup setup);
    uint64_t id() const { return reinterpret_cast<uintptr_t>(this); }
    void work();
    // The next tiles to decode in the background (under the mutex); empty when none is missing.
    TileSpan nextBatch() const;
    bool shown(const TileKey& key) const;   // under the mutex
    bool atHand(const TileKey& key) const;  // under the mutex
    // Decodes the tiles of `span`; with `background`, stops once none of them is shown.
    DecodeError decode(const TileSpan& span, bool background, Tiles* out);
    void arrived(const TileKey& key, std::shared_ptr<const Raster> tile, Tiles* out);

    Setup setup_;
    TileGrid grid_;
    std::atomic<bool> cancelled_{false};
    std::atomic<uint64_t> serial_{0};

    mutable std::mutex mutex_;
    struct Viewer {
        TileSpan span;
        uint64_t order = 0;  // later requests count higher
    };
    std::map<uint64_t, Viewer> viewers_;
    uint64_t requests_ = 0;
    Tiles held_;  // the shown tiles at hand
    std::set<TileKey> failed_;
    bool working_ = false;  // a background task is decoding
};

}  // namespace oxim
