// Where the tiles of a picture held in parts lie: the picture at level L is the page reduced by
// 2^L (each side rounded up), cut into squares of kTileSize pixels from its top-left corner,
// those at the right and bottom edges smaller. Pure geometry.
#pragma once

#include <compare>
#include <cstdint>

#include "core/geometry.h"

namespace oxim {

constexpr int kTileSize = 256;

struct TileKey {
    int level = 0;
    int column = 0;
    int row = 0;
    bool operator==(const TileKey&) const = default;
    auto operator<=>(const TileKey&) const = default;
};

// Tiles [column0, column1) x [row0, row1) of one level.
struct TileSpan {
    int level = 0;
    int column0 = 0;
    int row0 = 0;
    int column1 = 0;
    int row1 = 0;
    bool empty() const { return column0 >= column1 || row0 >= row1; }
    bool contains(const TileKey& key) const {
        return key.level == level && key.column >= column0 && key.column < column1 &&
               key.row >= row0 && key.row < row1;
    }
    bool operator==(const TileSpan&) const = default;
};

class TileGrid {
  public:
    explicit TileGrid(Size page);

    Size page() const { return page_; }
    // Levels 0 .. levels() - 1; the last is the first whose picture fits one tile.
    int levels() const { return levels_; }
    Size levelSize(int level) const;
    int columns(int level) const;
    int rows(int level) const;
    // The pixels of a tile, in its level's coordinates.
    Rect tileRect(const TileKey& key) const;
    // The tiles of `level` that `area` (level coordinates) touches, clipped to the level.
    TileSpan covering(int level, Rect area) const;
    // The pixels the tiles of `span` cover.
    Rect spanRect(const TileSpan& span) const;
    // The level a picture shown at `scaled` (the page's size as drawn, before any turn) is
    // drawn from: the most reduced one that is still as large on both sides, so that drawing only
    // ever shrinks it; 0 when the picture is enlarged.
    int levelFor(Size scaled) const;

  private:
    Size page_;
    int levels_ = 1;
};

}  // namespace oxim
