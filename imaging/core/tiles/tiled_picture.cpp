/*
 * Holds the tiles that views show and decodes the missing ones, one background task at a time.
 * show() records a view's span, takes what the cache has and starts work() if tiles are still
 * missing; work() then asks nextBatch() for a span and decodes it until none is left. Each
 * finished tile passes through arrived(), which caches it, holds it if shown and reports the
 * change. decodeNow() takes the same path on the caller's thread. The mutex guards viewers, held
 * and failed tiles and the working flag, and is not held while decoding.
 */
#include "tiled_picture.h"

#include <algorithm>
#include <vector>

namespace oxim {

namespace {

template <typename Visit>
void forEachTile(const TileSpan& span, Visit visit) {
    for (int row = span.row0; row < span.row1; ++row)
        for (int column = span.column0; column < span.column1; ++column)
            visit(TileKey{span.level, column, row});
}

}  // namespace

std::shared_ptr<TiledPicture> TiledPicture::make(Setup setup) {
    return std::shared_ptr<TiledPicture>(new TiledPicture(std::move(setup)));
}

// The grid reads the layout out of setup_, not the moved-from argument, which relies on setup_
// being declared before grid_.
TiledPicture::TiledPicture(Setup setup)
    : setup_(std::move(setup)), grid_({setup_.layout.width, setup_.layout.height}) {}

TiledPicture::~TiledPicture() {
    // The id is this object's address, which a later picture may be given, so its tiles must leave
    // the cache now. The cache has to outlive the picture.
    setup_.cache->forget(id());
}

DecodeError TiledPicture::decodeOverview(Raster& raster,
                                         const std::function<bool(int rows)>& rowsDone,
                                         const std::function<bool()>& goOn) {
    std::unique_ptr<ByteSource> source = setup_.source->clone();
    if (!source) return makeError(ErrorCode::ReadFailed, "the file cannot be read again");
    const PagePartsSource page{*setup_.codec, *source, setup_.page,
                               setup_.layout, grid_,   setup_.workingLimit};
    return decodeLevel(page, setup_.overviewLevel, raster, rowsDone,
                       [&] { return !cancelled_ && goOn(); });
}

bool TiledPicture::shown(const TileKey& key) const {
    return std::any_of(viewers_.begin(), viewers_.end(),
                       [&](const auto& viewer) { return viewer.second.span.contains(key); });
}

// Failed tiles count too: otherwise nextBatch() would return them again and again and work() would
// never end.
bool TiledPicture::atHand(const TileKey& key) const {
    return held_.count(key) != 0 || failed_.count(key) != 0;
}

std::shared_ptr<const Raster> TiledPicture::tile(const TileKey& key) const {
    {
        std::lock_guard lock(mutex_);
        if (const auto it = held_.find(key); it != held_.end()) return it->second;
    }
    // Asked without the picture's lock; a hit also makes the tile the most recently used.
    return setup_.cache->find(id(), key);
}

bool TiledPicture::failed(const TileKey& key) const {
    std::lock_guard lock(mutex_);
    return failed_.count(key) != 0;
}

void TiledPicture::show(uint64_t viewer, const TileSpan& span) {
    Tiles unshown;  // freed once the lock is gone
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        if (span.empty())
            viewers_.erase(viewer);
        else
            viewers_[viewer] = {span, ++requests_};
        for (auto it = held_.begin(); it != held_.end();) {
            if (shown(it->first)) {
                ++it;
            } else {
                // The iterator steps on before extract() takes the node out, since afterwards it
                // would point into the other map.
                unshown.insert(held_.extract(it++));
            }
        }
        bool missing = false;
        for (const auto& [number, shownBy] : viewers_) {
            forEachTile(shownBy.span, [&](const TileKey& key) {
                if (atHand(key)) return;
                // Holding a cached tile keeps it at hand for the view even if the cache drops it
                // later.
                if (auto cached = setup_.cache->find(id(), key))
                    held_.emplace(key, std::move(cached));
                else
                    missing = true;
            });
        }
        // The flag is set under the lock, so two views asking at once cannot both start a task.
        if (missing && !working_ && !cancelled_) start = working_ = true;
    }
    // Run without the lock, which work() takes itself. The captured pointer keeps the picture
    // alive until the task is over.
    if (start) setup_.run([self = shared_from_this()] { self->work(); });
}

TileSpan TiledPicture::nextBatch() const {
    std::vector<const Viewer*> latestFirst;
    for (const auto& [number, viewer] : viewers_) latestFirst.push_back(&viewer);
    std::sort(latestFirst.begin(), latestFirst.end(),
              [](const Viewer* a, const Viewer* b) { return a->order > b->order; });
    // Decoders that read whole rows decode the box around the missing tiles in one pass; others
    // a run of missing tiles in one row of tiles at a time, decoding no tile that is at hand.
    const bool wholeRows = setup_.layout.unit.width >= setup_.layout.width;
    for (const Viewer* viewer : latestFirst) {
        // Starts inside out, so the first missing tile sets all four bounds and a span with none
        // missing stays empty.
        TileSpan batch{viewer->span.level, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        forEachTile(viewer->span, [&](const TileKey& key) {
            if (atHand(key)) return;
            if (!wholeRows && batch.row0 != INT32_MAX && key.row != batch.row0) return;
            // Tiles are visited row by row, so the run ends at the first gap: with columns 2, 3
            // and 5 missing in a row, the batch is [2, 4) and column 5 waits for a later one.
            if (!wholeRows && batch.column1 != INT32_MIN && key.column != batch.column1) return;
            batch.column0 = std::min(batch.column0, key.column);
            batch.row0 = std::min(batch.row0, key.row);
            batch.column1 = std::max(batch.column1, key.column + 1);
            batch.row1 = std::max(batch.row1, key.row + 1);
        });
        if (!batch.empty()) return batch;
    }
    return {};
}

void TiledPicture::work() {
    for (;;) {
        TileSpan batch;
        {
            std::lock_guard lock(mutex_);
            if (!cancelled_) batch = nextBatch();
            if (batch.empty()) {
                // Cleared under the same lock that found nothing to do: a show() coming after sees
                // the flag down and starts a new task, and one coming before had its tiles looked
                // at here.
                working_ = false;
                return;
            }
        }
        decode(batch, true, nullptr);
    }
}

void TiledPicture::arrived(const TileKey& key, std::shared_ptr<const Raster> tile, Tiles* out) {
    // Cached before the check below, so a view that begins to show the tile just after that check
    // can still find it in the cache.
    setup_.cache->insert(id(), key, tile);
    {
        std::lock_guard lock(mutex_);
        if (shown(key)) held_[key] = tile;
    }
    if (out) (*out)[key] = std::move(tile);
    // Raised before the callback, so that a listener reading serial() sees the new value.
    ++serial_;
    if (setup_.changed) setup_.changed();
}

DecodeError TiledPicture::decode(const TileSpan& span, bool background, Tiles* out) {
    // Tiles of the span not delivered yet; whatever remains after the decode counts as failed
    // unless it was cancelled.
    std::set<TileKey> waiting;
    forEachTile(span, [&](const TileKey& key) { waiting.insert(key); });
    const auto done = [&](const TileKey& key, std::shared_ptr<Raster> tile) {
        waiting.erase(key);
        arrived(key, std::move(tile), out);
    };
    const auto goOn = [&] {
        if (cancelled_) return false;
        // Tiles wanted by decodeNow() need not be shown by any view, so only cancel() stops that
        // decode.
        if (!background) return true;
        std::lock_guard lock(mutex_);
        return std::any_of(waiting.begin(), waiting.end(),
                           [&](const TileKey& key) { return shown(key); });
    };
    DecodeError error;
    if (std::unique_ptr<ByteSource> source = setup_.source->clone()) {
        const PagePartsSource page{*setup_.codec, *source, setup_.page,
                                   setup_.layout, grid_,   setup_.workingLimit};
        error = decodeTiles(page, span, setup_.memory.get(), done, goOn);
    } else {
        error = makeError(ErrorCode::ReadFailed, "the file cannot be read again");
    }
    // A stopped decode says nothing about its tiles, so they are not marked failed and can be
    // asked for again.
    if (error.code == ErrorCode::Cancelled) return error;
    if (waiting.empty()) return error;
    // Tiles a decode could not make are given up, so that views stop waiting for them.
    {
        std::lock_guard lock(mutex_);
        failed_.insert(waiting.begin(), waiting.end());
    }
    ++serial_;
    if (setup_.changed) setup_.changed();
    // A decode that reports success but leaves tiles out is still answered as an error.
    return error ? error : makeError(ErrorCode::Corrupt, "the decoder left tiles out");
}

DecodeError TiledPicture::decodeNow(const TileSpan& span, Tiles& out) {
    // One box around all missing tiles: with column 0 of row 0 and column 2 of row 1 missing, 3 x
    // 2 = 6 tiles are decoded, including any already at hand.
    TileSpan missing{span.level, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    forEachTile(span, [&](const TileKey& key) {
        if (auto at = tile(key)) {
            out[key] = std::move(at);
            return;
        }
        missing.column0 = std::min(missing.column0, key.column);
        missing.row0 = std::min(missing.row0, key.row);
        missing.column1 = std::max(missing.column1, key.column + 1);
        missing.row1 = std::max(missing.row1, key.row + 1);
    });
    if (missing.empty()) return DecodeError::success();
    return decode(missing, false, &out);
}

}  // namespace oxim
