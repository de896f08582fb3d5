// The IM_ functions as outside callers use them: status bits, texts, sizes, resources and
// painting into a QPainter.
#include "im_api.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <string>

#include "core/engine.h"
#include "core/tiles/tiled_picture.h"
#include "support/test_images.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Bit 4 marks a decoded picture and bit 8 a failed one. Waiting for either lets a failure end the
// wait at once instead of running into the timeout. A good decode ends at 7, that is 1 | 2 | 4.
constexpr uint32_t kDone = 4 | 8;

// Brackets each test with IM_Init and IM_DeInit. The directory is a member, so it is destroyed
// only after TearDown has shut the engine down.
class ImApi : public ::testing::Test {
  protected:
    void SetUp() override { IM_Init(0); }
    void TearDown() override {
        // A test that sets a throttle can leave early through a failed ASSERT; resetting it here
        // keeps the delay from slowing the shutdown and the tests that follow.
        oxim::Engine::instance().setDecodeThrottle(0us);
        IM_DeInit();
    }
    // Writes a 24-bit BMP into the test's directory and returns its path. xppm and yppm are the
    // resolution in pixels per metre.
    std::string image(const std::string& name, int w, int h,
                      const oxtest::PixelFunction& pixel = oxtest::testPattern, int xppm = 0,
                      int yppm = 0) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, oxtest::makeBmp24(w, h, pixel, xppm, yppm));
        return path;
    }
    // Blocks for at most ten seconds and returns the status bits, so callers compare with 7 for
    // success or mask with 8 for an expected failure.
    static int waitDone(int buffer) {
        return static_cast<int>(
            oxim::Engine::instance().waitForStatus(buffer, kDone, std::chrono::seconds(10)));
    }
    oxtest::TempDir dir;
};

TEST_F(ImApi, ADecodedBufferAnswersItsHeader) {
    const std::string path = image("a.bmp", 40, 30, oxtest::testPattern, 3937, 7874);
    const int b = IM_GetUniqueBuf();
    // A buffer number that has no picture yet answers 0 instead of failing.
    EXPECT_EQ(IM_SizeX(b), 0);
    ASSERT_EQ(IM_DefineImage(b, path.c_str()), 0);
    ASSERT_EQ(waitDone(b), 7);
    EXPECT_EQ(IM_BufStatus(b), 7);
    EXPECT_EQ(IM_RetCode(b), 0);
    EXPECT_EQ(IM_SizeX(b), 40);
    EXPECT_EQ(IM_SizeY(b), 30);
    EXPECT_EQ(IM_Colors(b), 16777216);
    EXPECT_EQ(IM_Pages(b), 1);
    EXPECT_EQ(IM_AspectX(b), 100);  // 3937 dots a metre: 100 dpi
    EXPECT_EQ(IM_AspectY(b), 200);
    // At 100:200 the pixels are twice as wide as tall: 40 x 15 shown.
    EXPECT_EQ(IM_GetWidth(b, 15), 40);
    // The height follows from the shown shape: 80 * 15 / 40 = 30. Once the aspect is set to
    // 100:100 the shape is 40 x 30, and the same width gives 80 * 30 / 40 = 60.
    EXPECT_EQ(IM_GetHeight(b, 80), 30);
    ASSERT_EQ(IM_SetAspect(b, 100, 100), 0);
    EXPECT_EQ(IM_GetHeight(b, 80), 60);
    // An empty path releases the picture, after which status and size read 0 again. Most tests end
    // this way.
    IM_DefineImage(b, "");
    EXPECT_EQ(IM_BufStatus(b), 0);
    EXPECT_EQ(IM_SizeX(b), 0);
}

TEST_F(ImApi, BadArgumentsAreRefused) {
    EXPECT_LT(IM_DefineImage(-1, "x"), 0);
    EXPECT_LT(IM_OpenEx(-1, "x", 0, 0, 0), 0);
    EXPECT_LT(IM_PaintDC(nullptr, 5, QRect(), QRect(), QRect(), 0), 0);
    // Queries on an unknown buffer give 0, while the calls above that act on bad arguments give a
    // negative result.
    EXPECT_EQ(IM_BufStatus(123456789), 0);
    EXPECT_EQ(IM_RetCode(123456789), 0);
    EXPECT_EQ(IM_DefineImage(IM_GetUniqueBuf(), nullptr), 0);  // a null path releases
}

TEST_F(ImApi, PictureMemoryIsSetInMebibytesAndZeroMeansHalfThePhysicalMemory) {
    oxim::PictureMemory& memory = oxim::Engine::instance().pictureMemory();
    EXPECT_EQ(IM_SetPictureMemory(64), 0);
    EXPECT_EQ(memory.limit(), uint64_t(64) << 20);
    // A refused value must leave the earlier limit in force, which the next line checks.
    EXPECT_EQ(IM_SetPictureMemory(-1), -1);
    EXPECT_EQ(memory.limit(), uint64_t(64) << 20);
    EXPECT_EQ(IM_SetPictureMemory(0), 0);
    EXPECT_EQ(memory.limit(), oxim::PictureMemory::defaultLimit());

    // A picture past it fails with its size; IM_GetMessage gives that text.
    IM_SetPictureMemory(1);
    const int b = IM_GetUniqueBuf();
    // The 24-bit picture takes 800 * 600 * 3 = 1,440,000 bytes, about 1.4 MiB, against a limit of
    // 1,048,576.
    IM_DefineImage(b, image("big.bmp", 800, 600).c_str());
    ASSERT_EQ(waitDone(b) & 8, 8);
    char text[256];
    IM_GetMessage(IM_RetCode(b), text, sizeof text);
    EXPECT_STREQ(text,
                 "image too large: 800 x 600 needs 1.4 MiB, more than the 1.0 MiB left of the "
                 "1.0 MiB for pictures");
    // The limit belongs to the engine that tests share through instance(), so the default is put
    // back here.
    IM_SetPictureMemory(0);
    IM_DefineImage(b, "");
}

TEST_F(ImApi, AFailureGivesItsOwnTextRightAfterItsCode) {
    const int b = IM_GetUniqueBuf();
    const std::string missing = dir.file("gone.tif");
    IM_DefineImage(b, missing.c_str());
    ASSERT_TRUE(waitDone(b) & 8);
    // The order matters: asking for the buffer's code first is what ties the next IM_GetMessage
    // for that code to this buffer's own text, with the path in it.
    const int code = IM_RetCode(b);
    EXPECT_EQ(code, 1);
    char text[256];
    EXPECT_GT(IM_GetMessage(code, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "file not found: " + missing);
    // Asked for a code on its own, the code's general text.
    const int other = IM_GetUniqueBuf();
    // Asking an unused buffer for its code moves the last query away from the failed one, so code
    // 3 then gets its general text.
    IM_RetCode(other);
    EXPECT_GT(IM_GetMessage(3, text, sizeof text), 0);
    EXPECT_STREQ(text, "not a supported image file");
    // Code 0 and an unknown code both return length 0, and the buffer ends up holding an empty
    // string rather than the previous text.
    EXPECT_EQ(IM_GetMessage(0, text, sizeof text), 0);
    EXPECT_EQ(IM_GetMessage(9999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(ImApi, FileNamesComeBackWholeOrCutAtTheBufferSize) {
    const int b = IM_GetUniqueBuf();
    // No such file is written; the name must come back whether or not the picture can be loaded.
    const std::string longName = dir.file(std::string(300, 'n') + "\xC3\xA9.bmp");
    IM_DefineImage(b, longName.c_str());
    char small[256];
    // The result is the full length in bytes, not the length copied, so a caller can see that the
    // name was cut and how much room it needs. Here 255 bytes and the terminator fit.
    const int length = IM_GetFilename(b, small, sizeof small);
    EXPECT_EQ(length, static_cast<int>(longName.size()));
    EXPECT_EQ(std::string(small), longName.substr(0, 255));
    // One byte more than the returned length, for the terminator. The comparison goes through
    // c_str() so that this extra byte does not count.
    std::string whole(length + 1, '\0');
    IM_GetFilename(b, whole.data(), length + 1);
    EXPECT_EQ(whole.c_str(), longName);
    // Never cut inside a UTF-8 sequence.
    const std::string accented = "/tmp/\xC3\xA9\xC3\xA9";
    IM_DefineImage(b, accented.c_str());
    char cut[8];
    // Seven bytes leave room for six of text. "/tmp/" takes five, and the sixth would be the first
    // half of a two-byte character, so it is dropped and the text ends after the slash.
    IM_GetFilename(b, cut, 7);
    EXPECT_STREQ(cut, "/tmp/");
    IM_DefineImage(b, "");
}

TEST_F(ImApi, OpenExKnowsPagesOnReturn) {
    const std::string path = image("p.bmp", 5, 4);
    const int b = IM_GetUniqueBuf();
    ASSERT_EQ(IM_OpenEx(b, path.c_str(), 0, 0, 0), 0);
    // There is no wait before this check. Status 3 means that the header is known, while bit 4 for
    // the decoded pixels is not yet set.
    EXPECT_EQ(IM_BufStatus(b), 3);
    EXPECT_EQ(IM_Pages(b), 1);
    EXPECT_EQ(IM_SizeX(b), 5);
    IM_DefineImage(b, "");
}

TEST_F(ImApi, ResourcesLoadByNumberOrName) {
    const int b = IM_GetUniqueBuf();
    // A number written as text after "#" names the same resource as the plain integer 1024 used
    // further down.
    ASSERT_EQ(IM_LoadRes(b, nullptr, "#1024", "#1024"), 0);
    EXPECT_EQ(IM_BufStatus(b), 7) << "loaded before the call returns";
    EXPECT_EQ(IM_SizeX(b), 32);
    ASSERT_EQ(IM_DefineImageRes(b, nullptr, 1024, 1024), 0);
    // IM_DefineImageRes, unlike IM_LoadRes, needs a wait before its result is read.
    EXPECT_EQ(waitDone(b), 7);
    EXPECT_EQ(IM_SizeY(b), 16);
    ASSERT_EQ(IM_LoadRes(b, nullptr, "SPLASH", "LOGO"), 0);
    EXPECT_EQ(IM_BufStatus(b), 7);
    // A missing resource is not reported by the return value, which is still 0. It shows in status
    // bit 8 and in code 1, the code a missing file also gets.
    ASSERT_EQ(IM_LoadRes(b, nullptr, 77, 1024), 0);
    EXPECT_TRUE(IM_BufStatus(b) & 8);
    EXPECT_EQ(IM_RetCode(b), 1);
    IM_DefineImage(b, "");
}

// --- Painting -------------------------------------------------------------------------------

constexpr QRgb kBackground = 0xFF0000FFu;
// Has no alpha byte, as the pixel functions return plain RGB; kBackground is a full ARGB value
// because it is compared with canvas pixels.
constexpr uint32_t kRed = 0xFF0000u;

// Gives the bounding box of the pixels that differ from the background, so gaps inside the box go
// unnoticed. An untouched canvas gives an empty rectangle.
QRect paintedArea(const QImage& canvas) {
    QRect area;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != kBackground) area |= QRect(x, y, 1, 1);
    return area;
}

// The flags use the alignment bits 1, 2, 4 and 8 for top, bottom, left and right, with 16 to
// stretch and 64 to grow; 0 shrinks and centres.
struct PaintCase {
    const char* name;
    int width, height;
    int flags;
    QRect expected;  // in the canvas; the 200 x 200 target lies at (10, 10)
};

class PaintPlacement : public ImApi, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintPlacement, LandsWhereFitAndAlignmentSay) {
    const auto& c = GetParam();
    const int b = IM_GetUniqueBuf();
    IM_DefineImage(b, image("i.bmp", c.width, c.height, [](int, int) { return kRed; }).c_str());
    ASSERT_EQ(waitDone(b), 7);
    // The canvas is 10 pixels larger than the target on each side, so paint that spills over the
    // edge widens the measured area and fails the test.
    QImage canvas(220, 220, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        const QRect target(10, 10, 200, 200);
        ASSERT_EQ(IM_PaintDC(&painter, b, target, QRect(0, 0, 200, 200), target, c.flags), 0);
    }
    EXPECT_EQ(paintedArea(canvas), c.expected);
    IM_DefineImage(b, "");
}

// A 300 x 100 picture shrinks to 200 wide and 100 * 200 / 300 = 67 high. Centring leaves (200 -
// 67) / 2 = 66 above it, so y is 10 + 66 = 76; at the bottom it is 10 + 133 = 143. Growing 50 x 40
// uses the smaller factor of 4 and 5, giving 200 x 160 at y = 10 + 20 = 30.
INSTANTIATE_TEST_SUITE_P(
    Target200, PaintPlacement,
    ::testing::Values(
        PaintCase{"wide_shrink", 300, 100, 0, QRect(10, 76, 200, 67)},
        PaintCase{"wide_shrink_top", 300, 100, 1, QRect(10, 10, 200, 67)},
        PaintCase{"wide_shrink_bottom", 300, 100, 2, QRect(10, 143, 200, 67)},
        PaintCase{"wide_shrink_left", 300, 100, 4, QRect(10, 76, 200, 67)},
        PaintCase{"wide_grow_bottom_right", 300, 100, 64 | 2 | 8, QRect(10, 143, 200, 67)},
        PaintCase{"wide_stretch", 300, 100, 16, QRect(10, 10, 200, 200)},
        PaintCase{"wide_stretch_top_left", 300, 100, 16 | 1 | 4, QRect(10, 10, 200, 200)},
        PaintCase{"tall_shrink", 100, 300, 0, QRect(76, 10, 67, 200)},
        PaintCase{"tall_shrink_left", 100, 300, 4, QRect(10, 10, 67, 200)},
        PaintCase{"tall_shrink_right", 100, 300, 8, QRect(143, 10, 67, 200)},
        PaintCase{"tall_grow_top", 100, 300, 64 | 1, QRect(76, 10, 67, 200)},
        PaintCase{"tall_stretch", 100, 300, 16, QRect(10, 10, 200, 200)},
        PaintCase{"small_shrink_keeps_size", 50, 40, 0, QRect(85, 90, 50, 40)},
        PaintCase{"small_shrink_bottom_right", 50, 40, 2 | 8, QRect(160, 170, 50, 40)},
        PaintCase{"small_grow_fills_width", 50, 40, 64, QRect(10, 30, 200, 160)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImApi, StretchIntoTheImagesOwnSizeCopiesPixelsOneToOne) {
    const int b = IM_GetUniqueBuf();
    IM_DefineImage(b, image("one.bmp", 37, 21).c_str());
    ASSERT_EQ(waitDone(b), 7);
    QImage canvas(50, 40, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
        const QRect target(5, 6, 37, 21);
        IM_PaintDC(&painter, b, target, QRect(0, 0, 37, 21), target, 16);
    }
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(canvas.pixel(x + 5, y + 6), 0xFF000000u | oxtest::testPattern(x, y))
                << x << "," << y;
    // The two probes lie just outside the target: column 4 is left of its first column 5, and
    // column 42 is the first past its right edge, as 5 + 37 = 42.
    EXPECT_EQ(canvas.pixel(4, 6), kBackground);
    EXPECT_EQ(canvas.pixel(42, 26), kBackground);
    IM_DefineImage(b, "");
}

TEST_F(ImApi, PaintingStaysInsideTheClip) {
    const int b = IM_GetUniqueBuf();
    IM_DefineImage(b, image("clip.bmp", 100, 100, [](int, int) { return kRed; }).c_str());
    ASSERT_EQ(waitDone(b), 7);
    QImage canvas(100, 100, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
        // The last rectangle limits the painting without moving or scaling the picture, which is
        // still laid out over the whole 100 x 100 target.
        IM_PaintDC(&painter, b, QRect(0, 0, 100, 100), QRect(), QRect(20, 30, 10, 5), 16);
    }
    EXPECT_EQ(paintedArea(canvas), QRect(20, 30, 10, 5));
    IM_DefineImage(b, "");
}

TEST_F(ImApi, WhileDecodingOnlyTheReadyRowsArePainted) {
    const int b = IM_GetUniqueBuf();
    const std::string path = image("band.bmp", 10, 4000, [](int, int) { return kRed; });
    // Must come before IM_DefineImage, so that decoding is slow from its first rows and a partial
    // picture can be caught.
    oxim::Engine::instance().setDecodeThrottle(2ms);
    IM_DefineImage(b, path.c_str());
    auto& engine = oxim::Engine::instance();
    ASSERT_TRUE(oxtest::waitUntil([&] {
        const oxim::Progress p = engine.snapshot(b).progress;
        // The second condition ends the wait if decoding finishes or fails early; the check after
        // the painting then reports a finished decode.
        return p.rowEnd - p.rowBegin >= 64 || (IM_BufStatus(b) & kDone);
    }));
    QImage canvas(10, 4000, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
        IM_PaintDC(&painter, b, QRect(0, 0, 10, 4000), QRect(), QRect(0, 0, 10, 4000), 16);
    }
    // Checked after the painting: if the decoded bit is still absent now, the picture was also
    // incomplete while it was being painted.
    ASSERT_FALSE(IM_BufStatus(b) & 4) << "decoded too soon to see a partial picture";
    const QRect area = paintedArea(canvas);
    EXPECT_FALSE(area.isEmpty());
    EXPECT_EQ(area.bottom(), 3999) << "a bottom-up file fills from the bottom";
    EXPECT_GT(area.top(), 0);
    oxim::Engine::instance().setDecodeThrottle(0us);
    IM_DefineImage(b, "");
}

TEST_F(ImApi, NothingToPaintBeforeTheHeader) {
    const int b = IM_GetUniqueBuf();
    QImage canvas(10, 10, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    // The buffer never had a picture, so there is no size to lay out and the call gives -1.
    EXPECT_EQ(IM_PaintDC(&painter, b, QRect(0, 0, 10, 10), QRect(), QRect(), 0), -1);
}

// Paints `buffer` stretched to `shown` with its corner at `corner` (negative: scrolled past) into
// a canvas of 300 x 200.
QImage paintStretched(int buffer, QSize shown, QPoint corner) {
    QImage canvas(300, 200, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    QPainter painter(&canvas);
    // Flag 16 makes the picture fill the given rectangle exactly, so `shown` alone sets the scale.
    // The canvas rectangle as clip limits the work to the visible part.
    EXPECT_EQ(IM_PaintDC(&painter, buffer, QRect(corner, shown), QRect(), canvas.rect(), 16), 0);
    return canvas;
}

::testing::AssertionResult paintedAsBare(const QImage& canvas, const oxtest::BareImage& bare,
                                         QPoint corner) {
    // Subtracting the corner turns a canvas position into a picture position: with a corner at x =
    // -1900, canvas column 0 is compared with picture column 1900. The shown picture must cover
    // the whole canvas for this to hold.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != bare.argb(x - corner.x(), y - corner.y()))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << std::hex << canvas.pixel(x, y)
                       << " for " << bare.argb(x - corner.x(), y - corner.y());
    return ::testing::AssertionSuccess();
}

// A JPEG of 4096 x 2048 (24 MiB of pixels) past a tile limit of 1 MiB, shown by a small view,
// so that its overview is its smallest level, 1/16, and every larger size is painted from tiles.
class TiledPaint : public ImApi {
  protected:
    void SetUp() override {
        ImApi::SetUp();
        // The tile limit and the view are set up before the picture is defined, so both are known
        // when loading starts and the overview level is chosen.
        IM_SetTileLimit(1);
        jpeg = oxtest::makeJpeg(4096, 2048, oxtest::photoPattern);
        oxtest::writeFile(dir.file("huge.jpg"), jpeg);
        view.resize(100, 100);
        buffer = IM_GetUniqueBuf();
        IM_DefineView(&view, &view, buffer, 0, 0, 0, 0, 0);
        IM_DefineImage(buffer, dir.file("huge.jpg").c_str());
        ASSERT_EQ(waitDone(buffer), 7);
    }
    // Releases the picture and restores the limit while the engine is still running; the base
    // class shuts it down last.
    void TearDown() override {
        IM_DefineImage(buffer, "");
        IM_SetTileLimit(0);
        ImApi::TearDown();
    }
    QImage paintAt(QSize shown, QPoint corner) { return paintStretched(buffer, shown, corner); }
    std::vector<uint8_t> jpeg;
    QWidget view;
    int buffer = -1;
};

TEST_F(TiledPaint, ThePictureKeepsItsSizeAndItsOverviewIsSmall) {
    EXPECT_EQ(IM_SizeX(buffer), 4096);
    EXPECT_EQ(IM_SizeY(buffer), 2048);
    const oxim::BufferSnapshot s = oxim::Engine::instance().snapshot(buffer);
    ASSERT_TRUE(s.tiles);
    // Level n is the picture shrunk by 2 to the power n, so level 4 is 1/16: 4096 / 16 = 256 and
    // 2048 / 16 = 128.
    EXPECT_EQ(s.tiles->overviewLevel(), 4);
    EXPECT_EQ(s.raster->width(), 256);
    EXPECT_EQ(s.raster->height(), 128);
}

// The pixels painted at 100 % and at 25 % are those libjpeg decodes alone at that scale.
TEST_F(TiledPaint, PaintedAtFullSizeAndAQuarterAsABareDecodeOfTheSameArea) {
    struct Case {
        int scaleNum;
        QPoint corner;
    };
    // The scale is in eighths: 8 gives 4096 x 2048 and 2 gives 1024 x 512. The corners lie well
    // inside the picture, so the 300 x 200 canvas is covered at both scales.
    for (const Case c : {Case{8, {-1900, -900}}, Case{2, {-400, -150}}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scaleNum) + "/8");
        const oxtest::BareImage bare = oxtest::bareJpegDecode(jpeg, c.scaleNum);
        EXPECT_TRUE(paintedAsBare(paintAt({bare.width, bare.height}, c.corner), bare, c.corner));
    }
}

// TIFF pictures held in parts, tiled and striped, 2048 x 1024 (6 MiB) past a limit of 1 MiB:
// painted at 100 % and at 25 % from tiles, they are what libtiff reads alone, at 25 % shrunk by
// the mean of every 4 x 4 square.
TEST_F(ImApi, TiffPicturesPaintedFromTilesAreABareReadOfTheSameArea) {
    IM_SetTileLimit(1);
    QWidget view;  // small: the overview is the smallest level, and both scales come from tiles
    view.resize(100, 100);
    const int b = IM_GetUniqueBuf();
    IM_DefineView(&view, &view, b, 0, 0, 0, 0, 0);
    // A tile size of 0 makes a striped file, and a strip height of 0 goes with the tiled one.
    struct Layout {
        const char* name;
        int tileSize;
        int rowsPerStrip;
    };
    struct Scale {
        int shift;
        QPoint corner;
    };
    for (const Layout layout : {Layout{"tiled", 128, 0}, Layout{"striped", 0, 16}}) {
        SCOPED_TRACE(layout.name);
        const std::vector<uint8_t> tiff = oxtest::makeRgbTiff(2048, 1024, oxtest::photoPattern,
                                                              layout.tileSize, layout.rowsPerStrip);
        const std::string path = dir.file(std::string(layout.name) + ".tif");
        oxtest::writeFile(path, tiff);
        IM_DefineImage(b, path.c_str());
        ASSERT_EQ(waitDone(b), 7);
        const oxim::BufferSnapshot s = oxim::Engine::instance().snapshot(b);
        ASSERT_TRUE(s.tiles);
        // Level 2 is the 25 % size. Were the overview that large, it could serve the smaller scale
        // itself and the tiles would go untested there.
        EXPECT_GT(s.tiles->overviewLevel(), 2);
        // At a shift of 2 the picture is 512 x 256. From the corner (-150, -40) that leaves 362 x
        // 216, still enough to cover the 300 x 200 canvas.
        for (const Scale scale : {Scale{0, {-900, -400}}, Scale{2, {-150, -40}}}) {
            SCOPED_TRACE("1/" + std::to_string(1 << scale.shift));
            const oxtest::BareImage bare = oxtest::bareTiffDecode(tiff, scale.shift);
            EXPECT_TRUE(paintedAsBare(paintStretched(b, {bare.width, bare.height}, scale.corner),
                                      bare, scale.corner));
        }
    }
    IM_DefineImage(b, "");
    IM_SetTileLimit(0);
}

// A progressive JPEG must hold the coefficients of the whole page even to decode parts: past the
// limit its buffer fails with the size and the limit, and the next picture opens as ever.
TEST_F(ImApi, AProgressiveJpegPastTheLimitFailsWithAPlainMessage) {
    IM_SetTileLimit(1);
    oxtest::JpegMaking progressive;
    progressive.progressive = true;
    oxtest::writeFile(dir.file("prog.jpg"),
                      oxtest::makeJpeg(1000, 800, oxtest::photoPattern, progressive));
    const int b = IM_GetUniqueBuf();
    IM_DefineImage(b, dir.file("prog.jpg").c_str());
    // Only bit 8 is tested, since a failed buffer may also carry header bits; its width is still
    // known on the next line.
    ASSERT_EQ(waitDone(b) & 8, 8);
    EXPECT_EQ(IM_SizeX(b), 1000);
    char text[256] = {};
    ASSERT_GT(IM_GetMessage(IM_RetCode(b), text, sizeof text), 0);
    EXPECT_STREQ(text,
                 "image too large: 1000 x 800 progressive JPEG needs 2.3 MiB for its "
                 "coefficients, more than the limit of 1.0 MiB for a picture");
    QImage canvas(10, 10, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    // Knowing the size is not enough to paint: without pixels the call gives -1.
    EXPECT_EQ(IM_PaintDC(&painter, b, QRect(0, 0, 10, 10), QRect(), QRect(), 0), -1);

    // Reuses the failed buffer on purpose, to show that the failure does not stick to it.
    IM_DefineImage(b, image("next.bmp", 40, 30).c_str());
    EXPECT_EQ(waitDone(b), 7);
    IM_DefineImage(b, "");
    IM_SetTileLimit(0);
}

// A picture below the limit is decoded whole, as it always was.
TEST_F(ImApi, APictureBelowTheTileLimitIsDecodedWhole) {
    const std::vector<uint8_t> jpeg = oxtest::makeJpeg(700, 300, oxtest::photoPattern);
    oxtest::writeFile(dir.file("small.jpg"), jpeg);
    IM_SetTileLimit(1);  // 700 x 300 RGB is 630,000 bytes
    const int b = IM_GetUniqueBuf();
    IM_DefineImage(b, dir.file("small.jpg").c_str());
    ASSERT_EQ(waitDone(b), 7);
    const oxim::BufferSnapshot s = oxim::Engine::instance().snapshot(b);
    // Below 1,048,576 bytes there are no tiles, and the raster itself holds the picture at full
    // width, compared pixel by pixel with a plain decode.
    EXPECT_FALSE(s.tiles);
    ASSERT_TRUE(s.raster);
    const oxtest::BareImage bare = oxtest::bareJpegDecode(jpeg);
    ASSERT_EQ(s.raster->width(), bare.width);
    for (int y = 0; y < bare.height; ++y)
        for (int x = 0; x < bare.width; ++x) ASSERT_EQ(s.raster->argbAt(x, y), bare.argb(x, y));
    EXPECT_EQ(IM_SetTileLimit(-1), -1);
    IM_SetTileLimit(0);
    IM_DefineImage(b, "");
}

}  // namespace
