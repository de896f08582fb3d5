// The intro splash: its layout and picture, the run that ends unseen when files wait, and the
// run that shows it centred for three seconds and refuses to close meanwhile.
#include "intro/intro_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

#include "control/orvexv.h"
#include "intro_test_support.h"
#include "view/image_view.h"
#include "view/palette_groups.h"

namespace {

using introtest::IntroFixture;
using oxintro::TIntroForm;

// Notes every moment the watched window is visible: its show events, and a sample at every
// turn of the event loop.
class VisibilityWatcher : public QObject {
  public:
    // Two ways of watching add up: the event filter catches each show event, and the sampler
    // catches a window that is visible without one having been counted.
    explicit VisibilityWatcher(QWidget* watched) : watched_(watched) {
        watched->installEventFilter(this);
        connect(&sampler_, &QTimer::timeout, this,
                [this] { seenVisible |= watched_->isVisible(); });
        sampler_.start(0);
    }
    // Set with |= and so never cleared again; a showing that lasts one turn of the loop stays
    // noted.
    bool seenVisible = false;
    int showEvents = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++showEvents;
        // False passes the event on, so the watched window behaves as it would without the
        // watcher.
        return false;
    }

  private:
    // Not owned, and it has to outlive the sampler. The tests declare the watcher after the intro,
    // so the watcher is destroyed first.
    QWidget* watched_;
    QTimer sampler_;
};

// Closes the intro if its run goes on far past its time, so that a fault fails the test
// instead of hanging it.
std::unique_ptr<QTimer> failsafe(TIntroForm& intro) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // The intro is the context object, so the connection goes when the intro is destroyed and the
    // captured reference is not used after that.
    QObject::connect(timer.get(), &QTimer::timeout, &intro, [&intro] {
        ADD_FAILURE() << "the intro's run did not end";
        intro.Timer1->stop();
        intro.close();
    });
    // Ten seconds is well beyond the three a normal run takes, so a slow machine does not set it
    // off.
    timer->start(10000);
    // The caller has to keep the pointer for the whole run; destroying the timer ends the guard.
    return timer;
}

// Starts from the screen's own origin, which need not be 0. The 322 by 212 form on a 1920 by 1080
// screen at 0,0 goes to (1920 - 322) / 2 = 799 and (1080 - 212) / 2 = 434.
QPoint screenCentreFor(const QSize& size) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.x() + (screen.width() - size.width()) / 2,
            screen.y() + (screen.height() - size.height()) / 2};
}

using IntroFormTest = IntroFixture;

TEST_F(IntroFormTest, IsBuiltAsItsLayoutSaysAndShowsTheProductImageStretched) {
    TIntroForm intro(flags, nullptr, style, {}, {});

    EXPECT_TRUE(intro.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(intro.windowFlags() & Qt::WindowStaysOnTopHint);
    // With x at -1000 and a width of 322 the form ends at -678, left of a screen that begins at 0.
    // It gets its centred place when it is shown.
    EXPECT_EQ(intro.geometry(), QRect(-1000, 297, 322, 212));
    EXPECT_FALSE(intro.isVisible());
    EXPECT_EQ(intro.Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(intro.Panel1->frameShadow(), QFrame::Raised);
    // The timer already runs after construction, before run() is called.
    EXPECT_TRUE(intro.Timer1->isActive());
    EXPECT_EQ(intro.Timer1->interval(), 100);

    TOrvexV* control = intro.OrvexV1;
    EXPECT_EQ(control->parentWidget(), intro.Panel1);
    EXPECT_EQ(control->Scaling(), oxim::sSTRETCH_TO_FIT);
    EXPECT_EQ(control->Attributes(), 1 | 2 | 4 | 16);
    // Masking with 4 | 8 and comparing with 4 checks two bits at once: the 4 bit is set and the 8
    // bit is clear.
    EXPECT_EQ(IM_BufStatus(control->Buffer()) & (4 | 8), 4) << "decoded before creation ends";
    EXPECT_EQ(control->SizeX(), 320);
    EXPECT_EQ(control->SizeY(), 139);
    // The control's area of 319 by 144 differs in shape from the 320 by 139 picture, so stretching
    // has a visible effect to compare.
    EXPECT_EQ(control->geometry(), QRect(1, 1, 319, 144));

    // The view hears of the decoded buffer through the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !oxim::ImageView::find(control)->drawnRect().isEmpty(); }, 5000));
    const QImage expected =
        introtest::productImage().scaled(319, 144, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The limit of 8 out of 255 leaves room for a different smoothing method. A null or
    // differently sized image counts as 255 and fails.
    EXPECT_LT(introtest::meanDifference(control, expected), 8.0);
}

TEST_F(IntroFormTest, ItsViewFollowsThePaletteOfTheFrame) {
    // The frame need not be shown; being the intro's parent is enough to give its view a palette.
    QWidget frame;
    TIntroForm withFrame(flags, &frame, style, {}, {});
    TIntroForm alone(flags, nullptr, style, {}, {});
    auto& groups = oxim::PaletteGroups::instance();
    EXPECT_NE(groups.paletteFor(oxim::ImageView::find(withFrame.OrvexV1)), nullptr);
    EXPECT_EQ(groups.paletteFor(oxim::ImageView::find(alone.OrvexV1)), nullptr);
}

TEST_F(IntroFormTest, WithFilesWaitingAsItsRunBeginsItEndsAtOnceWithoutATick) {
    QWidget frame;
    frame.show();
    int asked = 0;
    bool frameEnabled = false;
    TIntroForm intro(
        flags, &frame, style,
        [&] {
            ++asked;
            return true;
        },
        [&] { frameEnabled = true; });
    VisibilityWatcher watcher(&intro);
    auto guard = failsafe(intro);
    // Fires at the first turn of the event loop: a run that waited for any tick lets it fire.
    bool loopTurned = false;
    QTimer::singleShot(0, &intro, [&] { loopTurned = true; });

    intro.run();

    // Checked before processEvents() below, which turns the loop and lets the single shot fire.
    EXPECT_FALSE(loopTurned) << "the run waited for a tick";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(frameEnabled);
    EXPECT_TRUE(flags.IntroDone);
    EXPECT_FALSE(flags.IntroFirstTick);
    EXPECT_FALSE(intro.Timer1->isActive());
    EXPECT_FALSE(intro.isVisible());
    // Gives the sampler a turn, so that a window left visible would be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.seenVisible);
    EXPECT_EQ(watcher.showEvents, 0);
}

TEST_F(IntroFormTest, WithFilesArrivingBeforeItsFirstTickItIsNeverShownAndEndsRightAfterIt) {
    QWidget frame;
    frame.show();
    // Used as a stopwatch: started at the first tick, and if it is still active when the run
    // reports its end, less than three seconds have gone by.
    QTimer threeSeconds;
    threeSeconds.setSingleShot(true);
    std::vector<std::string> events;
    // Begins as true, so the check below also fails if the callback is never called.
    bool frameEnabledDuringRun = true;
    std::unique_ptr<TIntroForm> intro;
    intro = std::make_unique<TIntroForm>(
        flags, &frame, style,
        [&] {
            // None wait as the run begins; a hand-off brings one before the first tick.
            if (events.empty()) {
                // The empty list tells the first call from the second. Answering false here keeps
                // the run from ending at once.
                events.push_back("run begins");
                return false;
            }
            events.push_back("first tick");
            threeSeconds.start(3000);
            return true;
        },
        [&] {
            events.push_back(threeSeconds.isActive() ? "done well before 3 s" : "done late");
            // Read inside the callback, as the frame is still disabled there and enabled again by
            // the time run() returns.
            frameEnabledDuringRun = frame.isEnabled();
        });
    VisibilityWatcher watcher(intro.get());
    auto guard = failsafe(*intro);

    intro->run();

    EXPECT_EQ(events,
              (std::vector<std::string>{"run begins", "first tick", "done well before 3 s"}));
    EXPECT_FALSE(watcher.seenVisible);
    EXPECT_EQ(watcher.showEvents, 0);
    EXPECT_FALSE(intro->isVisible());
    EXPECT_TRUE(flags.IntroDone);
    EXPECT_FALSE(flags.IntroFirstTick);
    EXPECT_FALSE(intro->Timer1->isActive());
    EXPECT_FALSE(frameEnabledDuringRun) << "the run is modal although unseen";
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(IntroFormTest, WithoutFilesWaitingItShowsCentredAndRefusesToCloseUntilItsSecondTick) {
    QWidget frame;
    frame.show();
    int asked = 0, done = 0;
    TIntroForm intro(
        flags, &frame, style,
        [&] {
            ++asked;
            return false;
        },
        [&] {
            ++done;
            // Fixes the order at the end of a run: the callback comes first, and IntroDone is set
            // after it.
            EXPECT_FALSE(flags.IntroDone) << "set after the frame is enabled";
        });
    auto guard = failsafe(intro);
    bool checkedWhileShown = false;
    // run() blocks until the intro ends, so the checks are posted beforehand and carried out by
    // the event loop inside it.
    QTimer::singleShot(0, &intro, [&] {
        // A failing ASSERT leaves this lambda alone and not the test, which is why
        // checkedWhileShown is tested after the run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return intro.isVisible(); }, 2000));
        EXPECT_EQ(asked, 2) << "as the run begins and at the first tick";
        EXPECT_EQ(intro.size(), QSize(322, 212));
        EXPECT_EQ(intro.pos(), screenCentreFor(intro.size()));
        EXPECT_EQ(QApplication::activeModalWidget(), &intro);
        EXPECT_FALSE(frame.isEnabled());

        // close() returns false when the form refuses. The two keys after it try the same by
        // keyboard.
        EXPECT_FALSE(intro.close());
        QTest::keyClick(&intro, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(&intro, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(intro.isVisible());
        EXPECT_EQ(done, 0);
        EXPECT_FALSE(flags.IntroDone);
        checkedWhileShown = true;
    });

    intro.run();

    EXPECT_TRUE(checkedWhileShown);
    // Still 2 after the run, so the second tick ends it without asking about files again.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(flags.IntroDone);
    EXPECT_FALSE(intro.isVisible());
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_FALSE(intro.Timer1->isActive());
    intro.run();  // a closed intro's run returns at once
    EXPECT_EQ(done, 1);
}

}  // namespace
