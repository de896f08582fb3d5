// The geometry of levels and tiles, at the sizes where rounding matters.
#include <gtest/gtest.h>

#include "core/tiles/tile_grid.h"

namespace {

using oxim::kTileSize;
using oxim::Rect;
using oxim::Size;
using oxim::TileGrid;
using oxim::TileSpan;

TEST(TileGridTest, LevelsHalveRoundingUpUntilOneTileHoldsThePicture) {
    const TileGrid grid({40000, 20001});
    EXPECT_EQ(grid.levelSize(0), (Size{40000, 20001}));
    EXPECT_EQ(grid.levelSize(1), (Size{20000, 10001}));
    EXPECT_EQ(grid.levelSize(3), (Size{5000, 2501}));
    EXPECT_EQ(grid.levelSize(5), (Size{1250, 626}));
    // Level 7 is 313 x 157, still wider than a tile of 256, so one more halving is needed.
    ASSERT_EQ(grid.levels(), 9);
    EXPECT_EQ(grid.levelSize(8), (Size{157, 79}));  // the first to fit one tile
    EXPECT_EQ(TileGrid({256, 256}).levels(), 1);
    EXPECT_EQ(TileGrid({257, 1}).levels(), 2);
    EXPECT_EQ(TileGrid({1, 1}).levels(), 1);
}

TEST(TileGridTest, TilesAtTheEdgesHoldWhatIsLeft) {
    const TileGrid grid({1000, 600});  // 4 x 3 tiles at level 0, 2 x 2 at level 1
    EXPECT_EQ(grid.columns(0), 4);
    EXPECT_EQ(grid.rows(0), 3);
    // The last column starts at 3 * 256 = 768 and the last row at 512, leaving 1000 - 768 = 232 by
    // 600 - 512 = 88.
    EXPECT_EQ(grid.tileRect({0, 3, 2}), (Rect{768, 512, 232, 88}));
    EXPECT_EQ(grid.tileRect({1, 1, 1}), (Rect{256, 256, 244, 44}));
    // Spans exclude their end column and row: pixels 255 and 256 lie in columns 0 and 1, so the
    // end column is 2.
    EXPECT_EQ(grid.covering(0, {255, 0, 2, 1}), (TileSpan{0, 0, 0, 2, 1}));
    EXPECT_EQ(grid.covering(0, {-50, -50, 5000, 5000}), (TileSpan{0, 0, 0, 4, 3}));
    // The last pixel column is 999, so an area starting at 1000 touches no tile.
    EXPECT_TRUE(grid.covering(0, {1000, 0, 10, 10}).empty());
    EXPECT_TRUE(grid.covering(0, {10, 10, 0, 10}).empty());
    EXPECT_EQ(grid.spanRect({0, 2, 1, 4, 3}), (Rect{512, 256, 488, 344}));
    EXPECT_TRUE(TileSpan({0, 2, 1, 4, 3}).contains({0, 3, 2}));
    EXPECT_FALSE(TileSpan({0, 2, 1, 4, 3}).contains({1, 3, 2}));
    // Column 4 is the excluded end of the span.
    EXPECT_FALSE(TileSpan({0, 2, 1, 4, 3}).contains({0, 4, 2}));
}

TEST(TileGridTest, APictureIsDrawnFromTheSmallestLevelAtLeastItsSize) {
    const TileGrid grid({40000, 20000});
    struct Case {
        Size scaled;
        int level;
    };
    // One pixel more than a level has moves the choice to the next larger one: 1251 exceeds level
    // 5's 1250, so level 4 is used. Sizes above the picture's own stay at level 0. For 100 x
    // 19000, level 1 is just 10000 tall.
    const Case cases[] = {
        {{40000, 20000}, 0}, {{80000, 40000}, 0}, {{20001, 10000}, 0}, {{20000, 10000}, 1},
        {{10000, 5000}, 2},  {{1200, 600}, 5},    {{1251, 100}, 4},    {{1, 1}, grid.levels() - 1},
        {{100, 19000}, 0},  // a stretched picture: the taller side decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scaled.width) + " x " + std::to_string(c.scaled.height));
        EXPECT_EQ(grid.levelFor(c.scaled), c.level);
    }
}

}  // namespace
