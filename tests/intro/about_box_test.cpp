// The about box: caption, layout, the product image shrunk to fit, and the Ok button.
#include "intro/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "control/orvexv.h"
#include "intro_test_support.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "view/image_view.h"

namespace {

using oxintro::TDemo1AboutBox;

// Builds the about box directly, checks its fixed geometry and texts, waits for the product image
// to be decoded and painted, and runs the box modally with a hook that presses its button. The
// image takes the same path as in any view: the buffer's status changes first, and the view paints
// once the event loop has told it.
const QString kTitle = "Orvex' for Windows Image File Viewer Version 1.01h 32-bit Version";

// The hook is removed before the base class tears down, because it refers to local variables of
// the test that set it.
class AboutBoxTest : public introtest::IntroFixture {
  protected:
    void TearDown() override {
        oxplatform::setModalHook(nullptr);
        IntroFixture::TearDown();
    }
};

TEST_F(AboutBoxTest, HasTheCaptionAndLayoutOfItsForm) {
    TDemo1AboutBox box(kTitle, style);

    EXPECT_EQ(box.windowTitle(), kTitle);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.size(), QSize(332, 353));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "a dialog border does not resize";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the whole primary screen, not on the part left free by task bars; odd remainders
    // are dropped by the integer division.
    EXPECT_EQ(box.pos(), QPoint(screen.x() + (screen.width() - 332) / 2,
                                screen.y() + (screen.height() - 353) / 2));

    EXPECT_EQ(box.OrvexV1->geometry(), QRect(0, 0, 320, 139));
    EXPECT_EQ(box.OrvexV1->Scaling(), oxim::sSHRINK_TO_FIT);
    EXPECT_EQ(box.OrvexV1->Attributes(), 1 | 2 | 4 | 16);

    EXPECT_EQ(box.Panel2->geometry(), QRect(0, 141, 332, 145));
    EXPECT_EQ(box.Panel2->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(box.OkButton->parentWidget(), box.Panel2);
    EXPECT_EQ(box.OkButton->text(), "Ok");
    // The display style gives the button the "Buttons" font over the stored bold one.
    EXPECT_EQ(box.OkButton->font().bold(), style.DisplayFonts[0].font.bold());
    // Relative to Panel2, which starts at y = 141, so in the box itself the button stands at y =
    // 145.
    EXPECT_EQ(box.OkButton->geometry(), QRect(116, 4, 89, 33));

    EXPECT_EQ(box.Label1->parentWidget(), box.Panel2);
    EXPECT_EQ(box.Label1->text().split('\n').size(), 7);
    EXPECT_TRUE(box.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(box.Label1->geometry().topLeft(), QPoint(21, 41));
    EXPECT_EQ(box.Label1->width(), 290);
    // The label starts at 41 in a panel 145 high, so it can be at most 104 pixels high; the next
    // check makes sure its seven lines fit into the height it has.
    EXPECT_LE(box.Label1->geometry().bottom(), box.Panel2->height() - 1);
    EXPECT_LE(box.Label1->sizeHint().height(), box.Label1->height()) << "no line is cut off";
}

TEST_F(AboutBoxTest, ShowsTheProductImageAtItsOwnSize) {
    TDemo1AboutBox box(kTitle, style);
    const int buffer = box.OrvexV1->Buffer();
    // Waits for either decoded (4) or failed (8), so a failure ends the wait early and is reported
    // by the next line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (IM_BufStatus(buffer) & (4 | 8)) != 0; }, 10000));
    EXPECT_EQ(IM_BufStatus(buffer) & (4 | 8), 4);
    EXPECT_EQ(box.OrvexV1->SizeX(), 320);
    EXPECT_EQ(box.OrvexV1->SizeY(), 139);
    // The view hears of the decoded buffer through the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !oxim::ImageView::find(box.OrvexV1)->drawnRect().isEmpty(); }, 5000));
    EXPECT_LT(introtest::meanDifference(box.OrvexV1, introtest::productImage()), 1.0);
}

TEST_F(AboutBoxTest, OkClosesTheModalRun) {
    TDemo1AboutBox box(kTitle, style);
    // Starts out false, so the test also fails if the hook is never called.
    bool shown = false;
    // Has to be set before runModal(), which would otherwise wait for a user. The click on Ok is
    // what ends the run with Accepted.
    oxplatform::setModalHook([&](QDialog* dialog) {
        shown = dialog == &box && box.isVisible();
        QTest::mouseClick(box.OkButton, Qt::LeftButton);
    });
    EXPECT_EQ(oxplatform::runModal(&box), QDialog::Accepted);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
