// Buffers of pages past the tile limit: held in parts with their full size, an overview as their
// picture, tiles told to listeners as they come; progressive JPEGs whose coefficients pass the
// limit fail plainly; pages below the limit decode whole.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "core/codec_registry.h"
#include "core/engine.h"
#include "core/tiles/tiled_picture.h"
#include "support/codec_harness.h"
#include "support/test_images.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;

// Either bit ends a wait, so a decode that fails is seen at once and not only when the 10 s run
// out.
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;
constexpr uint64_t kOneMiB = uint64_t(1) << 20;

class EnginePartsTest : public ::testing::Test {
  protected:
    // The engine is one instance for the whole process, so this limit holds for whatever runs
    // until TearDown() sets 256 MiB.
    void SetUp() override { engine.setTileLimit(kOneMiB); }
    void TearDown() override {
        engine.setChangeListener(nullptr);
        for (int b : used) engine.release(b);
        engine.setTileLimit(uint64_t(256) << 20);
    }
    int buffer() {
        used.push_back(engine.uniqueBuffer());
        return used.back();
    }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, bytes);
        return path;
    }

    Engine& engine = Engine::instance();
    oxtest::TempDir dir;
    std::vector<int> used;
};

TEST_F(EnginePartsTest, APagePastTheLimitKeepsItsSizeWithAnOverviewAsItsPicture) {
    // 2400 x 1200 RGB is 8.2 MiB; shown in a view of 300 x 200 its overview is 1/8, 300 x 150.
    const std::string path = file("big.jpg", oxtest::makeJpeg(2400, 1200, oxtest::photoPattern));
    const int b = buffer();
    // The hint goes in before the define, since a worker may settle the size of the overview as
    // soon as the buffer is defined.
    engine.setDisplayHint(b, {300, 200, 0, 0});
    engine.define(b, path, 0);
    // 7 is defined (1), opened (2) and decoded (4) together; comparing the whole value also rules
    // out the error and decoding bits.
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    const oxim::BufferSnapshot s = engine.snapshot(b);
    EXPECT_EQ(s.info.width, 2400);
    EXPECT_EQ(s.info.height, 1200);
    ASSERT_TRUE(s.tiles);
    // Each level halves the sides: fitting 2400 x 1200 into 300 x 200 takes min(300/2400,
    // 200/1200) = 1/8, which is three halvings.
    EXPECT_EQ(s.tiles->overviewLevel(), 3);
    ASSERT_TRUE(s.raster);
    EXPECT_EQ(s.raster->width(), 300);
    EXPECT_EQ(s.raster->height(), 150);
    EXPECT_EQ(s.progress.rowEnd, 150);
    EXPECT_FALSE(s.preview);
    // The overview is the page decoded at 1/8.
    const auto eighth = oxtest::decodeJpegReduced(oxtest::readFileBytes(path), 3);
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 300; x += 5)
            ASSERT_EQ(s.raster->argbAt(x, y), eighth.raster->argbAt(x, y)) << x << "," << y;

    // Defined again, the buffer holds another picture, and the old one decodes nothing more.
    engine.define(b, path, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    // The snapshot s still holds the old picture, so a new one cannot sit at the same address and
    // pass for it.
    EXPECT_NE(engine.snapshot(b).tiles, s.tiles);
    const uint64_t serial = s.tiles->serial();
    s.tiles->show(1, {0, 0, 0, 2, 2});
    EXPECT_FALSE(s.tiles->tile({0, 0, 0}));
    EXPECT_EQ(s.tiles->serial(), serial);
}

TEST_F(EnginePartsTest, TilesThatComeAreToldToTheListenerOfTheirBuffer) {
    const std::string path = file("big.jpg", oxtest::makeJpeg(2400, 1200, oxtest::photoPattern));
    const int b = buffer();
    engine.define(b, path, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    std::mutex mutex;
    std::condition_variable told;
    int reports = 0;
    engine.setChangeListener([&](int changed) {
        if (changed != b) return;
        std::lock_guard lock(mutex);
        ++reports;
        told.notify_all();
    });
    const auto picture = engine.snapshot(b).tiles;
    ASSERT_TRUE(picture);
    // The ends are exclusive, as the loops below show: 3 columns by 2 rows, six tiles in all.
    const oxim::TileSpan span{0, 3, 1, 6, 3};
    // The tiles may come at any time after this call; the wait tests its condition before it first
    // sleeps, so those that come in between are not missed.
    picture->show(1, span);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, 10s, [&] {
        for (int r = span.row0; r < span.row1; ++r)
            for (int c = span.column0; c < span.column1; ++c)
                if (!picture->tile({0, c, r})) return false;
        return true;
    }));
    EXPECT_GE(reports, 1);
    // The listener takes this mutex too, so a report made from within the next call would block
    // for ever if it were still held here.
    lock.unlock();
    picture->show(1, {});
}

TEST_F(EnginePartsTest, ATiledTiffPastTheLimitGivesTilesOfItsPixels) {
    const auto bytes = oxtest::makeRgbTiff(1100, 700, oxtest::photoPattern, 128);
    const std::string path = file("tiles.tif", bytes);
    // The reference comes straight from the codec, without the engine and its limit; 1100 x 700 x
    // 3 bytes is 2.2 MiB, so the engine goes to tiles.
    const auto whole = oxtest::decodeBytes(oxim::tiffCodec(), bytes);
    const int b = buffer();
    engine.define(b, path, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    const auto picture = engine.snapshot(b).tiles;
    ASSERT_TRUE(picture);
    oxim::TiledPicture::Tiles tiles;
    ASSERT_TRUE(picture->decodeNow({0, 1, 1, 5, 3}, tiles).ok());
    for (const auto& [key, tile] : tiles) {
        // Pixel (x, y) of a tile is pixel (r.x + x, r.y + y) of the page, and the loops stay
        // within the size the grid gives for this tile.
        const oxim::Rect r = picture->grid().tileRect(key);
        for (int y = 0; y < r.height; y += 3)
            for (int x = 0; x < r.width; x += 3)
                ASSERT_EQ(tile->argbAt(x, y), whole.raster->argbAt(r.x + x, r.y + y));
    }
}

// The block count is 125 x 100 = 12500 for luma and 63 x 50 = 3150 for each of the two chroma
// planes, 18800 together; at 64 coefficients of 2 bytes that is 2,406,400 bytes, the 2.3 MiB of
// the message.
TEST_F(EnginePartsTest, AProgressiveJpegWhoseCoefficientsPassTheLimitFailsWithItsSize) {
    oxtest::JpegMaking progressive;
    progressive.progressive = true;
    // 1000 x 800 at 4:2:0: 18800 blocks of coefficients, 2.3 MiB, more than the 1 MiB limit.
    const std::string path =
        file("prog.jpg", oxtest::makeJpeg(1000, 800, oxtest::photoPattern, progressive));
    const int b = buffer();
    engine.define(b, path, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s) & oxim::kStatusError, oxim::kStatusError);
    const oxim::BufferSnapshot s = engine.snapshot(b);
    EXPECT_EQ(s.code, int(oxim::ErrorCode::TooLarge));
    EXPECT_EQ(s.message,
              "image too large: 1000 x 800 progressive JPEG needs 2.3 MiB for its coefficients, "
              "more than the limit of 1.0 MiB for a picture");
    EXPECT_EQ(s.info.width, 1000) << "the header is known all the same";

    // Within a larger limit it decodes whole, as it always did.
    engine.setTileLimit(uint64_t(16) << 20);
    // The same buffer is used again: a new define clears the error of the last one, as the 7 below
    // shows.
    engine.define(b, path, 0);
    ASSERT_EQ(engine.waitForStatus(b, kDone, 10s), 7u);
    EXPECT_FALSE(engine.snapshot(b).tiles);
}

}  // namespace
