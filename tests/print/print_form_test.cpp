// The print layout window driven offscreen with a PDF printer: the sheet and its preview, the
// three ways of opening it, the lists and PaintFlags, orientation, selecting, dragging and the
// sizing frame, the Adjust commands, tiling, Insert and Remove, minimizing, closing, and what a
// screen reader sees.
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidgetAction>

#include "platform/column_menu.h"
#include "platform/select_entry_dialog.h"
#include "print/sizing_frame.h"
#include "print_fixture.h"

namespace {

using oxprint::PrintOpening;
using oxprint::TPrintForm;
using oxtest::PrintFormTest;

// In preview pixels, and true for the fixture's default sheet in portrait; a test that changes the
// sheet or turns it needs its own rectangle.
const QRect kPrintable(10, 10, 280, 380);

// The items of the Insert Image submenu.
QList<QAction*> insertItems(const TPrintForm& f) {
    // The items belong to a column widget inside the menu, not to the menu itself. Without that
    // widget the list is empty, so a caller that takes the first item needs at least one image
    // window before the form opens.
    auto* column = f.Insert1->findChild<oxplatform::ColumnMenuWidget*>();
    return column ? column->items() : QList<QAction*>();
}

TEST_F(PrintFormTest, TheSheetAndItsPrintableAreaComeFromThePrinterAtTheScale) {
    TPrintForm& f = open(PrintOpening::CurrentImage, imageWindow("a.bmp"));
    EXPECT_EQ(f.windowTitle(), "Orvex' Print Page Setup");
    // The short side of the printable area is 1120 pixels, and 1120 / 256 rounds down to 4. The
    // sizes below are device pixels divided by this number.
    EXPECT_EQ(f.PreviewScale, 4);
    EXPECT_EQ(f.PrintOffset, QPoint(40, 40));
    EXPECT_EQ(f.PhysicalSize, QSize(1200, 1600));
    EXPECT_EQ(f.ActualPage->size(), QSize(300, 400));
    EXPECT_EQ(f.PageShape->geometry(), kPrintable);
    EXPECT_TRUE(f.PortraitButton->isChecked());
    EXPECT_EQ(f.Label11->width(), f.ActualPage->width());
    // The window is as large as the sheet needs, five pixels beyond it.
    const QRect sheet = f.ActualPage->geometry();
    EXPECT_EQ(f.ActualPage->parentWidget()->width(), sheet.x() + sheet.width() + 5);
    EXPECT_EQ(f.ActualPage->parentWidget()->height(), sheet.y() + sheet.height() + 5);
    EXPECT_EQ(f.CurrentPrinterlabel->text(), "PDF file out.pdf");
}

TEST_F(PrintFormTest, APrinterThatGivesNoPhysicalSizeHasTheSheetOfThePrintableAreaPlusOffset) {
    // Must be set before the form opens, because link() looks at it while building the link and
    // installs the replacement sheet reader only then.
    dropPhysicalSize = true;
    TPrintForm& f = open(PrintOpening::CurrentImage, imageWindow("a.bmp"));
    EXPECT_EQ(f.PhysicalSize, QSize(1120 + 40, 1520 + 40));
    // The sheet becomes 290 x 390 instead of 300 x 400: the offset is known for the left and top
    // alone, so the right and bottom margins of 10 preview pixels drop out.
    EXPECT_EQ(f.ActualPage->size(), QSize(1160 / 4, 1560 / 4));
    EXPECT_EQ(f.PageShape->geometry(), kPrintable) << "the printable area stays where it is";
}

TEST_F(PrintFormTest, OpenedForTheCurrentImageItShowsThatBufferInImageShape) {
    const int buffer = imageWindow("current.bmp");
    imageWindow("other.bmp");
    TPrintForm& f = open(PrintOpening::CurrentImage, buffer);
    ASSERT_TRUE(f.ImageShape);
    EXPECT_EQ(f.ImageShape->Buffer(), buffer);
    EXPECT_EQ(f.ImageCount, 1);
    // In this opening the page holds a single image, the form's own ImageShape, which shows the
    // image window's buffer directly.
    EXPECT_EQ(images(), QList<oxim::TOrvexV*>{f.ImageShape.data()});
    EXPECT_TRUE(f.PrintNowBtn->isEnabled());
    EXPECT_TRUE(IM_BufStatus(buffer) & 4) << "showing the buffer leaves the image window's image";
    // The form is freed here, ahead of TearDown, so that the buffer can be checked while the
    // engine still runs. The buffer belongs to the image window, so its decoded bit has to outlive
    // the form.
    form.reset();
    EXPECT_TRUE(IM_BufStatus(buffer) & 4) << "and so does freeing the window";
}

TEST_F(PrintFormTest, OpenedForAllImagesItTilesOneImagePerWindowInWindowOrder) {
    const int a = imageWindow("a.bmp"), b = imageWindow("b.bmp"), c = imageWindow("c.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    EXPECT_FALSE(f.ImageShape) << "the design-time image is freed";
    ASSERT_EQ(images().size(), 3);
    EXPECT_EQ(f.ImageCount, 3);
    QList<int> buffers;
    for (auto* image : images()) buffers.append(image->Buffer());
    EXPECT_EQ(buffers, (QList<int>{a, b, c}));
    // The expected cells come from the same function that page_geometry_test.cpp checks with fixed
    // numbers; here the point is that image i lands in cell i. Three images on 280 x 380 get cells
    // of 140 x 190.
    const QList<QRect> cells = oxprint::tileCells(3, kPrintable, false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(images()[i]->geometry(), cells[i]);
    EXPECT_TRUE(f.Insert1->menuAction()->isVisible());
    EXPECT_TRUE(f.Remove1->isVisible());
}

TEST_F(PrintFormTest, TilingOneThreeAndFiveImages) {
    const struct {
        const char* name;
        int count;
        QSizeF sheet;  // points
        QRect printable;
        QList<QRect> cells;
    } cases[] = {
        {"one image takes the printable area", 1, {600, 800}, kPrintable, {kPrintable}},
        {"three in portrait: two columns, two rows, the last cell empty",
         3,
         {600, 800},
         kPrintable,
         {{10, 10, 140, 190}, {150, 10, 140, 190}, {10, 200, 140, 190}}},
        // A square page of 1120 x 1120 printable pixels: the side that first gives five cells
        // gives nine, three by three, and the empty third row is dropped.
        {"five: the empty row is dropped",
         5,
         {600, 600},
         {10, 10, 280, 280},
         {{10, 10, 93, 140},
          {103, 10, 93, 140},
          {196, 10, 94, 140},
          {10, 150, 93, 140},
          {103, 150, 93, 140}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet has to be set before the form opens. A 600-point square less 20 points of
        // margin on each side leaves 560 points, which is 1120 device pixels or 280 in the
        // preview; 280 / 3 gives columns of 93, 93 and 94.
        setSheet(c.sheet);
        // The link hands out this list when asked, so it is emptied to keep the images of the
        // previous row out of the new form.
        windows.clear();
        for (int i = 0; i < c.count; ++i) imageWindow("t" + std::to_string(i) + ".bmp");
        TPrintForm& f = open(PrintOpening::AllImages);
        // Stops here if the sheet is not the intended one, since the expected cells would then
        // mean nothing.
        ASSERT_EQ(f.PageShape->geometry(), c.printable);
        QList<QRect> placed;
        for (auto* image : images()) placed.append(image->geometry());
        EXPECT_EQ(placed, c.cells);
        // Moved about, they come back to the grid; the selection survives and stays on top.
        images()[0]->setGeometry(0, 0, 20, 20);
        // Selecting raises the image, which moves it to the end of the page's children. That is
        // why it is expected in the last cell after tiling although it began in the first; with
        // five images it goes from (10, 10) to (103, 150).
        f.ImageShapeEnter(images()[0]);
        oxim::TOrvexV* selected = f.SelectedImage;
        f.TileImages1->trigger();
        EXPECT_EQ(f.SelectedImage, selected);
        EXPECT_EQ(images().last(), selected) << "selecting raised it";
        EXPECT_EQ(selected->geometry(), c.cells.last()) << "tiled in child order";
    }
}

TEST_F(PrintFormTest, EachListSetsItsBitsOfPaintFlagsAndEveryImagesSetting) {
    imageWindow("a.bmp");
    imageWindow("b.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    EXPECT_EQ(f.PaintFlags, 0u);
    EXPECT_EQ(f.HAlign->count(), 3);
    const struct {
        QComboBox* list;
        int index;
        unsigned flags;
    } steps[] = {
        {f.HAlign, 1, 8},      {f.HAlign, 2, 4},           {f.VAlign, 1, 4 | 1},
        {f.VAlign, 2, 4 | 2},  {f.Scaling, 1, 4 | 2 | 64}, {f.Scaling, 2, 4 | 2 | 16},
        {f.HAlign, 0, 2 | 16}, {f.VAlign, 0, 16},          {f.Scaling, 0, 0},
    };
    // The steps build on each other, so each row also shows that a list leaves the bits of the
    // other two alone. Setting HAlign back to 0 clears its 4 and keeps 2 | 16, and the final step
    // ends at 0 again.
    for (const auto& s : steps) {
        s.list->setCurrentIndex(s.index);
        EXPECT_EQ(f.PaintFlags, s.flags) << s.list->objectName().toStdString() << " " << s.index;
    }
    // The index is a position in the list, not the flag's value: 2 means left in HAlign, and 1
    // means top in VAlign and grow to fit in Scaling.
    f.HAlign->setCurrentIndex(2);
    f.VAlign->setCurrentIndex(1);
    f.Scaling->setCurrentIndex(1);
    for (auto* image : images()) {
        EXPECT_EQ(image->AlignH(), oxim::IM_ALIGNH_LEFT);
        EXPECT_EQ(image->AlignV(), oxim::IM_ALIGNV_TOP);
        EXPECT_EQ(image->Scaling(), oxim::sGROW_TO_FIT);
    }
    // An image inserted later takes the choices too.
    f.InsertImageClick(insertItems(f).first());
    EXPECT_EQ(images().last()->Scaling(), oxim::sGROW_TO_FIT);
    EXPECT_EQ(images().last()->AlignH(), oxim::IM_ALIGNH_LEFT);
}

TEST_F(PrintFormTest, SwitchingOrientationChangesTheSheetAndKeepsEveryImageInside) {
    imageWindow("a.bmp");
    imageWindow("b.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    // Near the bottom of the portrait sheet, where the landscape one ends sooner.
    images()[0]->setGeometry(200, 300, 80, 80);
    images()[1]->setGeometry(20, 340, 250, 40);
    QTest::mouseClick(f.LandscapeButton, Qt::LeftButton);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(f.ActualPage->size(), QSize(400, 300));
    const QRect printable = f.PageShape->geometry();
    EXPECT_EQ(printable, QRect(10, 10, 380, 280));
    for (auto* image : images()) {
        const QRect r = image->geometry();
        EXPECT_LE(r.x() + r.width(), printable.x() + printable.width());
        EXPECT_LE(r.y() + r.height(), printable.y() + printable.height());
        // The lower bound is the sheet's corner and not the printable area's, because keeping an
        // image on the page limits it to the printable area at the far edges only.
        EXPECT_GE(r.x(), 0);
        EXPECT_GE(r.y(), 0);
    }
    EXPECT_EQ(images()[0]->geometry(), QRect(200, 210, 80, 80));
    EXPECT_EQ(images()[1]->geometry(), QRect(20, 250, 250, 40));
    QTest::mouseClick(f.PortraitButton, Qt::LeftButton);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(f.ActualPage->size(), QSize(300, 400));
    // The earlier place is not remembered. The image at y = 250 already fits the portrait page, so
    // turning back finds nothing to correct.
    EXPECT_EQ(images()[1]->geometry(), QRect(20, 250, 250, 40)) << "nothing is moved back";
}

TEST_F(PrintFormTest, SelectingPutsTheSizingFrameAroundTheImageWithoutMovingIt) {
    imageWindow("a.bmp");
    imageWindow("b.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    oxim::TOrvexV* first = images()[0];
    // Taken before the click, because the frame has to be laid around the image's old rectangle,
    // FrameX and FrameY outside it, and not inside it.
    const QRect before = first->geometry();
    EXPECT_FALSE(f.ReducetoFit->isEnabled());
    EXPECT_FALSE(f.Remove1->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.SelectedImage, first);
    EXPECT_EQ(first->geometry(), before) << "the image stays in place";
    auto* frame = f.ActualPage->findChild<oxprint::SizingFrame*>();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), before.adjusted(-f.FrameX, -f.FrameY, f.FrameX, f.FrameY));
    // For the selected image windowRect gives the frame's rectangle, which is larger than the
    // image's own. Limits at the sheet's edge are measured against this outer rectangle.
    EXPECT_EQ(f.windowRect(first), frame->geometry());
    EXPECT_EQ(images().last(), first) << "moved to the top of the stacking order";
    for (QAction* a :
         {f.ReducetoFit, f.ExpandtoFullPage1, f.ExpandtoPrintableArea1, f.CenteronPage1, f.Remove1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Selecting another deselects the first.
    oxim::TOrvexV* second = images()[0];
    f.ImageShapeEnter(second);
    EXPECT_EQ(f.SelectedImage, second);
    EXPECT_EQ(frame->attached(), second);
    f.ImageShapeExit();
    // The frame is hidden and not destroyed when the selection ends; the same frame object serves
    // one image after another.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(f.CenteronPage1->isEnabled());
}

TEST_F(PrintFormTest, DraggingStopsAtTheSheetsEdgeAndFollowsAgainWhenTheMouseComesBack) {
    imageWindow("a.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    oxim::TOrvexV* image = images()[0];
    image->setGeometry(100, 100, 60, 40);
    const QPoint page = f.ActualPage->mapTo(&f, QPoint(0, 0));
    // The image starts at (100, 100), so this point is 30 right of and 20 below its corner. The
    // drag keeps that distance: for a mouse at x the image's left edge belongs at x - 30.
    const QPoint grab = page + QPoint(130, 120);  // 30 right of the image's left edge
    mouse(QEvent::MouseButtonPress, image, grab);
    ASSERT_EQ(f.SelectedImage, image);
    const int frame = f.FrameX;
    mouse(QEvent::MouseMove, image, grab);  // the first move after selecting only records
    // 20 to the left and 5 down takes the image from (100, 100) to (80, 105).
    mouse(QEvent::MouseMove, image, grab + QPoint(-20, 5));
    EXPECT_EQ(image->geometry(), QRect(80, 105, 60, 40));
    // Far past the left edge: the frame stops at the sheet's edge.
    mouse(QEvent::MouseMove, image, page + QPoint(-50, 125));
    // It is the frame that meets the sheet's edge at 0, so the image inside stops one frame width
    // further in.
    EXPECT_EQ(f.windowRect(image).x(), 0);
    EXPECT_EQ(image->x(), frame);
    // Coming back, it stays until the mouse reaches the point it held, then follows it.
    mouse(QEvent::MouseMove, image, page + QPoint(frame + 10, 125));
    EXPECT_EQ(image->x(), frame);
    // Now the mouse is 15 past the point where the grabbed spot lies, so the image follows by
    // exactly 15. Without the held distance it would have jumped ahead on the way back.
    mouse(QEvent::MouseMove, image, page + QPoint(frame + 30 + 15, 125));
    EXPECT_EQ(image->x(), frame + 15);
    // Likewise at the bottom and right edges.
    mouse(QEvent::MouseMove, image, page + QPoint(1000, 1000));
    // QRect::bottomRight() names the last pixel inside the rectangle, so on a sheet of 300 x 400
    // the frame's limit is (299, 399).
    EXPECT_EQ(f.windowRect(image).bottomRight(), QPoint(299, 399));
    // The release reports no button as held, which is the state after the button has gone up.
    mouse(QEvent::MouseButtonRelease, image, page + QPoint(1000, 1000), Qt::NoButton);
    mouse(QEvent::MouseMove, image, page + QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(f.windowRect(image).bottomRight(), QPoint(299, 399)) << "no button, no drag";
}

TEST_F(PrintFormTest, TheSizingFrameResizesWithinTheSheetAndDownToASmallestSide) {
    oxim::TOrvexV* image = selectedImageAt({100, 100, 60, 40});
    TPrintForm& f = *form;
    auto* frame = f.ActualPage->findChild<oxprint::SizingFrame*>();
    // The outermost pixel column at half height, away from the corners, so that the drag changes
    // the width alone.
    const QPoint rightEdge(frame->width() - 1, frame->height() / 2);
    auto drag = [&](QPoint from, QPoint by) {
        QTest::mousePress(frame, Qt::LeftButton, {}, from);
        // The distance is given in the page's coordinates and turned into the frame's own before
        // the move is sent, because the frame's coordinates change as soon as it moves or grows.
        const QPoint to = frame->mapFrom(f.ActualPage, frame->mapTo(f.ActualPage, from) + by);
        // A move names no button as its cause but carries the left one as held, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, to, frame->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &move);
        QTest::mouseRelease(frame, Qt::LeftButton, {}, to);
    };
    drag(rightEdge, {25, 0});
    EXPECT_EQ(image->geometry(), QRect(100, 100, 85, 40));
    // The point is worked out afresh: the first drag made the frame 25 pixels wider, and the old
    // point would now lie inside it.
    drag(QPoint(frame->width() - 1, frame->height() / 2), {1000, 0});
    // The frame's right edge is what reaches 300; the image's own edge lies FrameX short of it.
    EXPECT_EQ(f.windowRect(image).x() + f.windowRect(image).width(), 300) << "held at the edge";
    drag(QPoint(frame->width() / 2, 0), {0, 1000});  // the top edge, down past the bottom
    // Pulling the top edge past the bottom one neither turns the image over nor gives it a height
    // of zero; the height stops at the minimum.
    EXPECT_EQ(image->height(), oxprint::SizingFrame::kMinimumSide);
    EXPECT_EQ(f.SelectedImage, image);
}

TEST_F(PrintFormTest, ReduceToFitCutsTheEmptyBandsAboveAndBelowAWideImage) {
    imageWindow("wide.bmp", 200, 50);
    imageWindow("other.bmp", 50, 200);
    TPrintForm& f = open(PrintOpening::AllImages);
    oxim::TOrvexV* wide = images()[0];
    wide->setGeometry(20, 20, 100, 150);  // a tall frame: the image 100 x 25 in its middle
    f.ImageShapeEnter(wide);
    QRect drawn;
    // Reducing works from the rectangle the image is drawn in, so the test waits until the engine
    // reports one, which it signals by returning 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return IM_GetViewRect(wide, &drawn) == 0; }, 5000));
    f.ReducetoFit->trigger();
    // The 200 x 50 image is drawn 100 x 25 in its frame of 100 x 150. Of the 125 empty rows, 62
    // lie above it, so the top moves from 20 to 82.
    EXPECT_EQ(wide->geometry(), QRect(20, 82, 100, 25));
    EXPECT_EQ(f.windowRect(wide),
              QRect(20, 82, 100, 25).adjusted(-f.FrameX, -f.FrameY, f.FrameX, f.FrameY))
        << "the selected image keeps its frame around it";
    // Reduce All also cuts the side bands of the tall image, selected or not.
    oxim::TOrvexV* tall = images()[0];
    tall->setGeometry(150, 20, 100, 100);  // 25 x 100 in the middle
    ASSERT_TRUE(QTest::qWaitFor([&] { return IM_GetViewRect(tall, &drawn) == 0; }, 5000));
    f.ReduceAllToFit1->trigger();
    // The 50 x 200 image is drawn 25 x 100 in a square of 100. Of the 75 empty columns, 37 lie to
    // its left, so x goes from 150 to 187.
    EXPECT_EQ(tall->geometry(), QRect(187, 20, 25, 100));
    // An image that was already reduced has no bands left, so reducing all leaves it as it is.
    EXPECT_EQ(wide->geometry(), QRect(20, 82, 100, 25));
}

TEST_F(PrintFormTest, ExpandingAndCentring) {
    oxim::TOrvexV* image = selectedImageAt({20, 20, 60, 40});
    TPrintForm& f = *form;
    f.ExpandtoFullPage1->trigger();
    // The full page is the whole preview sheet from its corner, margins included. The image fills
    // it exactly, and its sizing frame is not deducted from the size.
    EXPECT_EQ(image->geometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(f.SelectedImage, image) << "selected again";
    f.ExpandtoPrintableArea1->trigger();
    EXPECT_EQ(image->geometry(), kPrintable);
    // Placed away from the middle with a size that is easy to centre: x becomes 10 + 200 / 2 = 110
    // and y becomes 10 + 320 / 2 = 170.
    image->setGeometry(0, 0, 80, 60);
    f.CenteronPage1->trigger();
    EXPECT_EQ(image->geometry(), QRect(10 + (280 - 80) / 2, 10 + (380 - 60) / 2, 80, 60));
}

TEST_F(PrintFormTest, RemovingSelectsTheFirstImageLeftAndTheLastOneDisablesPrinting) {
    const int a = imageWindow("a.bmp");
    imageWindow("b.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    // The second image is already on top, so raising it changes no order and the one left after
    // Remove is the first, with buffer a.
    f.ImageShapeEnter(images()[1]);
    f.Remove1->trigger();
    EXPECT_EQ(f.ImageCount, 1);
    ASSERT_EQ(images().size(), 1);
    EXPECT_EQ(f.SelectedImage, images()[0]);
    EXPECT_EQ(images()[0]->Buffer(), a);
    // Works without a new selection because the first Remove has selected the remaining image.
    f.Remove1->trigger();
    EXPECT_EQ(f.ImageCount, 0);
    EXPECT_TRUE(images().isEmpty());
    EXPECT_FALSE(f.PrintNowBtn->isEnabled());
    EXPECT_FALSE(f.Print1->isEnabled());
    EXPECT_FALSE(f.SelectedImage);
    // The images on the page borrow the buffers of the image windows, so removing them must not
    // close those buffers. The insertion below relies on this, as it shows one of them again.
    for (const auto& w : windows) EXPECT_TRUE(IM_BufStatus(w.buffer) & 4) << "the buffers stay";
    // Inserting brings printing back.
    f.InsertImageClick(insertItems(f).first());
    EXPECT_TRUE(f.PrintNowBtn->isEnabled());
}

TEST_F(PrintFormTest, DelRemovesTheSelectedImageAndDoesNothingWithNoneSelected) {
    imageWindow("a.bmp");
    imageWindow("b.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Focus goes to a button and not to an image, and the check after it makes sure that the form
    // starts this part with nothing selected.
    f.PrintNowBtn->setFocus();
    ASSERT_FALSE(f.SelectedImage);
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(images().size(), 2);
    // Called directly because a disabled action ignores trigger(); this reaches the handler's own
    // check for a missing selection.
    f.Remove1Click();
    EXPECT_EQ(images().size(), 2);
    // The click selects the image, and the same key, sent to the window as before, now has
    // something to remove.
    QTest::mouseClick(images()[0], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(f.SelectedImage);
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(images().size(), 1);
}

TEST_F(PrintFormTest, InsertImageListsEveryWindowInColumnsOf26) {
    for (int i = 0; i < 30; ++i) imageWindow("w" + std::to_string(i) + ".bmp", 8, 8);
    TPrintForm& f = open(PrintOpening::CurrentImage, windows[0].buffer);
    auto* column = f.Insert1->findChild<oxplatform::ColumnMenuWidget*>();
    ASSERT_TRUE(column);
    // A reference to the widget's own list, in the order of the image windows. The size is
    // asserted before the loop and the fixed positions below use it.
    const QList<QAction*>& items = column->items();
    ASSERT_EQ(items.size(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(items[i]->text(), windows[i].fileName);
        EXPECT_EQ(items[i]->data().toInt(), windows[i].buffer);
    }
    // The 27th item heads a second column.
    EXPECT_EQ(column->itemRect(26).top(), column->itemRect(0).top());
    EXPECT_GT(column->itemRect(26).left(), column->itemRect(25).left());
    EXPECT_EQ(column->itemRect(25).left(), column->itemRect(0).left());
    // Position 28 lies in the second column, which shows that the choice is matched to its buffer
    // beyond the first column too.
    column->choose(28);
    ASSERT_EQ(images().size(), 2);
    EXPECT_EQ(images().last()->Buffer(), windows[28].buffer);
    // An inserted image starts at the sheet's corner with a fixed size, whatever the size of its 8
    // x 8 picture; it is not tiled with the image already there.
    EXPECT_EQ(images().last()->geometry(), QRect(0, 0, 161, 120));
    EXPECT_EQ(f.ImageCount, 2);
}

// More images than the submenu's columns hold on the screen: its last place lists them all, and
// the image chosen there is inserted.
TEST_F(PrintFormTest, InsertImageListsEveryImageWhenTheScreenCannotHoldThemAll) {
    // The long names make the columns wide and the number makes them many, so that together they
    // outgrow the screen. The pictures are tiny because their content plays no part.
    for (int i = 0; i < 80; ++i)
        imageWindow("a picture with a rather long name, number " + std::to_string(i) + ".bmp", 4,
                    4);
    TPrintForm& f = open(PrintOpening::CurrentImage, windows[0].buffer);
    auto* column = f.Insert1->findChild<oxplatform::ColumnMenuWidget*>();
    ASSERT_TRUE(column);
    // The rest of the test depends on this condition: the extra place for the full list is needed
    // when some images are left out.
    ASSERT_LT(column->shown().size(), 80);
    EXPECT_EQ(column->shown().last()->text(), "&More Images...");
    // A screen reader meets the submenu under its item in the File menu, the list last.
    QAccessibleInterface* submenu = QAccessible::queryAccessibleInterface(f.Insert1);
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->role(), QAccessible::PopupMenu);
    ASSERT_TRUE(submenu->parent());
    EXPECT_EQ(submenu->parent()->text(QAccessible::Name), "Insert Image");
    EXPECT_EQ(submenu->childCount(), column->shown().size());
    // The ampersand marks the keyboard letter in the item's text and is left out of the name given
    // to a screen reader.
    EXPECT_EQ(submenu->child(submenu->childCount() - 1)->text(QAccessible::Name), "More Images...");

    QStringList listed;
    // The hook is installed before the keys are sent because the dialog opens during the last key
    // press. It reads the list and answers the dialog itself, as nobody else is there to close it.
    oxplatform::setModalHook([&](QDialog* shown) {
        auto* dialog = qobject_cast<oxplatform::SelectEntryDialog*>(shown);
        if (!dialog) {
            ADD_FAILURE() << "another dialog";
            // An unexpected dialog is closed as well as reported, so that the test fails instead
            // of waiting for an answer.
            shown->reject();
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Select Image");
        for (int i = 0; i < dialog->EntryList->count(); ++i)
            listed << dialog->EntryList->item(i)->text();
        // The last of the 80 rows, counted from 0.
        dialog->EntryList->setCurrentRow(79);
        dialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    // From the keyboard: File, Insert Image, the last place.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Each key goes to the window of the menu that is open at that moment, so the test waits for a
    // menu to show before sending the next key to it.
    QTest::keyClick(f.windowHandle(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.File1->isVisible(); }));
    QTest::keyClick(f.File1->windowHandle(), Qt::Key_I);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Insert1->isVisible(); }));
    // End jumps to the last place, which opens the full list, and Return chooses it.
    QTest::keyClick(f.Insert1->windowHandle(), Qt::Key_End);
    QTest::keyClick(f.Insert1->windowHandle(), Qt::Key_Return);
    // The hook has run by now, within the Return key press, so the list is complete. Its size is
    // asserted because the loop reads 80 entries from it.
    ASSERT_EQ(listed.size(), 80);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(listed[i], windows[i].fileName);
    // Choosing an entry closes the submenu and the File menu above it.
    EXPECT_FALSE(f.Insert1->isVisible());
    EXPECT_FALSE(f.File1->isVisible());
    ASSERT_EQ(images().size(), 2);
    EXPECT_EQ(images().last()->Buffer(), windows[79].buffer);
}

TEST_F(PrintFormTest, OpenedFromTheCommandLineItLoadsEachFileAndClosingEndsTheProgram) {
    const QString a = imageFile("a.bmp", 40, 30), b = imageFile("b.bmp", 30, 40);
    // No image windows exist here; the files alone fill the page, and the images appear in the
    // order of the list.
    TPrintForm& f = open(PrintOpening::CommandLine, -1, {a, b});
    ASSERT_EQ(images().size(), 2);
    for (auto* image : images()) {
        // The form loaded these buffers itself, so each image is set to close its buffer when it
        // goes, unlike the images that borrow from an image window.
        EXPECT_TRUE(image->AutoCloseBuf());
        EXPECT_TRUE(decoded(image->Buffer()));
    }
    EXPECT_EQ(images()[0]->Filename(), a);
    EXPECT_EQ(images()[1]->Filename(), b);
    EXPECT_FALSE(f.Insert1->menuAction()->isVisible());
    EXPECT_FALSE(f.Remove1->isVisible());
    // An image is selected first, so that the missing selection cannot be the reason why Remove
    // does nothing.
    f.ImageShapeEnter(images()[0]);
    f.Remove1Click();
    EXPECT_EQ(images().size(), 2) << "Remove does nothing while it is hidden";
    // The number is noted while the image exists, since the form takes its images with it when it
    // is freed.
    const int buffer = images()[0]->Buffer();
    EXPECT_EQ(programEnded, 0);
    // Closing ends the program through the link for this opening alone; the form itself stays
    // alive until the reset below.
    f.close();
    EXPECT_EQ(programEnded, 1);
    form.reset();
    EXPECT_EQ(IM_BufStatus(buffer), 0) << "the window's own buffers go with it";
}

TEST_F(PrintFormTest, ClosingOtherwiseLeavesTheProgramAndTheCancelButtonCancels) {
    TPrintForm& f = open(PrintOpening::CurrentImage, imageWindow("a.bmp"));
    // Ends the dialog as rejected. The form was opened from an image window, so the link's
    // endProgram must stay uncalled.
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(programEnded, 0);
}

TEST_F(PrintFormTest, MinimizingHidesTheFrameAndRestoringShowsItAgain) {
    TPrintForm& f = open(PrintOpening::CurrentImage, imageWindow("a.bmp"));
    f.setWindowState(Qt::WindowMinimized);
    // The window learns of its new state through an event, so the test waits for the link's
    // showFrame call instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frameShown.isEmpty(); }, 2000));
    EXPECT_EQ(frameShown.last(), false);
    f.setWindowState(Qt::WindowNoState);
    // Waits for a second entry, because the first one, from minimizing, is still in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameShown.size() >= 2; }, 2000));
    EXPECT_EQ(frameShown.last(), true);
}

TEST_F(PrintFormTest, ArrowKeysMoveTheSelectedImageAndShiftSizesIt) {
    oxim::TOrvexV* image = selectedImageAt({50, 50, 60, 40});
    TPrintForm& f = *form;
    QTest::keyClick(image, Qt::Key_Right);
    QTest::keyClick(image, Qt::Key_Down);
    // Each key press moves by one preview pixel, from (50, 50) to (51, 51), and the size stays.
    EXPECT_EQ(image->geometry(), QRect(51, 51, 60, 40));
    QTest::keyClick(image, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(image, Qt::Key_Down, Qt::ShiftModifier);
    // With Shift the top left corner stays and the far edges move: Left takes one from the width,
    // Down adds one to the height.
    EXPECT_EQ(image->geometry(), QRect(51, 51, 59, 41));
    // At this place the frame's left edge is exactly at 0, so a further step to the left would
    // take it off the sheet although the image itself has room.
    image->setGeometry(f.FrameX, f.FrameY, 60, 40);
    QTest::keyClick(image, Qt::Key_Left);
    EXPECT_EQ(image->x(), f.FrameX) << "held at the sheet's edge";
}

TEST_F(PrintFormTest, AScreenReaderFindsTheControlsByTheirNames) {
    imageWindow("a.bmp");
    TPrintForm& f = open(PrintOpening::AllImages);
    auto name = [](QObject* o) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
        // An object without an accessible interface gives a readable text, so the comparison fails
        // with a message instead of reading through a null pointer.
        return i ? i->text(QAccessible::Name) : QString("<none>");
    };
    auto role = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->role(); };
    EXPECT_EQ(name(&f), "Orvex' Print Page Setup");
    EXPECT_EQ(name(f.PrintNowBtn), "Print");
    EXPECT_EQ(role(f.PrintNowBtn), QAccessible::Button);
    EXPECT_EQ(name(f.PrinterSetup), "Select Printer");
    EXPECT_EQ(name(f.LandscapeButton), "Landscape");
    EXPECT_EQ(role(f.PortraitButton), QAccessible::RadioButton);
    // A list is named by its choice and labelled by the label beside it.
    auto labelOf = [](QObject* o) {
        // Each relation is a pair of the related object's interface and the kind of relation; the
        // first one found is the label.
        const auto relations =
            QAccessible::queryAccessibleInterface(o)->relations(QAccessible::Label);
        return relations.isEmpty() ? QString("<none>")
                                   : relations[0].first->text(QAccessible::Name);
    };
    EXPECT_EQ(labelOf(f.HAlign), "Horzontal:");
    EXPECT_EQ(labelOf(f.VAlign), "Vertical:");
    EXPECT_EQ(labelOf(f.Scaling), "Scale:");
    // The list reports its current choice as its name, here the first entry, which belongs to
    // paint flags of 0.
    EXPECT_EQ(name(f.Scaling), "Shrink to Fit");
    EXPECT_EQ(name(f.ActualPage), "Page Layout");
    EXPECT_EQ(name(f.PageShape), "Printable area");
    EXPECT_EQ(name(images()[0]), windows[0].fileName);
    EXPECT_EQ(role(f.MainMenu1), QAccessible::MenuBar);
    // The Insert Image items, in their columns, are menu items a reader can press.
    QAccessibleInterface* column = QAccessible::queryAccessibleInterface(
        f.Insert1->findChild<oxplatform::ColumnMenuWidget*>());
    ASSERT_TRUE(column);
    // One entry, because a single image window is open.
    ASSERT_EQ(column->childCount(), 1);
    QAccessibleInterface* item = column->child(0);
    EXPECT_EQ(item->role(), QAccessible::MenuItem);
    EXPECT_EQ(item->text(QAccessible::Name), windows[0].fileName);
    EXPECT_EQ(column->indexOfChild(item), 0);
    ASSERT_TRUE(item->actionInterface());
    // Pressing through the accessible interface has to run the same insertion as a click, so the
    // page goes from one image to two.
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(images().size(), 2);
}

}  // namespace
