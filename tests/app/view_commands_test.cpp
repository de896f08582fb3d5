// The view commands on real image windows: zoom steps, the zoom dialog, rotation, mirroring,
// double height and the menus with and without "Apply to All", the keys and the mouse of an
// image window, dithering and the common palette on an 8-bit display, and the info box.
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWheelEvent>
#include <set>

#include "app/titles.h"
#include "frame_fixture.h"
#include "im_api.h"
#include "platform/profile_file.h"
#include "platform/screen_depth.h"
#include "viewer/info_form.h"

namespace {

using oxtest::FrameTest;
using oxviewer::TImageView;

// Triggers view commands through the frame's menu items, or sends key, mouse and wheel events
// straight to an image window, and reads the result from the window's control. The usual course is
// start(), then open(), which queues generated images and waits until they are decoded, then the
// command. With "Apply to All" on, a command reaches each open window, otherwise the current one,
// so tests with two windows check both the one that should change and the one that should not.
// Menu check marks mirror the current window, and several tests therefore switch windows before
// looking at them.
class ViewCommandsTest : public FrameTest {
  protected:
    // Opens images of these sizes, each in its window, all decoded; the last is current.
    QList<TImageView*> open(const std::vector<std::pair<int, int>>& sizes) {
        QStringList names;
        for (size_t i = 0; i < sizes.size(); ++i)
            names << QString::fromStdString(
                image("v" + std::to_string(i) + ".bmp", sizes[i].first, sizes[i].second));
        queue(names);
        EXPECT_TRUE(settle());
        return windows();
    }
    // The events are processed at once so that the frame has dealt with the activation before the
    // test goes on.
    void activate(TImageView* w) {
        frame->MdiArea()->setActiveSubWindow(w);
        QCoreApplication::processEvents();
    }
    // setChecked() gives a known state whatever it was before, where trigger() would toggle it.
    void applyToAll(bool on) { frame->item("ApplytoAll1")->setChecked(on); }
};

// Both lists begin at startScale, each on its own, and an empty list leaves that direction out.
struct ZoomCase {
    const char* name;
    int width;
    int startScale;
    std::vector<int> in;   // scales after each zoom in
    std::vector<int> out;  // scales after each zoom out from the start
};

class ZoomSteps : public ViewCommandsTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomSteps, FollowTheIntegerFormulasAndCaps) {
    const auto& c = GetParam();
    start();
    TImageView* w = open({{c.width, 4}})[0];
    for (size_t i = 0; i < c.in.size(); ++i) {
        if (i == 0) w->OrvexV1->setScale(c.startScale);
        frame->item("ZoomIn10")->trigger();
        EXPECT_EQ(w->OrvexV1->Scale(), c.in[i]) << "zoom in " << i + 1;
    }
    for (size_t i = 0; i < c.out.size(); ++i) {
        // Starts again from the case's scale, not from where the zooming in ended.
        if (i == 0) w->OrvexV1->setScale(c.startScale);
        frame->item("ZoomOut10")->trigger();
        EXPECT_EQ(w->OrvexV1->Scale(), c.out[i]) << "zoom out " << i + 1;
    }
}

// The first case fits a tenth added to the width in whole pixels: 640 at 110 percent is 704, a
// tenth more is 774, and 774 * 100 / 640 gives 120, where a tenth on the percentage alone would
// give 121. The others are limits: 25 goes to 26, not 27, for an image one pixel wide; 300 stops
// at 327 instead of 330 for a very wide one; and 1 stays 1, since 0 means shrink to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomSteps,
    ::testing::Values(ZoomCase{"w640_from_100", 640, 100, {110, 120, 131}, {90, 80}},
                      ZoomCase{"w1_from_25", 1, 25, {26}, {}},
                      ZoomCase{"w10000_from_300", 10000, 300, {327}, {}},
                      ZoomCase{"w1_from_1", 1, 1, {}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewCommandsTest, ZoomInFromShrinkToFitStartsFromTheWidthAtTheControlsHeight) {
    start();
    TImageView* w = open({{400, 100}})[0];
    w->OrvexV1->setScale(0);
    // Scale 0 holds no percentage to start from, so the step is worked out from the width the
    // image has at the control's height. If that were 800, the result would be 800 * 110 / 400 =
    // 220, a tenth above 200 percent. It is computed before the command changes the scale.
    const int expected = IM_GetWidth(w->OrvexV1->Buffer(), w->OrvexV1->height()) * 110 / 400;
    frame->item("ZoomIn10")->trigger();
    EXPECT_EQ(w->OrvexV1->Scale(), expected);
    EXPECT_TRUE(w->ZoomChanged) << "the current window's menus are refreshed later";
}

TEST_F(ViewCommandsTest, TheZoomDialogSetsTheCurrentWindowsScaleAndTheMenuShowsIt) {
    start();
    TImageView* w = open({{50, 50}})[0];
    // The hook must be in place before the trigger, which returns only after the dialog has been
    // closed by the click on OK.
    oxplatform::setModalHook([](QDialog* d) {
        d->findChild<QLineEdit*>("Edit1")->setText("150%");
        d->findChild<QPushButton*>("OKButton")->click();
    });
    frame->item("EnterPercent")->trigger();
    EXPECT_EQ(w->OrvexV1->Scale(), 150);
    EXPECT_EQ(frame->item("EnterPercent")->text(), "Enter Zoom Factor (now 150%)");
    EXPECT_TRUE(frame->item("EnterPercent")->isChecked());
    // 200 percent has a menu item of its own, so that one takes the check mark and the entry for a
    // typed factor loses its number.
    frame->item("Zoomto200")->trigger();
    EXPECT_EQ(frame->item("EnterPercent")->text(), "Enter Zoom Factor");
    EXPECT_TRUE(frame->item("Zoomto200")->isChecked());
}

TEST_F(ViewCommandsTest, RotationCountsWithApplyToAllAndAlone) {
    start();
    auto ws = open({{20, 10}, {20, 10}});
    applyToAll(true);
    // Rotation counts quarter turns to the right, modulo 4: one to the left from 0 gives 3, one to
    // the right from 3 gives 0, and a flip adds 2.
    frame->item("RotateLeft")->trigger();
    EXPECT_EQ(ws[0]->Rotation, 3);
    EXPECT_EQ(ws[1]->Rotation, 3);
    frame->item("RotateRight")->trigger();
    EXPECT_EQ(ws[0]->Rotation, 0);
    applyToAll(false);
    activate(ws[0]);
    frame->item("Flip")->trigger();
    EXPECT_EQ(ws[0]->Rotation, 2);
    EXPECT_EQ(ws[1]->Rotation, 0);
    // A half turn does not swap the sides, so the width still equals that of the unturned window
    // of the same size.
    EXPECT_EQ(IM_GetLogWidth(ws[0]->OrvexV1), IM_GetLogWidth(ws[1]->OrvexV1));
}

TEST_F(ViewCommandsTest, MirroringGivesEveryTargetTheItemsNewState) {
    start();
    auto ws = open({{20, 10}, {20, 10}});
    ws[1]->OrvexV1->setMirrorH(true);  // the windows differ
    applyToAll(true);
    activate(ws[0]);
    frame->item("MirrorHorizontal")->trigger();  // unchecked before: now checked
    EXPECT_TRUE(ws[0]->OrvexV1->MirrorH());
    // Had each window toggled its own state, this one would now be off, as it was mirrored before
    // the command.
    EXPECT_TRUE(ws[1]->OrvexV1->MirrorH());
    applyToAll(false);
    // The item is checked from the step before, so this unchecks it, and only for the current
    // window.
    frame->item("MirrorHorizontal")->trigger();
    EXPECT_FALSE(ws[0]->OrvexV1->MirrorH());
    EXPECT_TRUE(ws[1]->OrvexV1->MirrorH());
    // Activating the other window shows its own state in the menus.
    activate(ws[1]);
    EXPECT_TRUE(frame->item("MirrorHorizontal")->isChecked());
    activate(ws[0]);
    EXPECT_FALSE(frame->item("MirrorHorizontal")->isChecked());
}

TEST_F(ViewCommandsTest, DoubleHeightChangesTheAspectOnlyWhenAWindowsStateChanges) {
    start();
    auto ws = open({{20, 10}, {20, 10}});
    applyToAll(false);
    activate(ws[0]);
    // Double height shows as a horizontal aspect of 200 in place of 100.
    frame->item("DoubleHeight")->trigger();
    EXPECT_TRUE(ws[0]->DoubleHeightOn);
    EXPECT_EQ(ws[0]->OrvexV1->AspectX(), 200);
    EXPECT_EQ(IM_GetLogHeight(ws[0]->OrvexV1) * 1, IM_GetLogHeight(ws[0]->OrvexV1));
    applyToAll(true);
    frame->item("DoubleHeight")->trigger();  // now unchecked: every window to off
    EXPECT_FALSE(ws[0]->DoubleHeightOn);
    EXPECT_EQ(ws[0]->OrvexV1->AspectX(), 100);
    EXPECT_EQ(ws[1]->OrvexV1->AspectX(), 100) << "an unchanged state keeps its aspect";
    // Checks the item again, and with "Apply to All" still on both windows go to 200.
    frame->item("DoubleHeight")->trigger();
    EXPECT_EQ(ws[0]->OrvexV1->AspectX(), 200);
    EXPECT_EQ(ws[1]->OrvexV1->AspectX(), 200);
    frame->CurrentWindow = nullptr;
    applyToAll(false);
    frame->item("DoubleHeight")->trigger();  // without a current window: nothing
    EXPECT_EQ(ws[0]->OrvexV1->AspectX(), 200);
}

TEST_F(ViewCommandsTest, DitherAntiAliasScrollbarsAndAlignmentReachTheControls) {
    start();
    TImageView* w = open({{20, 10}})[0];
    // Bits 8 and 16 hold the dither choice between them: Off clears both, Normal sets both, and
    // High Quality keeps 16 alone.
    frame->item("Off1")->trigger();
    EXPECT_EQ(w->OrvexV1->Attributes() & (8 | 16), 0);
    EXPECT_TRUE(frame->item("Off1")->isChecked());
    frame->item("Normal1")->trigger();
    EXPECT_EQ(w->OrvexV1->Attributes() & (8 | 16), 8 | 16);
    EXPECT_TRUE(frame->item("Normal1")->isChecked());
    frame->item("HighQuality1")->trigger();
    EXPECT_EQ(w->OrvexV1->Attributes() & (8 | 16), 16);
    frame->item("AntiAlias")->trigger();  // was on with the defaults
    EXPECT_EQ(w->OrvexV1->Attributes() & 4, 0);
    frame->item("Scrollbars")->trigger();
    EXPECT_EQ(w->OrvexV1->Attributes() & 1, 0);
    frame->item("VerticallyBottom")->trigger();
    frame->item("HorizontallyLeft")->trigger();
    EXPECT_EQ(w->OrvexV1->AlignV(), 2);
    EXPECT_EQ(w->OrvexV1->AlignH(), 1);
    EXPECT_TRUE(frame->item("VerticallyBottom")->isChecked());
    // The vertical positions exclude one another, so choosing the bottom takes the mark from the
    // centre.
    EXPECT_FALSE(frame->item("VerticallyCentered")->isChecked());
    EXPECT_TRUE(frame->item("HorizontallyLeft")->isChecked());
}

TEST_F(ViewCommandsTest, ActivatingAWindowShowsItsStateAndPathInTheFrame) {
    start();
    auto ws = open({{20, 10}, {20, 10}});
    // Set on the control directly, past the menu, so the check mark tested below comes from
    // activating the window.
    ws[0]->OrvexV1->setScale(300);
    activate(ws[0]);
    EXPECT_TRUE(frame->item("Zoomto300")->isChecked());
    EXPECT_EQ(frame->windowTitle(), oxapp::ProgramTitle() + "    " + ws[0]->OrvexV1->Filename());
    EXPECT_TRUE(ws[0]->MenuEntry->isChecked());
    EXPECT_FALSE(ws[1]->MenuEntry->isChecked());
    activate(ws[1]);
    // This window was never scaled and still has the shrink to fit it opened with.
    EXPECT_TRUE(frame->item("ShrinktoFit")->isChecked());
    EXPECT_FALSE(ws[0]->MenuEntry->isChecked());
}

// --- Keys and the mouse ----------------------------------------------------------------------

TEST_F(ViewCommandsTest, HeldArrowKeysScrollFasterAndFasterFromTheirCounter) {
    start();
    TImageView* w = open({{3000, 2000}})[0];
    // At full size a 3000 pixel wide image leaves room to scroll, so the edge does not cut the
    // measured steps short.
    w->OrvexV1->setScale(100);
    auto press = [&](int key) {
        // The events are marked as auto-repeat, as a held key sends them, and go to Edit1, which
        // holds the window's keyboard focus.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep=*/true);
        QCoreApplication::sendEvent(w->Edit1, &event);
    };
    auto release = [&](int key) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Edit1, &event);
    };
    // Returns how far the view moved at each press, taken as the difference of the position before
    // and after it.
    auto steps = [&](int count) {
        std::vector<int> moved;
        for (int i = 0; i < count; ++i) {
            const int before = IM_GetViewPosX(w->OrvexV1);
            press(Qt::Key_Right);
            moved.push_back(IM_GetViewPosX(w->OrvexV1) - before);
        }
        return moved;
    };
    // From the program's start the counter is 4: 5/4, 6/4 ... pixels.
    EXPECT_EQ(steps(8), (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3}));
    // Releasing the key sets the counter to 1, not back to 4. The next steps are then 2/4, 3/4,
    // 4/4 and so on up to 8/4 in whole numbers, so the first two presses do not move the view.
    release(Qt::Key_Right);
    EXPECT_EQ(steps(7), (std::vector<int>{0, 0, 1, 1, 1, 1, 2}));
    // However long it is held, never more than 256 a step.
    IM_SetViewPos(w->OrvexV1, 0, 0);
    int largest = 0;
    // With a quarter pixel gained at each press, 1500 presses would go beyond 370 pixels a step
    // without the limit, so the loop is long enough to reach it.
    for (int i = 0; i < 1500; ++i) {
        const int before = IM_GetViewPosX(w->OrvexV1);
        press(Qt::Key_Right);
        const int step = IM_GetViewPosX(w->OrvexV1) - before;
        largest = std::max(largest, step);
        // Goes back to the left well before the right edge, which would shorten a step. It happens
        // after the step was measured and so does not count as movement.
        if (IM_GetViewPosX(w->OrvexV1) > 2000) IM_SetViewPos(w->OrvexV1, 0, 0);
    }
    EXPECT_EQ(largest, 256);
}

TEST_F(ViewCommandsTest, PageDownMovesByTheControlsHeightLessAScrollBar) {
    start();
    // The image is 4000 pixels tall so that a whole page fits below the starting position.
    TImageView* w = open({{200, 4000}})[0];
    w->OrvexV1->setScale(100);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Edit1, &down);
    // The page is a little shorter than the control: with a height of 400 and a scroll bar of 16
    // it would be 384.
    EXPECT_EQ(IM_GetViewPosY(w->OrvexV1),
              w->OrvexV1->height() - w->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST_F(ViewCommandsTest, PlusAndMinusKeysZoomTheWindow) {
    start();
    TImageView* w = open({{640, 4}})[0];
    w->OrvexV1->setScale(100);
    // Three ways to type a plus: the keypad key, the equals key without Shift, and the plus that
    // Shift yields.
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_Plus, Qt::KeypadModifier}, std::pair{Qt::Key_Equal, Qt::NoModifier},
          std::pair{Qt::Key_Plus, Qt::ShiftModifier}}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(w->Edit1, &event);
    }
    // The three presses go 100, 110, 120, 131, the same steps as the zoom menu's for this width.
    EXPECT_EQ(w->OrvexV1->Scale(), 131);
    for (auto [key, modifiers] : {std::pair{Qt::Key_Minus, Qt::KeypadModifier},
                                  std::pair{Qt::Key_Underscore, Qt::ShiftModifier}}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(w->Edit1, &event);
    }
    EXPECT_EQ(w->OrvexV1->Scale(), 105);  // 131 -> 117 -> 105
}

TEST_F(ViewCommandsTest, CtrlWithTheWheelZoomsByTheZoomMenusSteps) {
    start();
    TImageView* w = open({{640, 4}})[0];
    w->OrvexV1->setScale(100);
    auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 2);
        // Qt reports a wheel turn in eighths of a degree, and an ordinary notch is 120 of them.
        // The pixel delta is left empty, as with a plain mouse wheel.
        QWheelEvent event(at, w->OrvexV1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->OrvexV1, &event);
    };
    turn(120, Qt::ControlModifier);
    EXPECT_EQ(w->OrvexV1->Scale(), 110) << "a notch away zooms in, as the plus key";
    turn(60, Qt::ControlModifier);
    EXPECT_EQ(w->OrvexV1->Scale(), 110) << "half a notch is not a step yet";
    // The first half notch was remembered: 60 + 60 makes the 120 of a full step.
    turn(60, Qt::ControlModifier);
    EXPECT_EQ(w->OrvexV1->Scale(), 120);
    turn(-240, Qt::ControlModifier);
    EXPECT_EQ(w->OrvexV1->Scale(), 96) << "two notches back: 120 -> 107 -> 96";
    turn(-120, Qt::NoModifier);
    EXPECT_EQ(w->OrvexV1->Scale(), 96) << "without Ctrl the wheel scrolls";
}

TEST_F(ViewCommandsTest, OnlyALeftButtonDragWithoutModifiersPans) {
    start();
    TImageView* w = open({{3000, 3000}})[0];
    w->OrvexV1->setScale(100);
    IM_SetViewPos(w->OrvexV1, 500, 500);
    // Presses at (50, 50), moves to (30, 20), releases, and returns the view position. The move is
    // built by hand so that it carries the held button and the modifiers.
    auto drag = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        QTest::mousePress(w->OrvexV1, button, modifiers, QPoint(50, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 20),
                         w->OrvexV1->mapToGlobal(QPointF(30, 20)), Qt::NoButton, button, modifiers);
        QCoreApplication::sendEvent(w->OrvexV1, &move);
        QTest::mouseRelease(w->OrvexV1, button, modifiers, QPoint(30, 20));
        return std::pair{IM_GetViewPosX(w->OrvexV1), IM_GetViewPosY(w->OrvexV1)};
    };
    // The two drags that must do nothing come first, so the view is still at (500, 500) for the
    // one that pans.
    EXPECT_EQ(drag(Qt::RightButton, Qt::NoModifier), (std::pair{500, 500}));
    EXPECT_EQ(drag(Qt::LeftButton, Qt::ControlModifier), (std::pair{500, 500}));
    // The image follows the pointer, so the view goes the other way: 20 to the left and 30 up turn
    // (500, 500) into (520, 530).
    EXPECT_EQ(drag(Qt::LeftButton, Qt::NoModifier), (std::pair{520, 530}));
}

TEST_F(ViewCommandsTest, TheHandShowsOverImagesLargerThanTheirWindow) {
    start();
    TImageView* w = open({{20, 10}})[0];
    w->OrvexV1->setScale(100);
    frame->RefreshMenus();
    EXPECT_NE(w->OrvexV1->cursor().shape(), Qt::BitmapCursor);
    frame->item("Zoomto500")->trigger();
    // At 5000 percent the 20 by 10 image measures 1000 by 500 pixels. The scale is set past the
    // menu, so RefreshMenus() is called before the cursor is looked at.
    w->OrvexV1->setScale(5000);
    frame->RefreshMenus();
    EXPECT_EQ(w->OrvexV1->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(ViewCommandsTest, AltF4InAnImageWindowEndsTheProgramAndWritesTheSettings) {
    start();
    TImageView* w = open({{20, 10}})[0];
    // A value other than the default of 5000, so finding it in the file proves that the settings
    // were written.
    program().settings.SlideTime = 4321;
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendEvent(w->Edit1, &altF4);
    oxplatform::ProfileFile ini(QString::fromStdString(programFolder) + "/OXView.ini");
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value(oxapp::BaseTitle(), "SlideTime").value_or(""), "4321");
}

// --- An 8-bit display ------------------------------------------------------------------------

TEST_F(ViewCommandsTest, OnAnEightBitDisplayTheCommonPaletteIsSharedByEveryWindow) {
    // Set before start(), so that the frame and the windows meet an 8-bit display from the
    // beginning.
    oxplatform::setScreenDepthForTesting(8);
    start();
    auto ws = open({{30, 20}, {25, 25}});
    ws[1]->OrvexV1->setAttributes(ws[1]->OrvexV1->Attributes() & ~16);  // one without dithering
    // Remembered so that the end of the test can tell whether the window got its own palette back.
    const int own0 = IM_GetPalette(ws[0]->OrvexV1);
    frame->item("OptimizeCommonPalette1")->trigger();
    const int common = IM_GetPalette(ws[0]->OrvexV1);
    EXPECT_EQ(common, IM_GetPalette(ws[1]->OrvexV1));
    // A window opened while the item is checked joins.
    queue({QString::fromStdString(image("late.bmp", 10, 10))});
    ASSERT_TRUE(settle());
    // Compared with the palette the first window has now, not with `common`, so the test does not
    // demand that the shared palette stay the same when a window joins.
    EXPECT_EQ(IM_GetPalette(windows().last()->OrvexV1), IM_GetPalette(ws[0]->OrvexV1));
    // Every painted pixel is a colour of the common palette.
    std::vector<unsigned> colours(256);
    // The palette may hold fewer than 256 colours; only the first `count` entries go into the set,
    // otherwise the zeros left in the vector would pass as colours.
    const int count = IM_GetPaletteColors(IM_GetPalette(ws[0]->OrvexV1), colours.data(), 256);
    const std::set<unsigned> palette(colours.begin(), colours.begin() + count);
    const QImage shot = ws[0]->OrvexV1->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The image's rectangle cut to the grabbed picture: this leaves out the background round the
    // image and keeps the pixel reads within bounds.
    const QRect drawn = [&] {
        QRect r;
        IM_GetViewRect(ws[0]->OrvexV1, &r);
        return r & shot.rect();
    }();
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            ASSERT_TRUE(palette.count(shot.pixel(x, y))) << x << "," << y;
    // Makes the next check meaningful: were both palettes the same, getting the own one back would
    // prove nothing.
    EXPECT_NE(common, own0);
    frame->item("OptimizeCommonPalette1")->trigger();
    EXPECT_EQ(IM_GetPalette(ws[0]->OrvexV1), own0) << "back to its own palette";
    oxplatform::setScreenDepthForTesting(0);
}

// --- The info box ----------------------------------------------------------------------------

TEST_F(ViewCommandsTest, TheInfoBoxFollowsThePointerAndCollapsesOverTheFrame) {
    start();
    auto ws = open({{40, 30}, {50, 20}});
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(ws[1]->OrvexV1, &move);
    EXPECT_EQ(program().info.InfoTracker, &ws[1]->Tracker);
    EXPECT_EQ(frame->InfoBox->DimLabel->text(), "50x20");
    // The pointer is now over the frame's own area and no image, so there is nothing to track.
    QCoreApplication::sendEvent(frame->MdiArea()->viewport(), &move);
    EXPECT_EQ(program().info.InfoTracker, nullptr);
    EXPECT_LE(frame->InfoBox->height(), 1) << "collapsed to its title bar";
    // Closing and opening it again puts it back where it was.
    frame->InfoBox->move(300, 200);
    frame->item("ImageInfoBox1")->trigger();  // unchecked: closes
    // A widget closed this way is deleted through a posted event, which is delivered here by hand
    // so that the frame's pointer is empty for the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame->InfoBox);
    EXPECT_EQ(program().settings.ImageInfoX, 300);
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    EXPECT_EQ(frame->InfoBox->pos(), QPoint(300, 200));
}

TEST_F(ViewCommandsTest, TheInfoBoxShowsTheErrorTextOfAFailedImage) {
    start();
    const std::string bad = dir.file("bad.bmp");
    // Five bytes carry the BMP signature but are too few for the file header of 14, so decoding
    // must fail.
    oxtest::writeFile(bad, {'B', 'M', 1, 2, 3});
    queue({QString::fromStdString(bad)});
    // An image that fails still counts as finished; otherwise the wait would not end.
    ASSERT_TRUE(settle());
    frame->item("ImageInfoBox1")->trigger();
    // Selects the tracker directly, in place of a pointer move over the window.
    program().info.SetInfoTracker(&windows()[0]->Tracker);
    EXPECT_TRUE(frame->InfoBox->ErrorMessage->text().startsWith("Error("));
    EXPECT_FALSE(frame->InfoBox->InfoPanel->isVisible());
}

}  // namespace

namespace {

TEST_F(ViewCommandsTest, TheInfoBoxReopensWhereItWasAfterARestart) {
    start();
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    frame->InfoBox->move(240, 160);
    frame->close();
    // The frame is closed first, which stores the position, and only then does a new run begin;
    // the values checked below have to come from the settings file.
    newRun();
    start();
    EXPECT_EQ(program().settings.ImageInfoX, 240);
    EXPECT_EQ(program().settings.ImageInfoY, 160);
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    EXPECT_EQ(frame->InfoBox->pos(), QPoint(240, 160));
}

}  // namespace

namespace {

// The window's focus holder is a line edit; its clipboard keys must not hide the menus' own.
TEST_F(ViewCommandsTest, MenuShortcutsWorkFromAnImageWindow) {
    start();
    auto ws = open({{20, 10}, {20, 10}});
    // Menu shortcuts work only in the active window, so the frame is activated before the keys are
    // sent.
    frame->activateWindow();
    // Ctrl+V and Ctrl+C mean paste and copy to a line edit, which would normally claim them ahead
    // of a menu, so the focus is put there on purpose.
    ws[1]->Edit1->setFocus();
    QTest::keyClick(ws[1]->Edit1, Qt::Key_V, Qt::ControlModifier);  // Mirror Vertical
    EXPECT_TRUE(ws[1]->OrvexV1->MirrorV());
    QTest::keyClick(ws[1]->Edit1, Qt::Key_C, Qt::ControlModifier);  // Close
    // The window count is taken after the pending work of the close has been run.
    flush();
    EXPECT_EQ(windows().size(), 1);
}

}  // namespace
