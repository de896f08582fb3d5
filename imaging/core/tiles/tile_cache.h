// The tiles shown last, of every picture held in parts, kept within a number of bytes: a tile
// scrolled out of view and back, or a zoom undone, shows again without decoding. The least
// recently used tiles go first; a tile still drawn somewhere lives on in its users until they
// let it go. Every function may be called from any thread.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "core/raster.h"
#include "tile_grid.h"

namespace oxim {

class TileCache {
  public:
    explicit TileCache(size_t budget) : budget_(budget) {}

    // A new budget holds at once: tiles past it go.
    void setBudget(size_t bytes);
    size_t budget() const;
    size_t bytes() const;

    // The tile of picture `picture` (a number no other picture has), or null.
    std::shared_ptr<const Raster> find(uint64_t picture, const TileKey& key);
    void insert(uint64_t picture, const TileKey& key, std::shared_ptr<const Raster> tile);
    // Every tile of the picture goes (the picture was let go).
    void forget(uint64_t picture);

  private:
    using Key = std::pair<uint64_t, TileKey>;
    struct Entry {
        Key key;
        std::shared_ptr<const Raster> tile;
    };
    // Lets the least recently used tiles go into `dropped` until the budget holds.
    void trim(std::list<Entry>& dropped);

    mutable std::mutex mutex_;
    size_t budget_;
    size_t bytes_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace oxim
