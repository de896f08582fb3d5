// Image windows in the real frame through every change of their size: maximised at creation,
// maximised and restored, tiled, cascaded, and the frame resized. A picture larger than its
// window is shrunk to fit whatever size the window has, and the view always fills the window.
#include <QMdiArea>

#include "frame_fixture.h"
#include "imaging/view/image_view.h"

namespace {

using oxtest::FrameTest;
using oxviewer::TImageView;

// Larger than any window in these tests, so that shrink to fit always shrinks it.
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1200;
constexpr QSize kDesignSize(341, 228);

class WindowSizesTest : public FrameTest {
  protected:
    QStringList pictures(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString::fromStdString(
                image("large" + std::to_string(i) + ".bmp", kPictureWidth, kPictureHeight));
        return names;
    }
    QSize area() const { return frame->MdiArea()->viewport()->size(); }
    static QRect drawn(TImageView* w) { return oxim::ImageView::find(w->OrvexV1)->drawnRect(); }
    // Layout and repaint follow a size change once the event loop has come round.
    static void settleLayout() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// The view covers the window's client area, and the shrunk picture reaches two opposite edges
// of the view.
void expectPictureFillsWindow(TImageView* w) {
    const QRect client = w->widget()->rect();
    EXPECT_EQ(w->OrvexV1->geometry(), client);
    const QRect picture = oxim::ImageView::find(w->OrvexV1)->drawnRect();
    ASSERT_FALSE(picture.isEmpty());
    const bool acrossWidth = picture.left() == 0 && picture.width() == client.width();
    const bool acrossHeight = picture.top() == 0 && picture.height() == client.height();
    EXPECT_TRUE(acrossWidth || acrossHeight)
        << "picture " << picture.width() << "x" << picture.height() << " in " << client.width()
        << "x" << client.height();
}

TEST_F(WindowSizesTest, MaximisedAtCreationTheWindowFillsTheClientAreaAndRestoresToItsDesignSize) {
    start();
    program().MaximizeFirstImage = true;
    queue(pictures(1));
    ASSERT_TRUE(settle());
    TImageView* w = windows()[0];
    settleLayout();
    ASSERT_TRUE(w->isMaximized());
    EXPECT_EQ(w->OrvexV1->size(), area());
    expectPictureFillsWindow(w);

    w->showNormal();
    settleLayout();
    EXPECT_EQ(w->size(), kDesignSize);
    expectPictureFillsWindow(w);
}

TEST_F(WindowSizesTest, MaximisedByTheUserAndWithTheFrameResizedThePictureFollows) {
    start();
    queue(pictures(1));
    ASSERT_TRUE(settle());
    TImageView* w = windows()[0];
    w->showMaximized();
    settleLayout();
    EXPECT_EQ(w->OrvexV1->size(), area());
    expectPictureFillsWindow(w);

    frame->resize(1200, 950);
    settleLayout();
    EXPECT_EQ(w->OrvexV1->size(), area());
    expectPictureFillsWindow(w);
}

TEST_F(WindowSizesTest, TheStoredAlignmentAppliesToTheWholeMaximisedArea) {
    start();
    program().settings.AlignH = oxim::IM_ALIGNH_RIGHT;
    program().settings.AlignV = oxim::IM_ALIGNV_BOTTOM;
    program().MaximizeFirstImage = true;
    frame->resize(1200, 700);  // wider than the picture's shape: it stands at the right
    queue(pictures(1));
    ASSERT_TRUE(settle());
    settleLayout();
    TImageView* w = windows()[0];
    const QRect picture = drawn(w);
    EXPECT_EQ(picture.height(), area().height());
    EXPECT_EQ(picture.right(), area().width() - 1);
    EXPECT_GT(picture.left(), 0);
}

TEST_F(WindowSizesTest, TiledAndCascadedWindowsShowTheirPictures) {
    start();
    queue(pictures(3));
    ASSERT_TRUE(settle());
    frame->item("Tile1")->trigger();
    settleLayout();
    for (TImageView* w : windows()) {
        SCOPED_TRACE(w->FilePath.toStdString());
        expectPictureFillsWindow(w);
    }

    frame->item("Cascade1")->trigger();
    settleLayout();
    for (TImageView* w : windows()) {
        SCOPED_TRACE(w->FilePath.toStdString());
        EXPECT_GE(w->width(), kDesignSize.width());
        EXPECT_GE(w->height(), kDesignSize.height());
        EXPECT_TRUE(frame->MdiArea()->viewport()->rect().contains(w->geometry()));
        expectPictureFillsWindow(w);
    }
    // Each window is offset from the one before, so that every title bar stays in sight.
    EXPECT_LT(windows()[0]->y(), windows()[1]->y());
}

}  // namespace
