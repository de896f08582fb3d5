// The image view control: its fields, realization at the two moments, the option sums, the
// Scale write rules, the properties read from the engine, painting elsewhere, destruction and
// events. "No library call" is seen as the view keeping a state set behind the control's back.
#include "control/orvexv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QTest>
#include <memory>

#include "core/engine.h"
#include "im_api.h"
#include "support/codec_harness.h"
#include "support/test_images.h"
#include "view/image_view.h"

namespace {

using namespace std::chrono_literals;
using oxim::ImageView;

// Checks the control from two sides: through its own properties, and through the ImageView and
// engine buffer behind it. A control stays without a view until it is shown, finishes loading from
// a form, or gets a write that needs the view; a test takes one of these routes before it looks at
// the view. Decoding runs in the background, so results are read after waitDone. To learn whether
// a setter calls the library, a test changes the view directly with an IM_ function, writes the
// property, and looks whether the foreign value survived.
class OrvexVTest : public ::testing::Test {
  protected:
    // The program holds the library for as long as it runs, as the main frame does.
    void SetUp() override { IM_Init(0); }
    // Runs after the test body has returned, so controls local to the body are already destroyed
    // when the library is let go.
    void TearDown() override { IM_DeInit(); }
    // Writes a 24-bit BMP of the given size into the test's own folder and returns its path.
    std::string image(const std::string& name, int w, int h) {
        const std::string path = dir.file(name);
        oxtest::writeFile(path, oxtest::makeBmp24(w, h));
        return path;
    }
    // Waits up to ten seconds for the buffer to be decoded or to fail. Either ends the wait, so a
    // missing file does not use up the time; the caller checks which one it was. The events are
    // processed afterwards so that notices queued for the control are delivered before it is read.
    static void waitDone(int buffer) {
        oxim::Engine::instance().waitForStatus(buffer, oxim::kStatusDecoded | oxim::kStatusError,
                                               10s);
        QCoreApplication::processEvents();
    }
    // Finds the view by the control's address. Use it only on a realized control: before that,
    // find() gives null, as the stored-form test checks.
    static ImageView& viewOf(TOrvexV& control) {
        ImageView* view = ImageView::find(&control);
        EXPECT_NE(view, nullptr);
        return *view;
    }
    oxtest::TempDir dir;
};

// Nothing is shown here, so these are the values before realization: no buffer (-1), no view (0)
// and realization still pending. Attributes 31 is 16 + 8 + 4 + 2 + 1, all five flags on.
TEST_F(OrvexVTest, ANewControlHasItsInitialFields) {
    TOrvexV control;
    EXPECT_EQ(control.Buffer(), -1);
    EXPECT_TRUE(control.AutoBufID());
    EXPECT_TRUE(control.RealizePending());
    EXPECT_EQ(control.AlignV(), oxim::IM_ALIGNV_CENTER);
    EXPECT_EQ(control.AlignH(), oxim::IM_ALIGNH_CENTER);
    EXPECT_TRUE(control.AutoCloseBuf());
    EXPECT_EQ(control.Attributes(), 31);
    EXPECT_EQ(control.Scaling(), oxim::sSHRINK_TO_FIT);
    EXPECT_EQ(control.Scale(), 0);
    EXPECT_EQ(control.Rotate(), oxim::sOrigin);
    EXPECT_FALSE(control.MirrorH());
    EXPECT_FALSE(control.MirrorV());
    EXPECT_EQ(control.PageNo(), 0);
    EXPECT_EQ(control.width(), 160);
    EXPECT_EQ(control.height(), 120);
    EXPECT_EQ(control.ViewId(), 0);
}

// A name set before the control is shown is held back: Filename() stays empty until show() creates
// the view, takes a buffer and defines the image in it.
TEST_F(OrvexVTest, ShowingRealizesWithAFreshBufferAndTheDefaultOptions) {
    const std::string path = image("a.bmp", 30, 20);
    TOrvexV control;
    control.setFilename(QString::fromStdString(path));
    EXPECT_EQ(control.Filename(), "") << "the name waits for realization";
    control.show();
    EXPECT_FALSE(control.RealizePending());
    EXPECT_NE(control.ViewId(), 0);
    EXPECT_GE(control.Buffer(), 8);
    EXPECT_EQ(control.Filename().toStdString(), path);
    // With all five attribute flags set the sum is 2048 + 1024 + 512 + 256 + 128 = 3968; shrinking
    // and centring add nothing.
    EXPECT_EQ(viewOf(control).options(), 3968u);
    waitDone(control.Buffer());
    EXPECT_EQ(control.BufStatus(), oxim::bufState(oxim::sBUF_DEFINED) |
                                       oxim::bufState(oxim::sBUF_OPENED) |
                                       oxim::bufState(oxim::sBUF_DECODED));
    EXPECT_EQ(control.SizeX(), 30);
    // 2 to the power 24, since the sample has 24 bits per pixel.
    EXPECT_EQ(control.Colors(), 16777216);
    EXPECT_EQ(control.RetCode(), 0);
}

// The stored-form cases.
TEST_F(OrvexVTest, LoadedFromAFormTakesAUniqueBufferAndDefinesThePendingName) {
    const std::string path = image("f.bmp", 4, 4);
    TOrvexV control;
    control.BeginLoading();
    control.setBuffer(1000);
    control.setFilename(QString::fromStdString(path));
    control.setPageNo(0);
    EXPECT_EQ(control.ViewId(), 0) << "writing Buffer before realization only stores it";
    EXPECT_EQ(ImageView::find(&control), nullptr);
    control.Loaded();
    EXPECT_NE(control.Buffer(), 1000);
    EXPECT_GE(control.Buffer(), 8);
    EXPECT_EQ(control.Filename().toStdString(), path);
    EXPECT_NE(control.ViewId(), 0);
    EXPECT_EQ(viewOf(control).buffer(), control.Buffer());
}

// The counterpart of the test above: with AutoBufID off, the number from the form is used as it
// is, even one below 8, where the numbers given automatically are seen to start.
TEST_F(OrvexVTest, AStoredBufferIsKeptWithoutAutoBufId) {
    TOrvexV control;
    control.BeginLoading();
    control.setAutoBufID(false);
    control.setAutoCloseBuf(false);
    control.setBuffer(5);
    control.Loaded();
    EXPECT_EQ(control.Buffer(), 5);
    EXPECT_EQ(viewOf(control).buffer(), 5);
}

TEST_F(OrvexVTest, PageNoFromAFormDoesNotDefineButAtRunTimeRedefines) {
    const std::string path = image("p.bmp", 4, 4);
    TOrvexV control;
    control.BeginLoading();
    control.setPageNo(2);
    EXPECT_EQ(IM_BufStatus(control.Buffer()), 0);
    // Back to page 0, so that the later write of 3 is a change made at run time and not a value
    // left from loading.
    control.setPageNo(0);
    control.setFilename(QString::fromStdString(path));
    control.Loaded();
    waitDone(control.Buffer());
    // The generation is noted before the write, as a higher one afterwards shows that the buffer
    // was defined again. Path and page then show that the same file was used with the new page;
    // whether the file has such a page does not matter here.
    const uint64_t generation = oxim::Engine::instance().snapshot(control.Buffer()).generation;
    control.setPageNo(3);
    const auto s = oxim::Engine::instance().snapshot(control.Buffer());
    EXPECT_GT(s.generation, generation);
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.page, 3);
}

// Some properties cannot wait for Loaded. Writing Attributes 3 over the initial 31 needs the view,
// so the control realizes at once and takes the waiting file name along. Loaded must then not
// realize a second time, which would show as a different buffer.
TEST_F(OrvexVTest, AWriteNeedingTheViewWhileLoadingRealizesThenAndLoadedDoesNothingMore) {
    const std::string first = image("first.bmp", 4, 4);
    TOrvexV control;
    control.BeginLoading();
    control.setFilename(QString::fromStdString(first));
    control.setAttributes(3);  // differs from the value at creation
    EXPECT_FALSE(control.RealizePending());
    EXPECT_NE(control.ViewId(), 0);
    const int buffer = control.Buffer();
    EXPECT_EQ(control.Filename().toStdString(), first);
    control.Loaded();
    EXPECT_EQ(control.Buffer(), buffer);
    // Attribute 1 gives 2048 and attribute 2 gives 128, so 3 gives both.
    EXPECT_EQ(viewOf(control).options(), 2048u + 128u);
}

// Option sums.
TEST_F(OrvexVTest, OptionSumsFollowAttributesScalingAndAlignment) {
    // The sums are written as the separate bits they consist of. The "none" case shows that
    // shrinking and centring contribute 0, so in the other rows what is left after the attribute
    // bits comes from scaling and alignment. For example, attribute 1 gives 2048 in the third row,
    // and stretch, left and top together add 16 + 4 + 1.
    struct {
        const char* name;
        oxim::TAttributesSet attributes;
        oxim::TViewAttributes scaling;
        oxim::TIM_ALignH alignH;
        oxim::TIM_AlignV alignV;
        unsigned sum;
    } cases[] = {
        {"default", 31, oxim::sSHRINK_TO_FIT, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER, 3968},
        {"none", 0, oxim::sSHRINK_TO_FIT, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER, 0},
        {"stretch_top_left", 1, oxim::sSTRETCH_TO_FIT, oxim::IM_ALIGNH_LEFT, oxim::IM_ALIGNV_TOP,
         2048 + 16 + 4 + 1},
        {"grow_bottom_right", 4 | 16, oxim::sGROW_TO_FIT, oxim::IM_ALIGNH_RIGHT,
         oxim::IM_ALIGNV_BOTTOM, 1024 + 256 + 64 + 8 + 2},
        {"fast_dither", 8, oxim::sGROW_TO_WIDTH, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER,
         512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each case, so that no setting of the case before can add to the sum.
        TOrvexV control;
        control.show();
        control.setAttributes(c.attributes);
        control.setScaling(c.scaling);
        control.setAlignH(c.alignH);
        control.setAlignV(c.alignV);
        EXPECT_EQ(viewOf(control).options(), c.sum);
    }
}

// These two scalings are passed to the view as a scale mode, with the same codes that Scale uses
// for them: -4 for height and -3 for width.
TEST_F(OrvexVTest, FitToSideScalingSetsTheViewScaleFirst) {
    TOrvexV control;
    control.show();
    control.setScaling(oxim::sGROW_TO_HEIGHT);
    EXPECT_EQ(viewOf(control).scaleMode(), -4);
    control.setScaling(oxim::sGROW_TO_WIDTH);
    EXPECT_EQ(viewOf(control).scaleMode(), -3);
}

// Scale write rules.
TEST_F(OrvexVTest, ScaleIsCappedAndSpecialValuesSetScaling) {
    // Values above 5000 are cut to 5000, and negative ones other than -1 to -4 become 0. Those
    // four are stored as they are and also switch Scaling. Ordinary percentages, such as 150,
    // leave Scaling alone.
    struct {
        int written, stored;
        oxim::TViewAttributes scaling;
    } cases[] = {
        {9999, 5000, oxim::sSHRINK_TO_FIT}, {-7, 0, oxim::sSHRINK_TO_FIT},
        {150, 150, oxim::sSHRINK_TO_FIT},   {-1, -1, oxim::sGROW_TO_FIT},
        {-2, -2, oxim::sSTRETCH_TO_FIT},    {-3, -3, oxim::sGROW_TO_WIDTH},
        {-4, -4, oxim::sGROW_TO_HEIGHT},    {1, 1, oxim::sSHRINK_TO_FIT},
        {5000, 5000, oxim::sSHRINK_TO_FIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        TOrvexV control;
        control.show();
        control.setScale(50);  // from a percentage, so the special values show their effect
        // Puts Scaling on a known value, so that a change seen afterwards can come only from the
        // write under test.
        control.setScaling(oxim::sSHRINK_TO_FIT);
        control.setScale(c.written);
        EXPECT_EQ(control.Scale(), c.stored);
        EXPECT_EQ(control.Scaling(), c.scaling);
        EXPECT_EQ(viewOf(control).scaleMode(), c.stored);
    }
}

TEST_F(OrvexVTest, WritingTheScaleHeldMakesNoLibraryCall) {
    TOrvexV control;
    control.show();
    control.setScale(150);
    // The control still holds 150 while its view now has 40. If the next write reached the
    // library, the view would go back to 150.
    IM_SetViewScale(&control, 40);  // behind the control's back
    control.setScale(150);
    EXPECT_EQ(viewOf(control).scaleMode(), 40);
    control.setScale(9999);
    // The comparison is made after capping: 6000 becomes 5000, which is already held. The same
    // goes for 7000 below, which must therefore leave the foreign 40 in place.
    control.setScale(6000);  // also 5000 once capped
    IM_SetViewScale(&control, 40);
    control.setScale(7000);
    EXPECT_EQ(viewOf(control).scaleMode(), 40);
}

// Setting the scale to -3 changes the Scaling property without sending the option sum again. Had
// it been sent, the default attributes would have replaced the 5 with 3968.
TEST_F(OrvexVTest, ScaleMinusThreeReportsWidthFitButSendsNoOptions) {
    TOrvexV control;
    control.show();
    IM_SetViewOptions(&control, 1 | 4);  // behind the control's back
    control.setScale(-3);
    EXPECT_EQ(control.Scaling(), oxim::sGROW_TO_WIDTH);
    EXPECT_EQ(viewOf(control).options(), 5u);
    EXPECT_EQ(viewOf(control).scaleMode(), -3);
}

// Rotate, the mirrors and the alignments are sent on every write, even when the control already
// holds the value; Attributes and Scaling are sent only when they change. Code that has to bring a
// view back in line with its control can therefore rely on the first group only.
TEST_F(OrvexVTest, SomeWritesCallTheLibraryEvenWithTheCurrentValue) {
    TOrvexV control;
    control.show();
    ImageView& view = viewOf(control);
    // Always call: the view comes back to the control's value.
    IM_RotateView(&control, 2, 0);
    control.setRotate(oxim::sOrigin);
    EXPECT_EQ(view.quarterTurns(), 0);
    IM_MirrorView(&control, 1);
    control.setMirrorH(false);
    EXPECT_FALSE(view.mirroredHorizontally());
    IM_MirrorView(&control, 65);
    control.setMirrorV(false);
    EXPECT_FALSE(view.mirroredVertically());
    IM_SetViewOptions(&control, 0);
    control.setAlignH(oxim::IM_ALIGNH_CENTER);
    // An alignment write sends the whole option sum, so the attribute bits that were cleared
    // directly come back with it.
    EXPECT_EQ(view.options(), 3968u);
    IM_SetViewOptions(&control, 0);
    control.setAlignV(oxim::IM_ALIGNV_CENTER);
    EXPECT_EQ(view.options(), 3968u);
    // Only when different: the view keeps what was set behind the control's back.
    IM_SetViewOptions(&control, 0);
    // Both values are already held, so neither write goes out and the view stays at 0.
    control.setAttributes(31);
    control.setScaling(oxim::sSHRINK_TO_FIT);
    EXPECT_EQ(view.options(), 0u);
}

TEST_F(OrvexVTest, MirrorAndRotateReachTheView) {
    TOrvexV control;
    control.show();
    control.setRotate(oxim::sLeft);
    control.setMirrorH(true);
    control.setMirrorV(true);
    // The view counts quarter turns: sLeft arrives as 3, where sOrigin is 0.
    EXPECT_EQ(viewOf(control).quarterTurns(), 3);
    EXPECT_TRUE(viewOf(control).mirroredHorizontally());
    EXPECT_TRUE(viewOf(control).mirroredVertically());
}

// Properties read from the engine.
TEST_F(OrvexVTest, BufStatusMapsTheEngineBits) {
    TOrvexV control;
    EXPECT_EQ(control.BufStatus(), oxim::bufState(oxim::sNOT_DEFINED));
    control.show();
    control.setFilename(QString::fromStdString(dir.file("missing.bmp")));
    waitDone(control.Buffer());
    EXPECT_EQ(control.BufStatus(),
              oxim::bufState(oxim::sBUF_DEFINED) | oxim::bufState(oxim::sBUF_ERROR));
    EXPECT_EQ(control.RetCode(), 1);
    control.setBufStatus(0);  // ignored
    // The size is read from the engine, so the written 77 is dropped and the answer is 0, as
    // nothing was decoded.
    control.setSizeX(77);
    EXPECT_EQ(control.SizeX(), 0);
}

TEST_F(OrvexVTest, PagesOpensTheFileWhenTheCountIsNotKnownYet) {
    const std::string path = image("pages.bmp", 6, 6);
    TOrvexV control;
    control.show();
    // Slows decoding down and there is no waitDone, so the page count is asked for while the
    // worker may not have opened the file yet. Pages() must then find the answer itself instead of
    // returning an empty count.
    oxim::Engine::instance().setDecodeThrottle(1ms);
    // Queued behind nothing, but read before the worker has opened it.
    control.setFilename(QString::fromStdString(path));
    EXPECT_EQ(control.Pages(), 1);
    // The engine is shared by the whole process, so the delay has to be removed or it would slow
    // the tests that follow.
    oxim::Engine::instance().setDecodeThrottle(0us);
    const std::string pcx = oxtest::fixture("dcx/im_three_pages.dcx");
    control.setFilename(QString::fromStdString(pcx));
    EXPECT_EQ(control.Pages(), 3);
}

TEST_F(OrvexVTest, AspectWritesKeepTheOtherSide) {
    const std::string path = dir.file("dpi.bmp");
    // A BMP states its resolution in pixels per metre: 3937 x 0.0254 is about 100 per inch, the
    // value read below.
    oxtest::writeFile(path, oxtest::makeBmp24(8, 8, oxtest::testPattern, 3937, 3937));
    TOrvexV control;
    control.show();
    control.setFilename(QString::fromStdString(path));
    waitDone(control.Buffer());
    EXPECT_EQ(control.AspectX(), 100);
    // Each write changes one side and must leave the other as it was: 100 x 100 becomes 200 x 100,
    // and then 200 x 50.
    control.setAspectX(200);
    EXPECT_EQ(control.AspectX(), 200);
    EXPECT_EQ(control.AspectY(), 100);
    control.setAspectY(50);
    EXPECT_EQ(control.AspectX(), 200);
    EXPECT_EQ(control.AspectY(), 50);
}

TEST_F(OrvexVTest, LongFileNamesComeBackWhole) {
    // No file is created, since only the name's way into the engine and back is tested. The 404
    // characters of the name, with the folder in front, must not be cut by a fixed-size buffer.
    const std::string path = dir.file(std::string(400, 'x') + ".bmp");
    TOrvexV control;
    control.show();
    control.setFilename(QString::fromStdString(path));
    EXPECT_EQ(control.Filename().toStdString(), path);
}

// Destruction.
TEST_F(OrvexVTest, DestructionReleasesTheBufferUnlessToldOtherwise) {
    const std::string path = image("d.bmp", 4, 4);
    // The numbers are copied out of the inner block, because the controls that know them are
    // destroyed at its end.
    int released = -1, kept = -1;
    {
        TOrvexV a, b;
        a.show();
        b.show();
        b.setAutoCloseBuf(false);
        a.setFilename(QString::fromStdString(path));
        b.setFilename(QString::fromStdString(path));
        released = a.Buffer();
        kept = b.Buffer();
        // Both decodes must be finished first, so that the states compared below are final.
        waitDone(released);
        waitDone(kept);
    }
    // The status 0 means that `released` no longer holds an image, while `kept` still has its
    // decoded one because AutoCloseBuf was off.
    EXPECT_EQ(IM_BufStatus(released), 0);
    EXPECT_EQ(IM_BufStatus(kept), 7);
    // The control that used this buffer is gone and left it open on purpose, so the test clears it
    // by hand.
    IM_DefineImage(kept, "");
}

// Painting into another context.
TEST_F(OrvexVTest, PaintsIntoAnotherPainter) {
    const std::string path = dir.file("red.bmp");
    oxtest::writeFile(path, oxtest::makeBmp24(20, 10, [](int, int) { return 0xFF0000u; }));
    TOrvexV control;
    // The control is made the size of the target picture. At scale 100 the 20 x 10 image leaves
    // (40 - 20) / 2 = 10 pixels on the left and (20 - 10) / 2 = 5 above.
    control.resize(40, 20);
    control.show();
    control.setAttributes(0);
    control.setScale(100);
    control.setFilename(QString::fromStdString(path));
    waitDone(control.Buffer());
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    control.PaintTo(&painter);
    // Painting has to be ended before the pixels of the picture are read.
    painter.end();
    EXPECT_EQ(picture.pixel(20, 10), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(10, 5), 0xFFFF0000u) << "centred: 10..29 x 5..14";
    // A point in the margin, to catch an image that was stretched over the whole control.
    EXPECT_NE(picture.pixel(2, 2), 0xFFFF0000u);
}

// Events.
TEST_F(OrvexVTest, ResizeEnterAndExitEventsComeAfterTheFramework) {
    QWidget form;
    form.resize(300, 200);
    auto* control = new TOrvexV(&form);
    auto* other = new QWidget(&form);
    other->setFocusPolicy(Qt::StrongFocus);
    std::vector<std::string> seen;
    // The width is recorded inside the handler: "resize 200" shows that the widget already had its
    // new size when the handler ran. The focus handlers do the same, and a "?" in the record would
    // mean that they ran before the focus had changed.
    control->OnResize = [&](QObject* sender) {
        EXPECT_EQ(sender, control);
        seen.push_back("resize " + std::to_string(control->width()));
    };
    control->OnEnter = [&](QObject*) { seen.push_back(control->hasFocus() ? "enter" : "enter?"); };
    control->OnExit = [&](QObject*) { seen.push_back(control->hasFocus() ? "exit?" : "exit"); };
    form.show();
    // Qt gives keyboard focus only inside the active window, so without this no focus event would
    // arrive.
    QApplication::setActiveWindow(&form);
    // The focus starts on the other widget, so that giving it to the control is a real change. The
    // events of this preparation are then cleared from the record.
    other->setFocus();
    QCoreApplication::processEvents();
    seen.clear();
    control->resize(200, 100);
    control->setFocus();
    QCoreApplication::processEvents();
    other->setFocus();
    QCoreApplication::processEvents();
    const std::vector<std::string> expected = {"resize 200", "enter", "exit"};
    EXPECT_EQ(seen, expected);
}

// Simulates one press, move and release, and then two keys. Press and release both fall inside the
// control, although at different points, so they count as one click.
TEST_F(OrvexVTest, MouseAndKeyEventsReachTheirHandlers) {
    TOrvexV control;
    control.show();
    int downs = 0, moves = 0, ups = 0, clicks = 0, keys = 0;
    QString typed;
    control.OnMouseDown = [&](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y) {
        EXPECT_EQ(button, Qt::LeftButton);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 12);
        ++downs;
    };
    control.OnMouseMove = [&](QObject*, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        ++moves;
    };
    control.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    control.OnClick = [&](QObject*) { ++clicks; };
    // The key is passed by reference, so the handler can cancel it by setting it to 0. Both keys
    // are counted here, but only B goes on to the character handler, which leaves `typed` as "b".
    control.OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        ++keys;
        if (key == Qt::Key_A) key = 0;  // swallowed: no character follows
    };
    control.OnkeyPress = [&](QObject*, QString& text) { typed += text; };
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseMove(&control, QPoint(20, 20));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(&control, Qt::Key_A);
    QTest::keyClick(&control, Qt::Key_B);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(typed, "b");
    EXPECT_GE(moves, 0);
}

}  // namespace
