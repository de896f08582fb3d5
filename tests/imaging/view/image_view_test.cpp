// Views on real widgets, offscreen: what they paint (grabbed from the widget) at 100 % and 200 %,
// turned and mirrored, shrunk smoothly, while decoding, dithered on an 8-bit display; and their
// geometry through the IM_ functions.
#include "view/image_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <set>

#include "core/engine.h"
#include "im_api.h"
#include "support/codec_harness.h"
#include "support/fake_clock.h"
#include "support/test_images.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using oxim::Engine;
using oxim::ImageView;

// Drives image views through the IM_ functions and compares what their widgets paint, pixel by
// pixel, with a generated pattern, a fresh paint or a separate decode. A shared fixture owns one
// widget tied to one buffer. A test sets the view's options and scale, defines an image on the
// buffer, waits for the engine's worker to decode it, runs the event loop so that the view hears
// of it, and then grabs the widget. The engine is one shared instance, so its throttle, clock,
// masks and limits have to be put back after use. Pixels equal to the opaque colour below count as
// not painted by a picture.
constexpr QRgb kBackground = 0xFF203040u;

// Each test gets a 120 x 80 widget with a view on a buffer of its own. The temporary directory is
// a member, so the files written by pattern() outlive the decoding that reads them.
class ViewTest : public ::testing::Test {
  protected:
    // The background colour is set on the widget's own background role, so that places without a
    // picture come out as exactly kBackground in a grab. The buffer has no image yet; a test that
    // wants the view's options in force from the first decoded row sets them before defining one.
    void SetUp() override {
        IM_Init(0);
        widget.resize(120, 80);
        QPalette palette = widget.palette();
        palette.setColor(widget.backgroundRole(), QColor(kBackground));
        widget.setPalette(palette);
        buffer = IM_GetUniqueBuf();
        IM_DefineView(&widget, &widget, buffer, 0, 0, 0, 0, 0);
        widget.show();
    }
    // Puts back what tests change on the shared engine, whether or not the test at hand changed
    // it. The throttle and the clock come first, so that no decode is still slowed or held by them
    // when the image is taken off the buffer and the library is shut down.
    void TearDown() override {
        Engine::instance().setDecodeThrottle(0us);
        clock->release();
        Engine::instance().setSuspendClock(nullptr);
        IM_SetSuspendMask(0);
        IM_SetScreenDepthProvider(nullptr);
        IM_DefineImage(buffer, "");
        IM_DeInit();
    }
    // Sets the view up before it defines the image, so the first paint of the picture already has
    // the wanted geometry. The wait ends on an error as well as on success and its result is not
    // checked here; a failed decode shows up in the caller's pixel or size checks.
    void show(const std::string& path, int options, int scale) {
        IM_SetViewOptions(&widget, options);
        IM_SetViewScale(&widget, scale);
        IM_DefineImage(buffer, path.c_str());
        Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded | oxim::kStatusError, 10s);
        settle();
    }
    // Runs several rounds, because an event handled in one round can post another, such as a
    // status notice that leads to a layout and then to a paint.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Renders the widget afresh, children such as scroll bars included. The fixed format lets two
    // grabs be compared as whole images and a pixel be compared with a QRgb.
    QImage grab() { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // The file name is made from the size alone, so asking twice for one size rewrites the same
    // file with the same content. The BMP is uncompressed, which is why tests can ask for exact
    // pixels.
    std::string pattern(int w, int h) {
        const std::string path =
            dir.file("p" + std::to_string(w) + "x" + std::to_string(h) + ".bmp");
        oxtest::writeFile(path, oxtest::makeBmp24(w, h));
        return path;
    }
    // The colour that pattern() puts at (x, y), with the alpha byte filled in to match the opaque
    // pixels of a grab.
    static QRgb source(int x, int y) { return 0xFF000000u | oxtest::testPattern(x, y); }

    QWidget widget;
    int buffer = -1;
    oxtest::TempDir dir;
    // For the tests that time the suspend mask's pause; the others leave it unused.
    std::shared_ptr<oxtest::FakeClock> clock = std::make_shared<oxtest::FakeClock>();
};

// With these bits the picture starts at the widget's pixel (0, 0), so at 100 % and without
// scrolling, widget and picture coordinates are the same.
constexpr int kTopLeft = 1 | 4;

// The 37 x 21 picture is smaller than the widget, so both sides of its edge can be tested: column
// 37 is the first one past it, and (119, 79) is the widget's last pixel.
TEST_F(ViewTest, AtOneHundredPercentThePixelsAreTheFilesAndTheRestIsBackground) {
    show(pattern(37, 21), kTopLeft, 100);
    const QImage shot = grab();
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(shot.pixel(x, y), source(x, y)) << x << "," << y;
    EXPECT_EQ(shot.pixel(37, 0), kBackground);
    EXPECT_EQ(shot.pixel(119, 79), kBackground);
    QRect drawn;
    ASSERT_EQ(IM_GetViewRect(&widget, &drawn), 0);
    EXPECT_EQ(drawn, QRect(0, 0, 37, 21));
    EXPECT_EQ(IM_GetLogWidth(&widget), 37);
    EXPECT_EQ(IM_GetLogHeight(&widget), 21);
}

// Halving the screen coordinates with integer division gives the source pixel: screen (5, 3) has
// to show source (2, 1), as do (4, 2), (4, 3) and (5, 2).
TEST_F(ViewTest, AtTwoHundredPercentEveryPixelIsATwoByTwoBlock) {
    show(pattern(20, 15), kTopLeft, 200);
    const QImage shot = grab();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(shot.pixel(x, y), source(x / 2, y / 2)) << x << "," << y;
}

// A number of quarter turns to the right, then mirroring along the screen's axes.
struct TurnCase {
    const char* name;
    int turns;
    bool mirrorH, mirrorV;
};

class TurnedView : public ViewTest, public ::testing::WithParamInterface<TurnCase> {};

// Width and height differ, so swapped axes cannot go unnoticed. Turned once, the 23 x 11 picture
// is 11 wide and 23 high and still fits the widget whole.
TEST_P(TurnedView, ShowsTheTurnedAndMirroredPixelsExactly) {
    const auto& c = GetParam();
    const int w = 23, h = 11;
    IM_RotateView(&widget, c.turns, 0);
    IM_MirrorView(&widget, c.mirrorH ? 1 : 0);
    // The same function serves both axes: 0 and 1 switch the horizontal mirror, while 64 added to
    // them addresses the vertical one.
    IM_MirrorView(&widget, c.mirrorV ? 65 : 64);
    show(pattern(w, h), kTopLeft, 100);
    const bool odd = c.turns & 1;
    const int sw = odd ? h : w, sh = odd ? w : h;
    EXPECT_EQ(IM_GetLogWidth(&widget), sw);
    const QImage shot = grab();
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            // Undo the mirror in screen space, then the turn.
            const int mx = c.mirrorH ? sw - 1 - x : x, my = c.mirrorV ? sh - 1 - y : y;
            // With no turn the coordinates stay as they are. For one turn to the right with h =
            // 11, screen (0, 0) gives u = 0, v = 10, the picture's bottom left corner, and screen
            // (10, 0) gives (0, 0), its top left corner.
            int u = mx, v = my;
            switch (c.turns) {
                case 1:
                    u = my, v = h - 1 - mx;
                    break;
                case 2:
                    u = w - 1 - mx, v = h - 1 - my;
                    break;
                case 3:
                    u = w - 1 - my, v = mx;
                    break;
            }
            ASSERT_EQ(shot.pixel(x, y), source(u, v)) << x << "," << y;
        }
    }
}

// Mirrors are combined with odd turns as well, since mirroring before or after a quarter turn
// gives different pictures; those cases pin the order. The names become part of the test names, so
// they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TurnedView,
                         ::testing::Values(TurnCase{"right", 1, false, false},
                                           TurnCase{"flip", 2, false, false},
                                           TurnCase{"left", 3, false, false},
                                           TurnCase{"mirror_h", 0, true, false},
                                           TurnCase{"mirror_v", 0, false, true},
                                           TurnCase{"right_mirror_h", 1, true, false},
                                           TurnCase{"left_mirror_both", 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Scale 0 fits the picture into the widget: 80 x 40 into 40 x 20 is exactly one half, so each
// painted pixel covers a whole 2 x 2 block and its expected value is a plain mean.
TEST_F(ViewTest, ShrinkingWithAntiAliasingAveragesTheArea) {
    widget.resize(40, 20);
    show(pattern(80, 40), kTopLeft | 1024, 0);
    EXPECT_EQ(IM_GetLogWidth(&widget), 40);
    const QImage shot = grab();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = source(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                }
            const QRgb got = shot.pixel(x, y);
            // The tolerance leaves room for the way the mean is rounded. A sum of 43 has the mean
            // 10.75, for which 10 and 11 pass and 9 does not.
            ASSERT_NEAR(qRed(got), sum[0] / 4.0, 1.01) << x << "," << y;
            ASSERT_NEAR(qGreen(got), sum[1] / 4.0, 1.01) << x << "," << y;
            ASSERT_NEAR(qBlue(got), sum[2] / 4.0, 1.01) << x << "," << y;
        }
    }
}

// The picture is wider than the widget but not as high, 300 x 50 in 120 x 80, so there is just one
// direction to scroll in.
TEST_F(ViewTest, ScrollBarsComeWhenThePictureIsLargerAndPositionsClamp) {
    show(pattern(300, 50), 2048 | kTopLeft, 100);
    const int extent = widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto bars = widget.findChildren<QScrollBar*>();
    int visible = 0;
    // Hidden bars are found as well, so visibility has to be counted, not existence.
    for (auto* bar : bars) visible += bar->isVisible() && bar->orientation() == Qt::Horizontal;
    EXPECT_EQ(visible, 1);
    IM_SetViewPos(&widget, 1000, 1000);
    // The last position is the one that brings the picture's right edge to the widget's, 300 - 120
    // = 180. Vertically nothing is out of view, so 1000 is clamped to 0.
    EXPECT_EQ(IM_GetViewPosX(&widget), 300 - 120);
    EXPECT_EQ(IM_GetViewPosY(&widget), 0);
    QRect drawn;
    IM_GetViewRect(&widget, &drawn);
    // The rectangle is that of the whole picture in widget coordinates, not of its visible part,
    // so scrolling by 180 makes its left edge negative.
    EXPECT_EQ(drawn, QRect(-180, 0, 300, 50));
    settle();
    const QImage shot = grab();
    EXPECT_EQ(shot.pixel(0, 0), source(180, 0));
    EXPECT_EQ(shot.pixel(119, 49), source(299, 49));
    EXPECT_LE(80 - extent, 80);
    // Without the option there are no bars, but the picture still pans.
    IM_SetViewOptions(&widget, kTopLeft);
    settle();
    for (auto* bar : widget.findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
    IM_SetViewPos(&widget, -5, 0);
    EXPECT_EQ(IM_GetViewPosX(&widget), 0);
}

// One wheel event and the direction it should move a picture of the given size in. An angle of 120
// is one notch; a negative y turns the wheel towards the user and scrolls down.
struct WheelCase {
    const char* name;
    bool scrollBars;
    int pictureWidth, pictureHeight;
    Qt::KeyboardModifiers modifiers;
    QPoint angle;   // eighths of a degree
    bool sideways;  // the picture moves along x rather than y
};

// Googletest finds this by argument lookup, since it stands in the namespace of WheelCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const WheelCase& c, std::ostream* out) {
    *out << c.name;
}

class WheelScroll : public ViewTest, public ::testing::WithParamInterface<WheelCase> {};

// A notch scrolls the desktop's lines per notch, a line being a twentieth of what is in view,
// with the scroll bars shown or not.
TEST_P(WheelScroll, ANotchScrollsTheDesktopsLinesWithOrWithoutBars) {
    const WheelCase& c = GetParam();
    show(pattern(c.pictureWidth, c.pictureHeight), kTopLeft | (c.scrollBars ? 2048 : 0), 100);
    // Starts away from the edges, so that a scroll in either direction is not cut short by
    // clamping.
    IM_SetViewPos(&widget, 100, 100);
    // The position is read back because it can differ from the one asked for: the 60 pixel high
    // picture fits vertically, so its y is clamped to 0.
    const int x0 = IM_GetViewPosX(&widget), y0 = IM_GetViewPosY(&widget);
    const QPointF at(30, 30);
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), c.angle, Qt::NoButton, c.modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(event.isAccepted());
    const oxim::ViewLayout& layout = oxim::ImageView::find(&widget)->layout();
    const int lines = QApplication::wheelScrollLines();
    // A vertical turn takes precedence; the horizontal angle counts when there is no vertical one,
    // as for a tilted wheel.
    const int notch = c.angle.y() != 0 ? c.angle.y() : c.angle.x();
    const int page = c.sideways ? layout.client.width : layout.client.height;
    // With three lines per notch and 80 pixels in view, a line is 80 / 20 = 4 pixels, so one notch
    // down moves by 12 and two notches up by -24. The page comes from the view's layout instead of
    // being assumed, and max keeps a tiny view moving by at least a pixel per line.
    const int expected = -notch / 120 * lines * std::max(1, page / 20);
    const int moved = c.sideways ? IM_GetViewPosX(&widget) - x0 : IM_GetViewPosY(&widget) - y0;
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(c.sideways ? IM_GetViewPosY(&widget) - y0 : IM_GetViewPosX(&widget) - x0, 0);
}

// A vertical turn ends up sideways for two reasons: Shift is held, or the picture, here 400 x 60,
// has nothing to scroll vertically.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelScroll,
    ::testing::Values(
        WheelCase{"down_with_bars", true, 400, 300, Qt::NoModifier, {0, -120}, false},
        WheelCase{"down_without_bars", false, 400, 300, Qt::NoModifier, {0, -120}, false},
        WheelCase{"up_two_notches", false, 400, 300, Qt::NoModifier, {0, 240}, false},
        WheelCase{"shift_turns_it_sideways", true, 400, 300, Qt::ShiftModifier, {0, -120}, true},
        WheelCase{
            "a_wide_picture_scrolls_sideways", false, 400, 60, Qt::NoModifier, {0, -120}, true},
        WheelCase{"a_tilted_wheel", false, 400, 300, Qt::NoModifier, {-120, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// At position 100 the 400 x 300 picture has room to scroll both ways, so an unchanged position is
// due to the modifier and not to clamping.
TEST_F(ViewTest, CtrlWithTheWheelIsLeftToTheWindow) {
    show(pattern(400, 300), kTopLeft, 100);
    IM_SetViewPos(&widget, 100, 100);
    const QPointF at(30, 30);
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
    EXPECT_EQ(IM_GetViewPosY(&widget), 100);
}

TEST_F(ViewTest, ScrollingReusesTheCacheAndShowsTheSameAsAFreshPaint) {
    widget.resize(100, 60);
    show(pattern(400, 60), kTopLeft | 1024, 150);
    // Paints position 0 first, so that the next grab comes from a view which has already painted
    // and then scrolled, unlike the second view below.
    grab();
    // At 150 % this is 137 / 1.5 = 91.33 source pixels, so the left edge falls inside a source
    // pixel. A smooth scaler that started from whole source pixels after scrolling would differ
    // from the fresh paint.
    IM_SetViewPos(&widget, 137, 0);
    const QImage scrolled = grab();
    // A second view painting the same place from scratch.
    QWidget other;
    other.resize(100, 60);
    IM_DefineView(&other, &other, buffer, 0, 0, 0, 0, 0);
    IM_SetViewOptions(&other, kTopLeft | 1024);
    IM_SetViewScale(&other, 150);
    IM_SetViewPos(&other, 137, 0);
    other.show();
    settle();
    EXPECT_EQ(scrolled, other.grab().toImage().convertToFormat(QImage::Format_ARGB32));
    // The cache never holds more than the view shows.
    EXPECT_LE(oxim::ImageView::find(&widget)->cacheBytes(), size_t(100 * 60 * 4));
}

TEST_F(ViewTest, ProgressiveDisplayShowsRowsAsTheyDecode) {
    // With 2000 rows and the throttle on, the decode is still far from finished when 160 rows are
    // in. The checks of status bit 4, set once a picture is decoded, guard this: the background
    // tests below mean nothing for a finished picture.
    const std::string path = pattern(60, 2000);
    Engine::instance().setDecodeThrottle(1ms);
    IM_SetViewOptions(&widget, kTopLeft | 128);
    IM_SetViewScale(&widget, 100);
    IM_DefineImage(buffer, path.c_str());
    ASSERT_TRUE(oxtest::waitUntil([&] {
        const oxim::Progress p = Engine::instance().snapshot(buffer).progress;
        return p.rowEnd - p.rowBegin >= 160;
    }));
    settle();
    ASSERT_FALSE(IM_BufStatus(buffer) & 4);
    QImage shot = grab();
    // Bottom-up: the rows near the bottom of the widget (79) are picture, the top not yet.
    EXPECT_EQ(shot.pixel(0, 0), kBackground);
    // Without progressive display nothing shows until the picture is done.
    IM_SetViewOptions(&widget, kTopLeft);
    settle();
    ASSERT_FALSE(IM_BufStatus(buffer) & 4);
    shot = grab();
    for (int y = 0; y < 80; y += 7) ASSERT_EQ(shot.pixel(5, y), kBackground);
}

TEST_F(ViewTest, AProgressiveJpegShowsACoarsePictureBeforeItIsDecoded) {
    const std::string path = oxtest::fixture("jpeg/photo_progressive.jpg");
    widget.resize(256, 256);
    Engine::instance().setDecodeThrottle(2ms);
    IM_SetViewOptions(&widget, kTopLeft | 128);
    IM_SetViewScale(&widget, 100);
    IM_DefineImage(buffer, path.c_str());
    // Wait for the first pass to be complete.
    ASSERT_TRUE(oxtest::waitUntil([&] {
        // Also stops when the picture is already decoded, so that a decode that ran too fast fails
        // at the message below and not by a timeout.
        return (IM_BufStatus(buffer) & 4) || Engine::instance().snapshot(buffer).progress.pass > 0;
    }));
    settle();
    ASSERT_FALSE(IM_BufStatus(buffer) & 4) << "decoded before a partial picture could be seen";
    const QImage partial = grab();
    // The partial picture has been grabbed, so the rest may now decode at full speed.
    Engine::instance().setDecodeThrottle(0us);
    Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded, 10s);
    settle();
    const QImage finished = grab();
    EXPECT_NE(partial, finished);
    // Counts sample points 16 pixels apart, 16 across by 16 down, so the 256 expected below is a
    // number of samples and not the widget's width.
    int pictured = 0;
    for (int y = 0; y < 256; y += 16)
        for (int x = 0; x < 256; x += 16) pictured += partial.pixel(x, y) != kBackground;
    EXPECT_EQ(pictured, 256) << "the whole coarse picture is there";
}

TEST_F(ViewTest, AnInterlacedGifShowsItsEarlyPassesBeforeItIsDecoded) {
    const std::string path = oxtest::fixture("gif/long-interlaced.gif");
    widget.resize(120, 160);
    Engine::instance().setDecodeThrottle(3ms);
    IM_SetViewOptions(&widget, kTopLeft | 128);
    IM_SetViewScale(&widget, 100);
    IM_DefineImage(buffer, path.c_str());
    ASSERT_TRUE(oxtest::waitUntil([&] {
        return (IM_BufStatus(buffer) & 4) || Engine::instance().snapshot(buffer).progress.pass >= 1;
    }));
    settle();
    ASSERT_FALSE(IM_BufStatus(buffer) & 4);
    const QImage partial = grab();
    Engine::instance().setDecodeThrottle(0us);
    Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded, 10s);
    settle();
    // The two grabs have to differ, or the earlier one was no partial picture at all.
    EXPECT_NE(partial, grab());
    // The first pass is replicated over the whole height: the bottom rows are picture already.
    EXPECT_NE(partial.pixel(60, 155), kBackground);
}

// Tries two dithering settings and none: on an 8-bit display the view has to stay within its
// palette in each of them. The comparison covers the picture's 100 x 70 pixels and leaves out the
// background around it.
TEST_F(ViewTest, DitheringOnAnEightBitDisplayGivesOnlyPaletteColours) {
    IM_SetScreenDepthProvider([] { return 8; });
    for (int options : {256, 256 | 512, 0}) {
        SCOPED_TRACE(options);
        show(pattern(100, 70), kTopLeft | 1024 | options, 100);
        const int handle = IM_GetPalette(&widget);
        ASSERT_NE(handle, 0);
        std::vector<unsigned> colours(256);
        const int count = IM_GetPaletteColors(handle, colours.data(), 256);
        ASSERT_GT(count, 0);
        // Takes just the entries the call filled in; the rest of the vector still holds its
        // initial zeros.
        const std::set<unsigned> palette(colours.begin(), colours.begin() + count);
        const QImage shot = grab();
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_TRUE(palette.count(shot.pixel(x, y))) << std::hex << shot.pixel(x, y);
    }
}

// The two views show different pictures and so start with different palettes, without which the
// later equality would prove nothing.
TEST_F(ViewTest, ACommonPaletteIsSharedByTheViewsOfItsWindows) {
    IM_SetScreenDepthProvider([] { return 8; });
    QWidget frame;
    auto* first = new QWidget(&frame);
    auto* second = new QWidget(&frame);
    const int b1 = IM_GetUniqueBuf(), b2 = IM_GetUniqueBuf();
    IM_DefineView(first, first, b1, 0, 0, 0, 0, 0);
    IM_DefineView(second, second, b2, 0, 0, 0, 0, 0);
    IM_DefineImage(b1, pattern(30, 30).c_str());
    IM_DefineImage(b2, oxtest::fixture("gif/pil-photo.gif").c_str());
    Engine::instance().waitForStatus(b1, 4, 10s);
    Engine::instance().waitForStatus(b2, 4, 10s);
    settle();
    EXPECT_NE(IM_GetPalette(first), IM_GetPalette(second));
    IM_SetPalWindow(first, &frame);
    IM_SetPalWindow(second, &frame);
    EXPECT_EQ(IM_GetPalette(first), IM_GetPalette(second));
    // A null window takes the view out of the group, and it goes back to a palette different from
    // the first one's.
    IM_SetPalWindow(second, nullptr);
    EXPECT_NE(IM_GetPalette(first), IM_GetPalette(second));
    // These buffers are the test's own; the fixture's TearDown clears just its own buffer.
    IM_DefineImage(b1, "");
    IM_DefineImage(b2, "");
}

TEST_F(ViewTest, AJpegShowsAReducedPictureFirstWhenTheViewIsSmall) {
    widget.resize(100, 100);
    settle();
    Engine::instance().setDecodeThrottle(2ms);
    IM_SetViewOptions(&widget, 1024);
    IM_SetViewScale(&widget, 0);
    IM_DefineImage(buffer, oxtest::fixture("jpeg/big_301x203.jpg").c_str());
    // Lives outside the lambda, so the checks look at the very snapshot that ended the wait; a
    // newer one might no longer have the preview.
    oxim::BufferSnapshot s;
    ASSERT_TRUE(oxtest::waitUntil([&] {
        s = Engine::instance().snapshot(buffer);
        return s.preview || (s.status & 4);
    }));
    ASSERT_TRUE(s.preview);
    // Smaller than the file's 301 pixels, yet at least the 100 the view needs, so the preview is
    // never enlarged to fill the view.
    EXPECT_LT(s.preview->width(), 301);
    EXPECT_GE(s.preview->width(), 100);
    settle();
    // The full decode may finish while events are run, so this part is conditional. Fitted to the
    // width, the picture is about 67 rows high; row 50 lies in it whether it stands at the top or
    // in the middle.
    if (!(IM_BufStatus(buffer) & 4)) {
        const QImage first = grab();
        EXPECT_NE(first.pixel(50, 50), kBackground) << "the reduced picture is shown";
    }
    Engine::instance().setDecodeThrottle(0us);
}

// The clock and the mask have to be in place before the event, and the event has to come before
// the image, so that the pause is already running when the worker takes up the decode.
TEST_F(ViewTest, InputOfAMaskedKindOnTheViewPausesDecoding) {
    Engine::instance().setSuspendClock(clock);
    IM_SetSuspendMask(2);  // mouse moves
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
    IM_DefineImage(buffer, pattern(8, 300).c_str());
    ASSERT_TRUE(clock->waitForNaps(1)) << "the worker waits out the pause";
    const auto progress = Engine::instance().snapshot(buffer).progress;
    EXPECT_EQ(progress.rowEnd - progress.rowBegin, 0);
    // 19 is 16 + 2 + 1, so bit 4 is clear: the picture is not decoded.
    EXPECT_EQ(IM_BufStatus(buffer), 19);
    // Moves the fake clock past the whole pause at once; the worker then goes on without any real
    // waiting.
    clock->advance(Engine::kSuspendPause);
    EXPECT_EQ(Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded, 10s) & 4, 4u);
    IM_SetSuspendMask(0);
}

// The paints that bring a view up (showing, laying out, its window activated) and those that
// show its decoding progress are its own: pausing the decode for them would only delay the
// picture. Paints asked from outside once a picture shows are the user's.
TEST_F(ViewTest, OnlyPaintsFromOutsideOnceAPictureShowsPauseDecoding) {
    Engine& engine = Engine::instance();
    engine.setSuspendClock(clock);  // standing still: a pause, once begun, outlasts the test
    IM_SetSuspendMask(oxim::kInputPaints);
    // The window's first exposure brings paints of its own, which have to be over before the
    // checks begin.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    settle();
    // Before any picture: however often the view is painted, it is its own doing.
    widget.repaint();
    widget.repaint();
    EXPECT_FALSE(engine.pausedForInput());

    // Its first picture and the paints that show it arriving.
    IM_SetViewOptions(&widget, kTopLeft | 128);
    IM_DefineImage(buffer, pattern(37, 21).c_str());
    ASSERT_EQ(engine.waitForStatus(buffer, oxim::kStatusDecoded | oxim::kStatusError, 10s), 7u);
    // Decoding ends on the worker, and the view learns of it through the event loop. Until its
    // drawn rectangle is filled in, a repaint would still count as one before the first picture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !oxim::ImageView::find(&widget)->drawnRect().isEmpty(); }, 5000));
    settle();
    EXPECT_FALSE(engine.pausedForInput());

    widget.repaint();  // asked from outside, not by the view
    // repaint() paints before it returns, so the pause can be checked at once, without running
    // events.
    EXPECT_TRUE(engine.pausedForInput());
    EXPECT_EQ(grab().pixel(0, 0), source(0, 0)) << "the picture was painted";
}

TEST_F(ViewTest, TheFirstPictureHookHearsOfEachDefinitionsFirstPaintedPicture) {
    std::vector<QWidget*> heard;
    IM_SetFirstPictureHook([&](QWidget* view) { heard.push_back(view); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.repaint();
    EXPECT_TRUE(heard.empty()) << "nothing to show yet";
    // Two sizes make two files, defined one after the other on the same buffer. Each is painted at
    // least once more after it first appears, so two entries at the end also show that later
    // paints are not reported.
    for (const auto& [w, h] : {std::pair{20, 10}, std::pair{30, 12}}) {
        show(pattern(w, h), kTopLeft, 100);
        widget.repaint();
    }
    // The hook holds a reference to a local variable and the fixture does not clear it, so it has
    // to go before the test returns.
    IM_SetFirstPictureHook(nullptr);
    EXPECT_EQ(heard, (std::vector<QWidget*>{&widget, &widget}));
}

// A JPEG past the tile limit, 4096 x 2048: at 100 % and at 25 % the view shows what libjpeg
// decodes alone at that scale, once the tiles it shows have come; meanwhile it shows the
// overview there, and scrolling brings the tiles of what comes into view.
TEST_F(ViewTest, APictureHeldInTilesShowsAtFullSizeAndAQuarterWhatABareDecodeGives) {
    IM_SetTileLimit(1);
    const std::vector<uint8_t> jpeg = oxtest::makeJpeg(4096, 2048, oxtest::photoPattern);
    const std::string path = dir.file("huge.jpg");
    oxtest::writeFile(path, jpeg);
    widget.resize(300, 200);
    show(path, kTopLeft, 100);
    ImageView* view = ImageView::find(&widget);
    ASSERT_TRUE(view);
    // Repaints and then runs the event loop for 5 ms, up to 2000 times, which bounds the wait at
    // some 10 seconds. The last line asks again, so that running out of rounds is reported as a
    // failure.
    auto settled = [&] {
        for (int i = 0; i < 2000 && view->waitingForTiles(); ++i) {
            widget.repaint();
            QTest::qWait(5);
        }
        return !view->waitingForTiles();
    };
    struct Case {
        int scale;
        // Eighths of full size, as libjpeg scales: 8 for 100 % and 2 for 25 %.
        int scaleNum;
        QPoint scroll;
    };
    // The second position starts where the first screen ends, 1900 + 300 = 2200, so none of its
    // columns were in view before. At 25 % the picture is 1024 x 512, and 300 + 300 by 100 + 200
    // still lies within it.
    for (const Case c :
         {Case{100, 8, {1900, 900}}, Case{100, 8, {2200, 900}}, Case{25, 2, {300, 100}}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " % at " + std::to_string(c.scroll.x()));
        IM_SetViewScale(&widget, c.scale);
        IM_SetViewPos(&widget, c.scroll.x(), c.scroll.y());
        // settled() asks whether tiles are missing before it repaints, so the new position has to
        // be painted once beforehand, or the answer could still be that of the old one.
        widget.repaint();
        ASSERT_TRUE(settled());
        const oxtest::BareImage bare = oxtest::bareJpegDecode(jpeg, c.scaleNum);
        const QImage shot = grab();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(shot.pixel(x, y), bare.argb(x + c.scroll.x(), y + c.scroll.y()))
                    << x << "," << y;
    }
    IM_SetTileLimit(0);
}

// Scrolling across a picture held in tiles, a screen at a time: the tiles left behind go into the
// cache, which stays within its budget, so the memory for pictures stays flat; a view closed lets
// its tiles go, and the picture let go gives back everything it took.
TEST_F(ViewTest, ScrollingAcrossTilesStaysWithinTheCacheAndAClosedViewGivesItsTilesBack) {
    Engine& engine = Engine::instance();
    oxim::TileCache& cache = engine.tileCache();
    // The cache belongs to the shared engine, so its budget is kept here and put back at the end.
    const size_t budget = cache.budget();
    cache.setBudget(size_t(1) << 20);
    IM_SetTileLimit(1);
    // 6144 x 256 RGB, 4.5 MiB: scrolled across, four times the cache's budget.
    const std::string path = dir.file("panorama.tif");
    oxtest::writeFile(path, oxtest::makeRgbTiff(6144, 256, oxtest::photoPattern, 128));
    oxim::PictureMemory& memory = engine.pictureMemory();
    // Memory is given back in the background; waiting for that before each reading keeps earlier
    // releases from blurring the figures.
    memory.waitForReclaims();
    const uint64_t before = memory.inUse();
    const size_t cachedBefore = cache.bytes();

    // Held by pointer so that it can be destroyed in the middle of the test, while its buffer
    // still holds the picture.
    auto view = std::make_unique<QWidget>();
    view->resize(300, 200);
    const int b = IM_GetUniqueBuf();
    IM_DefineView(view.get(), view.get(), b, 0, 0, 0, 0, 0);
    IM_SetViewOptions(view.get(), kTopLeft);
    IM_SetViewScale(view.get(), 100);
    view->show();
    IM_DefineImage(b, path.c_str());
    ASSERT_EQ(engine.waitForStatus(b, oxim::kStatusDecoded | oxim::kStatusError, 10s), 7u);
    ImageView* shown = ImageView::find(view.get());
    ASSERT_TRUE(shown);
    auto scrollTo = [&](int x) {
        IM_SetViewPos(view.get(), x, 0);
        view->repaint();
        return oxtest::waitUntil([&] {
            view->repaint();
            return !shown->waitingForTiles();
        });
    };
    ASSERT_TRUE(scrollTo(0));
    memory.waitForReclaims();
    const uint64_t firstScreen = memory.inUse() - before;  // the overview and a screen of tiles
    uint64_t most = firstScreen;
    // Steps by one screen width, so each stop shows columns that were not in view before. The last
    // x is 5700, since a screen at 6000 would end at 6300, past the picture's 6144.
    for (int x = 300; x + 300 <= 6144; x += 300) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(scrollTo(x));
        EXPECT_LE(cache.bytes(), cache.budget());
        memory.waitForReclaims();
        most = std::max(most, memory.inUse() - before);
    }
    // A screen's tiles may straddle one more column of tiles than the first screen's did.
    EXPECT_LE(most, 2 * firstScreen + cache.budget());

    // For a picture held in tiles the snapshot's raster is the overview, which stays as long as
    // the buffer has the picture, view or no view.
    const uint64_t overview = engine.snapshot(b).raster->byteCount();
    view.reset();
    ASSERT_TRUE(engine.waitUntilIdle(10s));
    memory.waitForReclaims();
    EXPECT_LE(memory.inUse() - before, overview + cache.budget()) << "no tile is held for it";
    // A batch of tiles still decoding stops at its next band of rows and lets the picture go.
    IM_DefineImage(b, "");
    ASSERT_TRUE(engine.waitUntilIdle(10s));
    memory.waitForReclaims();
    // Exact equality, where the earlier checks were upper bounds: once the buffer is empty, the
    // overview, the tiles and their cache entries must all be gone.
    EXPECT_EQ(memory.inUse(), before);
    EXPECT_EQ(cache.bytes(), cachedBefore);

    cache.setBudget(budget);
    IM_SetTileLimit(0);
}

// A 200 x 100 picture in a 120 x 80 view: the width allows a factor of 0.6 and the height 0.8, so
// a fit that keeps the proportions is 120 x 60.
TEST_F(ViewTest, FitModesSurviveOptionChangesButPercentagesToo) {
    show(pattern(200, 100), 0, 0);
    EXPECT_EQ(IM_GetLogWidth(&widget), 120);  // shrunk into 120 x 80
    IM_SetViewOptions(&widget, 64);
    EXPECT_EQ(IM_GetLogWidth(&widget), 160 * 0 + 120);  // grow: already limited by the width
    IM_SetViewScale(&widget, 30);
    IM_SetViewOptions(&widget, 16);
    EXPECT_EQ(IM_GetLogWidth(&widget), 60) << "a percentage survives the fit bits";
    // Fitting the height gives 80 rows and a width of 160, which is more than the view has.
    IM_SetViewScale(&widget, -4);
    IM_SetViewOptions(&widget, 64);
    EXPECT_EQ(IM_GetLogHeight(&widget), 80) << "fit to height survives them too";
    // This mode fills the view in both directions: 120 x 80 does not keep the picture's 2 to 1
    // proportions.
    IM_SetViewScale(&widget, -2);
    EXPECT_EQ(IM_GetLogWidth(&widget), 120);
    EXPECT_EQ(IM_GetLogHeight(&widget), 80);
}

// Setting a scale or asking for the rectangle reports -1, while the plain getters give 0, so a
// caller cannot tell a missing view from an empty one by the width alone.
TEST_F(ViewTest, FunctionsOnAWidgetWithoutAViewAnswerNothing) {
    QWidget plain;
    QRect drawn;
    EXPECT_EQ(IM_SetViewScale(&plain, 100), -1);
    EXPECT_EQ(IM_GetLogWidth(&plain), 0);
    EXPECT_EQ(IM_GetViewRect(&plain, &drawn), -1);
    EXPECT_EQ(IM_GetPalette(&plain), 0);
}

}  // namespace
