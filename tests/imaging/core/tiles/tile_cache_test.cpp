// The cache of tiles shown last: least recently used out first, within its bytes, and a
// picture's tiles gone with it.
#include <gtest/gtest.h>

#include "core/tiles/tile_cache.h"

namespace {

using oxim::TileKey;

std::shared_ptr<const oxim::Raster> tileOf(int width, int height = 1) {
    oxim::AllocationError error;
    return oxim::allocateRaster(width, height, oxim::PixelFormat::Indexed8, SIZE_MAX, error);
}

TEST(TileCacheTest, TheLeastRecentlyUsedGoFirstOnceTheBytesPassTheBudget) {
    oxim::TileCache cache(300);  // rows of 100 pixels take 100 bytes: three tiles fit
    const TileKey a{0, 0, 0}, b{0, 1, 0}, c{0, 2, 0}, d{0, 3, 0};
    cache.insert(1, a, tileOf(100));
    cache.insert(1, b, tileOf(100));
    cache.insert(1, c, tileOf(100));
    EXPECT_EQ(cache.bytes(), 300u);
    EXPECT_TRUE(cache.find(1, a));  // now the most recent
    cache.insert(1, d, tileOf(100));
    EXPECT_TRUE(cache.find(1, a));
    EXPECT_FALSE(cache.find(1, b));
    EXPECT_TRUE(cache.find(1, c));
    EXPECT_TRUE(cache.find(1, d));
    EXPECT_EQ(cache.bytes(), 300u);

    // The same key again replaces the tile; a tile still used elsewhere lives on.
    const auto kept = cache.find(1, c);
    cache.insert(1, c, tileOf(200));
    EXPECT_EQ(cache.find(1, c)->width(), 200);
    EXPECT_EQ(kept->width(), 100);
    EXPECT_LE(cache.bytes(), 300u);

    cache.setBudget(0);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_FALSE(cache.find(1, c));
}

TEST(TileCacheTest, PicturesAreKeptApartAndForgottenWhole) {
    oxim::TileCache cache(size_t(1) << 20);
    const TileKey key{2, 1, 1};
    cache.insert(7, key, tileOf(10));
    cache.insert(8, key, tileOf(20));
    cache.insert(8, {0, 0, 0}, tileOf(30));
    EXPECT_EQ(cache.find(7, key)->width(), 10);
    EXPECT_EQ(cache.find(8, key)->width(), 20);
    cache.forget(8);
    EXPECT_FALSE(cache.find(8, key));
    EXPECT_FALSE(cache.find(8, {0, 0, 0}));
    EXPECT_TRUE(cache.find(7, key));
    EXPECT_EQ(cache.bytes(), 12u);  // rows padded to four bytes
    EXPECT_FALSE(cache.find(9, key));
}

}  // namespace
