/*
 * Keeps tiles in a list ordered by use, with a map from key to list position beside it, both under
 * one mutex. A lookup moves its entry to the front, while inserting or lowering the budget cuts
 * entries from the back. List, map and byte count change together under the lock, so the count
 * stays the sum over the list.
 */
#include "tile_cache.h"

namespace oxim {

void TileCache::setBudget(size_t bytes) {
    // Declared before the lock and so destroyed after it: the pixels are freed with the mutex
    // already released.
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    budget_ = bytes;
    trim(dropped);
}

size_t TileCache::budget() const {
    std::lock_guard lock(mutex_);
    return budget_;
}

size_t TileCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::shared_ptr<const Raster> TileCache::find(uint64_t picture, const TileKey& key) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find({picture, key});
    if (it == index_.end()) return nullptr;
    // Splicing relinks the node in place, so the iterator kept in the index stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->tile;
}

void TileCache::insert(uint64_t picture, const TileKey& key, std::shared_ptr<const Raster> tile) {
    if (!tile) return;
    // Tiles the cache lets go are freed after its lock is released.
    std::shared_ptr<const Raster> replaced;
    std::list<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        const Key k{picture, key};
        if (const auto it = index_.find(k); it != index_.end()) {
            bytes_ -= it->second->tile->byteCount();
            replaced = std::move(it->second->tile);
            order_.erase(it->second);
            index_.erase(it);
        }
        bytes_ += tile->byteCount();
        order_.push_front({k, std::move(tile)});
        index_[k] = order_.begin();
        // A tile larger than the whole budget goes here too, after every older one.
        trim(dropped);
    }
}

void TileCache::forget(uint64_t picture) {
    std::list<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        // Keys sort by picture first, so a picture's tiles lie side by side from its smallest
        // possible key.
        auto it = index_.lower_bound({picture, TileKey{INT32_MIN, INT32_MIN, INT32_MIN}});
        while (it != index_.end() && it->first.first == picture) {
            bytes_ -= it->second->tile->byteCount();
            dropped.splice(dropped.begin(), order_, it->second);
            it = index_.erase(it);
        }
    }
}

void TileCache::trim(std::list<Entry>& dropped) {
    while (bytes_ > budget_ && !order_.empty()) {
        bytes_ -= order_.back().tile->byteCount();
        index_.erase(order_.back().key);
        dropped.splice(dropped.begin(), order_, std::prev(order_.end()));
    }
}

}  // namespace oxim
