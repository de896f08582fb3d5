/*
 * Derives levels, tile rectangles and spans from the page size alone, so nothing changes after
 * construction. Views turn an area into a span with covering(), and spanRect() turns a span back
 * into pixels, clipped to the level.
 */
#include "tile_grid.h"

#include <algorithm>

#include "region_codec.h"

namespace oxim {

TileGrid::TileGrid(Size page) : page_(page) {
    // A 1000 x 600 page gets three levels: 1000 x 600, 500 x 300 and 250 x 150, which fits one
    // tile.
    while (levels_ < 31) {
        const Size s = levelSize(levels_ - 1);
        if (s.width <= kTileSize && s.height <= kTileSize) break;
        ++levels_;
    }
}

Size TileGrid::levelSize(int level) const {
    return reducedSize(page_, level);
}

int TileGrid::columns(int level) const {
    return (levelSize(level).width + kTileSize - 1) / kTileSize;
}

int TileGrid::rows(int level) const {
    return (levelSize(level).height + kTileSize - 1) / kTileSize;
}

Rect TileGrid::tileRect(const TileKey& key) const {
    const Size s = levelSize(key.level);
    const int x = key.column * kTileSize, y = key.row * kTileSize;
    return {x, y, std::min(kTileSize, s.width - x), std::min(kTileSize, s.height - y)};
}

TileSpan TileGrid::covering(int level, Rect area) const {
    const Size s = levelSize(level);
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    // Added in 64 bits, since an area's far edge may pass the range of int.
    const int x1 = int(std::min<int64_t>(s.width, int64_t(area.x) + area.width));
    const int y1 = int(std::min<int64_t>(s.height, int64_t(area.y) + area.height));
    if (x0 >= x1 || y0 >= y1) return {level, 0, 0, 0, 0};
    // Ends are exclusive and rounded up: pixels 200 to 600 touch columns 0 to 2, given as [0, 3).
    return {level, x0 / kTileSize, y0 / kTileSize, (x1 + kTileSize - 1) / kTileSize,
            (y1 + kTileSize - 1) / kTileSize};
}

Rect TileGrid::spanRect(const TileSpan& span) const {
    if (span.empty()) return {};
    const Size s = levelSize(span.level);
    const int x = span.column0 * kTileSize, y = span.row0 * kTileSize;
    return {x, y, std::min(s.width, span.column1 * kTileSize) - x,
            std::min(s.height, span.row1 * kTileSize) - y};
}

int TileGrid::levelFor(Size scaled) const {
    int level = 0;
    // With levels 1000, 500 and 250 wide, a picture drawn 400 wide takes the 500 one, as 250 would
    // have to be enlarged.
    while (level + 1 < levels_) {
        const Size next = levelSize(level + 1);
        if (next.width < scaled.width || next.height < scaled.height) break;
        ++level;
    }
    return level;
}

}  // namespace oxim
