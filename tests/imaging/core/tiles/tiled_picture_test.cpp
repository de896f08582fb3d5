// A JPEG held in parts: every level decoded in parts against the page decoded whole at that
// scale, tiles as parts of their level, the tiles a view shows decoded in the background and
// held while shown, and drawing from tiles against drawing the level decoded whole.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/codec_registry.h"
#include "core/codecs/jpeg_regions.h"
#include "core/tiles/box_reducer.h"
#include "core/tiles/level_decoder.h"
#include "core/tiles/tile_render.h"
#include "core/tiles/tiled_picture.h"
#include "support/codec_harness.h"
#include "support/test_images.h"

namespace {

using namespace std::chrono_literals;
using oxim::Rect;
using oxim::TileKey;
using oxim::TileSpan;
using Bytes = std::vector<uint8_t>;

// 256 MiB, well above the 7.3 MB or so that the whole test page takes at three bytes a pixel.
constexpr uint64_t kRoomy = uint64_t(256) << 20;
// 2200 x 1100: nine by five tiles at full size, and a level past the decoder's 1/8 (the fifth
// fits one tile).
constexpr int kWidth = 2200, kHeight = 1100;

uint32_t photo(int x, int y) {
    return oxtest::photoPattern(x, y);
}

// Encoded once, on the first call, and then shared: sources and copies of them hold references to
// the same constant bytes.
const std::shared_ptr<const Bytes>& jpeg() {
    static const auto bytes =
        std::make_shared<const Bytes>(oxtest::makeJpeg(kWidth, kHeight, photo));
    return bytes;
}

// A failed layout is recorded as a test failure, but the layout is returned all the same and the
// caller goes on with it.
oxim::RegionLayout layoutOf(oxim::ByteSource& source, const oxim::RegionCodec& codec) {
    oxim::RegionLayout layout;
    EXPECT_TRUE(codec.layout(source, 0, kRoomy, layout).ok());
    return layout;
}

// A source over bytes that fails every read past `failFrom`, and whose copies do too.
class FailingSource final : public oxim::ByteSource {
  public:
    FailingSource(std::shared_ptr<const Bytes> bytes, uint64_t failFrom)
        : bytes_(std::move(bytes)), failFrom_(failFrom) {}
    uint64_t size() const override { return bytes_->size(); }
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        // All or nothing: a read that starts before the limit but runs past it fails as a whole
        // and leaves the buffer untouched.
        if (offset + count > failFrom_) return -1;
        // The inner min keeps the subtraction from wrapping round when the offset is past the end.
        // A read that crosses the end comes back short.
        const size_t n = std::min<uint64_t>(count, bytes_->size() - std::min(offset, size()));
        std::memcpy(buffer, bytes_->data() + offset, n);
        return int64_t(n);
    }
    std::unique_ptr<oxim::ByteSource> clone() const override {
        return std::make_unique<FailingSource>(bytes_, failFrom_);
    }

  private:
    std::shared_ptr<const Bytes> bytes_;
    uint64_t failFrom_;
};

// Threads for the picture's background work, joined at the end; and a wait for its news.
class Background {
  public:
    ~Background() { finish(); }
    // Waits for the work started so far to end.
    void finish() {
        // The threads are taken out under the lock but joined outside it. Their tasks call
        // changed() and may call run(), which need the same mutex, so joining with it held would
        // deadlock. A thread added after the swap stays in threads_ for the next call.
        std::vector<std::thread> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(threads_);
        }
        for (std::thread& t : all) t.join();
    }
    // Gives each task a thread of its own. Threads whose task has ended stay in threads_ until
    // finish() joins them.
    void run(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        ++started;
        threads_.emplace_back(std::move(task));
    }
    // The picture's state changes outside this mutex, while waitFor tests its condition under it.
    // Taking the lock here keeps the notification from falling between a waiter's test and its
    // sleep, where it would be lost. It has to be called after the change it announces.
    void changed() {
        std::lock_guard lock(mutex_);
        news_.notify_all();
    }
    // The condition runs with mutex_ held, so it must not call run(), changed() or finish(), which
    // would lock it again. It does ask the picture for tiles; a picture that called changed()
    // while holding a lock those queries need would deadlock with it. False means the condition
    // still did not hold after 20 seconds.
    bool waitFor(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex_);
        return news_.wait_for(lock, 20s, condition);
    }
    // Counts tasks ever started and does not go down when they end, so an unchanged value shows
    // that no new work was handed over.
    int started = 0;

  private:
    std::mutex mutex_;
    std::condition_variable news_;
    std::vector<std::thread> threads_;
};

// A picture with what it depends on. The order of the members matters: they are destroyed in
// reverse, so once the destructor has let go of the picture, Background joins its threads while
// the cache they may use still exists. The setup keeps pointers to this object, which must
// therefore stay where it was built.
struct Held {
    oxim::TileCache cache{kRoomy};
    Background background;
    std::shared_ptr<oxim::TiledPicture> picture;

    explicit Held(std::unique_ptr<oxim::ByteSource> source = nullptr, size_t cacheBytes = kRoomy,
                  int overviewLevel = 4, const oxim::RegionCodec* codec = &oxim::jpegRegions()) {
        if (!source) source = std::make_unique<oxim::MemorySource>(jpeg());
        cache.setBudget(cacheBytes);
        oxim::TiledPicture::Setup setup;
        setup.codec = codec;
        // Has to come before the source is moved into the setup on the next line.
        setup.layout = layoutOf(*source, *codec);
        setup.source = std::move(source);
        setup.workingLimit = kRoomy;
        setup.overviewLevel = overviewLevel;
        setup.cache = &cache;
        setup.memory = std::make_shared<oxim::PictureMemory>(kRoomy);
        setup.run = [this](std::function<void()> task) { background.run(std::move(task)); };
        setup.changed = [this] { background.changed(); };
        picture = oxim::TiledPicture::make(std::move(setup));
    }
    ~Held() { picture.reset(); }  // before the threads that may hold it are joined

    // True when each tile of the span can be had right now; it starts no decoding. The end column
    // and row are excluded, and an empty span gives true.
    bool allAtHand(const TileSpan& span) const {
        for (int r = span.row0; r < span.row1; ++r)
            for (int c = span.column0; c < span.column1; ++c)
                if (!picture->tile({span.level, c, r})) return false;
        return true;
    }
};

std::unique_ptr<oxim::Raster> newRaster(oxim::Size size, oxim::PixelFormat format,
                                        std::vector<uint32_t> palette = {}) {
    oxim::AllocationError error;
    auto raster = oxim::allocateRaster(size.width, size.height, format, SIZE_MAX, error);
    raster->palette = std::move(palette);
    return raster;
}

// The level decoded whole, in parts.
std::unique_ptr<oxim::Raster> levelInParts(const oxim::TiledPicture& picture, int level,
                                           std::vector<int>* reports = nullptr,
                                           const oxim::RegionCodec& codec = oxim::jpegRegions(),
                                           std::shared_ptr<const Bytes> bytes = jpeg()) {
    // Reads through a source of its own and takes just the layout and grid from the picture, so
    // the result owes nothing to the picture's tiles or cache and can serve as a reference for
    // them.
    oxim::MemorySource source(std::move(bytes));
    const oxim::PagePartsSource page{codec, source, 0, picture.layout(), picture.grid(), kRoomy};
    auto raster = newRaster(picture.grid().levelSize(level), levelFormat(picture.layout(), level),
                            levelPalette(picture.layout(), level));
    // The first callback records the row counts it is given, for the test that checks that they do
    // not fall and end at the level's height.
    const oxim::DecodeError error = decodeLevel(
        page, level, *raster,
        [&](int rows) {
            if (reports) reports->push_back(rows);
            return true;
        },
        [] { return true; });
    EXPECT_TRUE(error.ok()) << error.text;
    return raster;
}

// `from` shrunk whole by the box filter, by 2^shift.
std::unique_ptr<oxim::Raster> boxed(const oxim::Raster& from, int shift) {
    // Feeds the rows in order from the top; add() answers null until a row of squares is complete,
    // and the rows gathered so far are counted to place the next one.
    oxim::BoxReducer reducer(from.format(), from.palette, shift, from.width());
    const int f = 1 << shift;
    auto out = newRaster({reducer.width(), (from.height() + f - 1) / f}, reducer.format(),
                         oxim::BoxReducer::reducedPalette(reducer.format()));
    int rows = 0;
    for (int y = 0; y < from.height(); ++y)
        if (const uint8_t* row = reducer.add(from.row(y)))
            std::memcpy(out->row(rows++), row, out->stride());
    // Rows left over when the height is not a multiple of f make one last part row. When f divides
    // the height there is none, hence the null check.
    if (const uint8_t* row = reducer.flush()) std::memcpy(out->row(rows++), row, out->stride());
    return out;
}

// The page decoded whole at 1/8 and shrunk by the box filter to `level`.
std::unique_ptr<oxim::Raster> boxedFromAnEighth(int level) {
    // Shift 3 is the 1/8 scale, 275 x 138 here, and the box filter does the rest. For level 4 that
    // is one more halving, to 138 x 69.
    return boxed(*oxtest::decodeJpegReduced(*jpeg(), 3).raster, level - 3);
}

::testing::AssertionResult samePixels(const oxim::Raster& a, const oxim::Raster& b, Rect area) {
    // The top left pixel of a is matched with the corner of the area in b, so a tile can be held
    // against its whole level. Pixels of a beyond the area are not looked at, which is why callers
    // check the sizes separately. It stops at the first difference and names its place in b.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (a.argbAt(x, y) != b.argbAt(area.x + x, area.y + y))
                return ::testing::AssertionFailure()
                       << "pixel (" << area.x + x << ", " << area.y + y << "): " << std::hex
                       << a.argbAt(x, y) << " for " << b.argbAt(area.x + x, area.y + y);
    return ::testing::AssertionSuccess();
}

TEST(TiledPictureTest, EveryLevelDecodedInPartsIsThePageAtThatScale) {
    Held held;
    // The widths go 2200, 1100, 550, 275, 138, and the last is the first to fit a tile of 256.
    ASSERT_EQ(held.picture->grid().levels(), 5);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::vector<int> reports;
        const auto parts = levelInParts(*held.picture, level, &reports);
        // The JPEG decoder yields levels 0 to 3 directly, as scales 1 to 1/8; beyond that the
        // reference has to be reduced further.
        const auto whole = level <= 3 ? oxtest::decodeJpegReduced(*jpeg(), level).raster
                                      : boxedFromAnEighth(level);
        ASSERT_EQ(parts->width(), whole->width());
        ASSERT_EQ(parts->height(), whole->height());
        EXPECT_TRUE(samePixels(*parts, *whole, {0, 0, whole->width(), whole->height()}));
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), whole->height());
    }
}

// TIFF files reduce by the box filter alone; tiled ones are decoded in groups of tile columns,
// striped ones a band of whole rows at a time.
TEST(TiledPictureTest, TiffLevelsAndTilesAreThePageDecodedWholeAndShrunk) {
    const oxim::RegionCodec& tiff = *oxim::tiffCodec().regions();
    // A tile size of 0 asks for a striped file.
    for (const int tileSize : {128, 0}) {
        SCOPED_TRACE(tileSize ? "tiled" : "striped");
        const auto bytes =
            std::make_shared<const Bytes>(oxtest::makeRgbTiff(1100, 600, photo, tileSize, 16));
        const auto whole = oxtest::decodeBytes(oxim::tiffCodec(), *bytes);
        ASSERT_TRUE(whole.error.ok()) << whole.error.text;
        Held held(std::make_unique<oxim::MemorySource>(bytes), kRoomy, 3, &tiff);
        // Striped files have no columns to choose from, so their unit spans the full 1100 pixels
        // of the page.
        EXPECT_EQ(held.picture->layout().unit.width, tileSize ? tileSize : 1100);
        ASSERT_EQ(held.picture->grid().levels(), 4);
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            // Level 0 is the decoded page itself. The shrunk raster needs a name of its own
            // because the reference below points into it and must stay valid through the loop.
            const auto shrunk = level == 0 ? nullptr : boxed(*whole.raster, level);
            const oxim::Raster& reference = level == 0 ? *whole.raster : *shrunk;
            const auto parts = levelInParts(*held.picture, level, nullptr, tiff, bytes);
            ASSERT_EQ(parts->width(), reference.width());
            EXPECT_TRUE(
                samePixels(*parts, reference, {0, 0, reference.width(), reference.height()}));
            const TileSpan all{level, 0, 0, held.picture->grid().columns(level),
                               held.picture->grid().rows(level)};
            oxim::TiledPicture::Tiles tiles;
            ASSERT_TRUE(held.picture->decodeNow(all, tiles).ok());
            // Tiles are compared at their place in the level, so a tile with the right pixels
            // under the wrong key fails as well.
            for (const auto& [key, tile] : tiles)
                EXPECT_TRUE(samePixels(*tile, reference, held.picture->grid().tileRect(key)));
        }
    }
}

TEST(TiledPictureTest, TilesAreThePartsOfTheirLevel) {
    Held held;
    // The first span runs to the right and bottom edges of level 0, where the corner tile is just
    // 152 x 76: 2200 - 8 * 256 by 1100 - 4 * 256. The last is the single tile of the top level.
    for (const TileSpan span : {TileSpan{0, 3, 1, 9, 5}, TileSpan{1, 0, 0, 5, 3},
                                TileSpan{2, 1, 0, 3, 2}, TileSpan{4, 0, 0, 1, 1}}) {
        SCOPED_TRACE("level " + std::to_string(span.level));
        const auto whole = levelInParts(*held.picture, span.level);
        oxim::TiledPicture::Tiles tiles;
        ASSERT_TRUE(held.picture->decodeNow(span, tiles).ok());
        // Both ends are exclusive, so the first span has (9 - 3) * (5 - 1) = 24 tiles.
        EXPECT_EQ(tiles.size(), size_t((span.column1 - span.column0) * (span.row1 - span.row0)));
        for (const auto& [key, tile] : tiles) {
            const Rect r = held.picture->grid().tileRect(key);
            ASSERT_EQ(tile->width(), r.width);
            ASSERT_EQ(tile->height(), r.height);
            EXPECT_TRUE(samePixels(*tile, *whole, r)) << key.column << ", " << key.row;
        }
    }
    EXPECT_EQ(held.background.started, 0) << "decoding now needs no background";
}

TEST(TiledPictureTest, ShownTilesArriveInTheBackgroundAndAreHeldWhileShown) {
    Held held(nullptr, /*cacheBytes=*/0);  // nothing but the shown tiles is kept
    const TileSpan first{0, 2, 1, 5, 3}, second{1, 0, 0, 2, 1};
    // Read before show(), since tiles may arrive as soon as it has been called.
    const uint64_t before = held.picture->serial();
    held.picture->show(1, first);
    ASSERT_TRUE(held.background.waitFor([&] { return held.allAtHand(first); }));
    EXPECT_GT(held.picture->serial(), before);

    // The same viewer number, so this replaces what viewer 1 showed before instead of adding to
    // it. With no cache budget, nothing else keeps the first tiles.
    held.picture->show(1, second);
    ASSERT_TRUE(held.background.waitFor([&] { return held.allAtHand(second); }));
    EXPECT_FALSE(held.picture->tile({0, 2, 1})) << "a tile no longer shown is let go";

    // Two viewers: the tiles of both stay.
    held.picture->show(2, first);
    ASSERT_TRUE(held.background.waitFor([&] { return held.allAtHand(first); }));
    EXPECT_TRUE(held.allAtHand(second));
    // An empty span withdraws a viewer. Once both have gone, no one holds the tiles and they are
    // dropped.
    held.picture->show(1, {});
    held.picture->show(2, {});
    EXPECT_FALSE(held.picture->tile({1, 0, 0}));
}

TEST(TiledPictureTest, CachedTilesShowAgainWithoutDecoding) {
    Held held;
    // The two spans share no tile, so while b is shown the cache alone keeps those of a.
    const TileSpan a{0, 0, 0, 3, 2}, b{0, 5, 3, 9, 5};
    held.picture->show(1, a);
    ASSERT_TRUE(held.background.waitFor([&] { return held.allAtHand(a); }));
    held.picture->show(1, b);
    ASSERT_TRUE(held.background.waitFor([&] { return held.allAtHand(b); }));
    const uint64_t serial = held.picture->serial();
    const int started = held.background.started;
    held.picture->show(1, a);
    // Checked at once, without waiting: cached tiles must be at hand by the time show() returns,
    // with no task started and no change of serial.
    EXPECT_TRUE(held.allAtHand(a));
    EXPECT_EQ(held.picture->serial(), serial);
    EXPECT_EQ(held.background.started, started);
    EXPECT_GT(held.cache.bytes(), 0u);
    // A task may still own a reference to the picture. Without this wait, reset() might not
    // release the last one, and the cache could still hold bytes when it is checked.
    held.background.finish();  // its work done, nothing but this holds the picture
    held.picture.reset();
    EXPECT_EQ(held.cache.bytes(), 0u) << "a picture let go takes its tiles with it";
}

TEST(TiledPictureTest, TilesThatCannotBeReadAreGivenUpAndACancelledPictureDecodesNothing) {
    // The first quarter of the file reads; the tiles at the bottom need more.
    Held broken(std::make_unique<FailingSource>(jpeg(), jpeg()->size() / 4));
    // The lowest row of tiles, pixel rows 1024 to 1099. JPEG data is stored from the top down, so
    // reaching them takes reads past the first quarter.
    const TileSpan bottom{0, 0, 4, 2, 5};
    broken.picture->show(1, bottom);
    ASSERT_TRUE(broken.background.waitFor([&] { return broken.picture->failed({0, 1, 4}); }));
    EXPECT_FALSE(broken.picture->tile({0, 1, 4}));
    oxim::TiledPicture::Tiles tiles;
    // A tile that was not in the span shown above, so the error does not come from a tile already
    // marked as failed.
    EXPECT_EQ(broken.picture->decodeNow({0, 8, 4, 9, 5}, tiles).code, oxim::ErrorCode::ReadFailed);

    Held cancelled;
    // Cancelled before anything is shown, so show() must not hand over a single task.
    cancelled.picture->cancel();
    cancelled.picture->show(1, {0, 0, 0, 2, 2});
    EXPECT_EQ(cancelled.background.started, 0);
}

// The scaled size is that of the picture before it is turned: 990 x 495 with one quarter turn is
// shown 495 wide and 990 tall, and areas are given in those turned coordinates.
oxim::RenderRequest specOf(oxim::Size scaled, int turns, bool mirror, oxim::Sampling sampling) {
    oxim::RenderRequest request;
    request.scaled = scaled;
    request.quarterTurns = turns;
    request.mirrorH = mirror;
    request.sampling = sampling;
    return request;
}

// Drawn from tiles, the pixels are those drawn from the level decoded whole, whatever the
// scale, turn and filter; without the tiles, the overview stands in and says so.
TEST(TiledPictureTest, DrawingFromTilesIsDrawingTheLevelDecodedWhole) {
    Held held;
    // Level 4 is also the overview level Held sets up by default.
    const auto overview = levelInParts(*held.picture, 4);
    struct Case {
        const char* name;
        oxim::RenderRequest request;
        Rect area;  // shown coordinates
        int level;
    };
    // The expected level is the smallest one at least as large as the scaled size: 660 x 330 is
    // more than level 2's 550 x 275, so it is drawn from level 1, while 550 x 275 matches level 2
    // exactly. Enlarging to 150 % can use nothing better than level 0.
    const Case cases[] = {
        {"100 %",
         specOf({kWidth, kHeight}, 0, false, oxim::Sampling::Smooth),
         {700, 300, 900, 500},
         0},
        {"25 %", specOf({550, 275}, 0, false, oxim::Sampling::Smooth), {0, 0, 550, 275}, 2},
        {"30 %, nearest",
         specOf({660, 330}, 0, false, oxim::Sampling::Nearest),
         {13, 7, 600, 300},
         1},
        {"45 %, turned and mirrored",
         specOf({990, 495}, 1, true, oxim::Sampling::Smooth),
         {100, 200, 395, 700},
         1},
        {"150 %", specOf({3300, 1650}, 2, false, oxim::Sampling::Smooth), {1000, 600, 520, 530}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(oxim::drawingLevel(*held.picture, c.request), c.level);
        // The span has to take in all the pixels the filter reads for this area, or part of the
        // drawing would fall back on the overview and be reported as provisional.
        const TileSpan span = oxim::tilesFor(*held.picture, c.level, c.request, c.area);
        oxim::TiledPicture::Tiles tiles;
        ASSERT_TRUE(held.picture->decodeNow(span, tiles).ok());
        const size_t stride = size_t(c.area.width);
        // The buffers start with different values, so a pixel that neither drawing writes shows up
        // as a difference instead of passing as equal.
        std::vector<uint32_t> fromTiles(stride * size_t(c.area.height), 1);
        std::vector<uint32_t> fromWhole(fromTiles.size(), 2);
        // The tiles just decoded are handed in directly, since nothing has been shown and the
        // picture holds none for a viewer.
        const auto provisional = oxim::renderTiles(*held.picture, c.level, *overview, c.request,
                                                   c.area, fromTiles.data(), stride, &tiles);
        EXPECT_TRUE(provisional.empty());
        const auto whole = levelInParts(*held.picture, c.level);
        oxim::renderArea(*whole, 0, whole->height(), c.request, c.area, fromWhole.data(), stride);
        EXPECT_EQ(fromTiles, fromWhole);

        // A picture that has no tiles at hand draws the overview.
        Held bare;
        // Nothing is shown or decoded for this picture, and no tiles are passed to renderTiles
        // below. The buffer fromWhole is used again, now for the overview drawn on its own.
        std::vector<uint32_t> fromOverview(fromTiles.size(), 3);
        oxim::renderArea(*overview, 0, overview->height(), c.request, c.area, fromWhole.data(),
                         stride);
        const auto stand = oxim::renderTiles(*bare.picture, c.level, *overview, c.request, c.area,
                                             fromOverview.data(), stride);
        // The area returned tells the caller what was drawn from the overview and has to be drawn
        // again once its tiles arrive.
        EXPECT_FALSE(stand.empty());
        EXPECT_EQ(fromOverview, fromWhole);
    }
}

}  // namespace
