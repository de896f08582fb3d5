// The slide show player, driven offscreen on real image files with a clock the test moves: the
// start, the two banks and the ring, the layouts, waiting for decoding, skipping bad files and
// the end of a show without valid images, pause and the blinking caption, mouse holds, the
// frame and the builder hidden and shown, closing, and buffers that no other window meets.
#include "slides/slide_show_form2.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <random>

#include "app/dialog_run.h"
#include "app/qstring_printer.h"
#include "control/orvexv.h"
#include "core/engine.h"
#include "fake_slide_clock.h"
#include "im_api.h"
#include "platform/message_seam.h"
#include "prefs/display_style.h"
#include "support/test_images.h"

namespace {

using namespace std::chrono_literals;
using oxslides::SlideShowValues;
using oxslides::TSlideShowForm2;

// Either bit ends a wait, so a file that fails to decode counts as finished just as a good one
// does. Without the error bit, the tests with bad files would wait until the time limit.
constexpr uint32_t kDone = oxim::kStatusDecoded | oxim::kStatusError;
const QString kTitle = QStringLiteral("OXView test title");

// Holds one player at a time, together with a record of what it does to the outside: `calls` lists
// the link callbacks in order and `messages` lists the message boxes. Decoding runs in real time
// on real files, while the slide timer follows only the fake clock, so a test waits for the first
// and moves the second.
class SlideShowPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Answers each message at once, so that no box waits for a user while a test runs. The
        // responder captures the fixture, so TearDown has to remove it before the fixture goes.
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& record) {
            messages.push_back(record);
            return oxplatform::MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        // The player goes first, while the responder it may still call is in place, and `clock`
        // must not be used after this. The throttle and the buffers belong to the engine, which
        // the tests share, so they are put back even when a test stopped halfway.
        player.reset();
        oxim::Engine::instance().setDecodeThrottle(0us);
        oxplatform::setMessageResponder(nullptr);
        for (int b = 0; b < 8; ++b) IM_DefineImage(b, "");
    }

    QString image(const QString& name, int width = 12, int height = 8) {
        const QString path = dir.filePath(name);
        oxtest::writeFile(path.toStdString(), oxtest::makeBmp24(width, height));
        return path;
    }
    // The file exists and can be read, but its ten bytes are plain text whatever the extension
    // says. Tests that want a missing file use a path in `dir` that was never written.
    QString badImage(const QString& name) {
        const QString path = dir.filePath(name);
        oxtest::writeFile(path.toStdString(), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
        return path;
    }
    QStringList images(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) paths << image(QStringLiteral("p%1.bmp").arg(i));
        return paths;
    }

    // The common starting point: one second a slide, and a title, background and view attributes
    // that the tests can recognise in the player. A test changes its own copy before it calls
    // start, because the player takes the values when it is made.
    SlideShowValues values(const QStringList& slides, int perSlide) const {
        SlideShowValues v;
        v.slides = slides;
        v.SlideShowSlides = perSlide;
        v.SlideTime = 1000;
        v.programTitle = kTitle;
        v.background = QColor(10, 20, 30);
        v.viewDefaults = {0, oxim::IM_ALIGNH_CENTER, oxim::IM_ALIGNV_CENTER, 4};
        v.style = oxprefs::CreateDisplayStyle();
        return v;
    }

    // The reference returned is good until the next start or TearDown, since both destroy the
    // player. A test that starts two shows must therefore not keep the reference from the first.
    TSlideShowForm2& start(SlideShowValues v, oxslides::SlideRandom random = {}) {
        // The last player gives its buffers back before the next one takes them.
        player.reset();
        auto fake = std::make_unique<oxtest::FakeSlideClock>();
        // The raw pointer is taken before the clock is moved into the player, which owns it from
        // then on. It is valid only while that player lives.
        clock = fake.get();
        oxslides::SlideShowLink link;
        link.showFrame = [this](bool shown) {
            calls.push_back(shown ? "frame shown" : "frame hidden");
        };
        link.showBuilder = [this](bool shown) {
            calls.push_back(shown ? "builder shown" : "builder hidden");
        };
        player =
            std::make_unique<TSlideShowForm2>(std::move(link), std::move(v), nullptr,
                                              oxslides::SlideShowSeams{std::move(fake), random});
        player->show();
        // The tests read geometry and visibility right after this, so the window has to be on
        // screen first. EXPECT is used because ASSERT cannot leave a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(player.get()));
        return *player;
    }

    static bool waitDone(int first, int count) {
        // qWaitFor keeps processing events while it polls, for at most ten seconds of real time.
        // The fake clock stands still meanwhile, so waiting here never causes a slide change by
        // itself.
        return QTest::qWaitFor(
            [&] {
                for (int b = first; b < first + count; ++b)
                    if (!(IM_BufStatus(b) & kDone)) return false;
                return true;
            },
            10000);
    }
    // Waits for the buffers of the next slide and moves the clock to the next tick.
    void nextTick(int first, int count) {
        // A failed ASSERT leaves only this helper, not the test that called it. The clock then
        // stays where it was, and the checks after the call report the missing change.
        ASSERT_TRUE(waitDone(first, count));
        clock->advance(clock->untilTick());
    }
    // Asks the views on screen, in position order, and leaves out positions the layout does not
    // use. Compare buffered, which asks the engine and so also sees images that are loaded but not
    // yet shown.
    QStringList shownNames() const {
        QStringList names;
        for (int i = 0; i < player->images(); ++i) names << player->Views[i]->Filename();
        return names;
    }
    QStringList buffered(int first, int count) const {
        QStringList names;
        for (int b = first; b < first + count; ++b) {
            char name[1024];
            IM_GetFilename(b, name, sizeof name);
            names << QString::fromUtf8(name);
        }
        return names;
    }
    // Checks both banks, 0 to 3 and 4 to 7, whatever number of images a slide had.
    bool released() const {
        for (int b = 0; b < 8; ++b)
            if (IM_BufStatus(b) != 0) return false;
        return true;
    }

    // Declared before the player, so it is destroyed after it: the image files are still there for
    // as long as a player could read them.
    QTemporaryDir dir;
    std::unique_ptr<TSlideShowForm2> player;
    oxtest::FakeSlideClock* clock = nullptr;
    std::vector<std::string> calls;
    std::vector<oxplatform::MessageRecord> messages;
};

// Two images a slide use buffers 0 and 1 of the first bank and 4 and 5 of the second. With five
// entries the slides are p0 p1, then p2 p3, then p4 p0, so the third slide crosses the end of the
// list. At each change the bank that leaves the screen is filled with the slide after the new one.
TEST_F(SlideShowPlayerTest, StartsFullScreenOnTheFirstSlideWithTheNextDecodingOffScreen) {
    const QStringList slides = images(5);
    TSlideShowForm2& p = start(values(slides, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"frame hidden", "builder hidden"}));
    EXPECT_TRUE(p.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint) << "no title bar unless asked";
    EXPECT_EQ(p.windowTitle(), kTitle);
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(p.OrvexV1->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(p.OrvexV1->Attributes(), 4);
    EXPECT_FALSE(p.OrvexV1->AutoCloseBuf());
    EXPECT_EQ(p.OrvexV1->Buffer(), 0);
    EXPECT_EQ(p.OrvexV2->Buffer(), 1);
    EXPECT_FALSE(p.OrvexV3->isVisible());
    EXPECT_EQ(shownNames(), slides.mid(0, 2));
    EXPECT_EQ(buffered(4, 2), slides.mid(2, 2)) << "the next slide decodes in the other bank";
    EXPECT_EQ(p.Timer1->interval(), 1000);
    EXPECT_TRUE(p.Timer1->isActive());

    nextTick(4, 2);
    EXPECT_EQ(p.OrvexV1->Buffer(), 4);
    EXPECT_EQ(p.OrvexV2->Buffer(), 5);
    EXPECT_EQ(shownNames(), slides.mid(2, 2));
    EXPECT_EQ(buffered(0, 2), (QStringList{slides[4], slides[0]})) << "the show wraps round";
    EXPECT_EQ(p.Timer1->interval(), 1000);

    nextTick(0, 2);
    EXPECT_EQ(p.OrvexV1->Buffer(), 0);
    EXPECT_EQ(shownNames(), (QStringList{slides[4], slides[0]}));
}

// The names are the same before and after the change, so only the buffer number proves that the
// tick did something: position four moves from buffer 3 to 4 + 3 = 7.
TEST_F(SlideShowPlayerTest, OneEntryFillsAllFourPositions) {
    const QString only = image("only.bmp");
    TSlideShowForm2& p = start(values({only}, 4));
    EXPECT_EQ(shownNames(), QStringList(4, only));
    EXPECT_EQ(buffered(0, 8), QStringList(8, only));
    nextTick(4, 4);
    EXPECT_EQ(p.OrvexV4->Buffer(), 7);
    EXPECT_EQ(shownNames(), QStringList(4, only));
}

TEST_F(SlideShowPlayerTest, ImagesPerSlideOutsideOneToFourAreBroughtIntoRange) {
    const QStringList slides = images(2);
    SlideShowValues none = values(slides, 0);
    none.SlideTime = -20;
    // The two shows test both ends: 0 images becomes 1 and 9 becomes 4. The checks between them go
    // through `player`, because each start replaces the one before.
    EXPECT_EQ(start(none).images(), 1);
    EXPECT_EQ(player->Timer1->interval(), 0) << "a time below zero plays as zero";
    EXPECT_FALSE(player->OrvexV2->isVisible());
    EXPECT_EQ(start(values(slides, 9)).images(), 4);
    EXPECT_TRUE(player->OrvexV4->isVisible());
}

TEST_F(SlideShowPlayerTest, AShowPlaysAtMostTheEntriesTheMarkLeavesNumbers) {
    // One small file is listed 70000 times, so only the length of the list matters. The play order
    // keeps 65535 numbers and the last 4465 entries are left out. ValidCount equals the size
    // because no entry has been marked bad yet.
    const QStringList slides(70000, image("many.bmp"));
    TSlideShowForm2& p = start(values(slides, 1));
    EXPECT_EQ(p.Order.PlayOrder.size(), 65535u);
    EXPECT_EQ(p.Order.ValidCount, 65535);
}

TEST_F(SlideShowPlayerTest, ThreeImagesStandTwoOverOneAndTheOddPixelGoesRightAndDown) {
    SlideShowValues v = values(images(3), 3);
    v.ShowTitleBar = true;
    v.ShowFileNames = true;
    TSlideShowForm2& p = start(v);
    EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(p.windowFlags() & Qt::FramelessWindowHint);
    // A maximized window does not keep a size it is given, so it goes back to normal first. The
    // window system may apply the new size later, hence the wait before the geometry is read.
    p.setWindowState(Qt::WindowNoState);
    p.resize(801, 601);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.size() == QSize(801, 601); }));
    // 801 splits into 400 on the left and 401 on the right, and 601 into 300 above and 301 below.
    // The halves are rounded down and the second part takes the rest, so no strip of background is
    // left at the edges.
    EXPECT_EQ(p.OrvexV1->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(p.OrvexV2->geometry(), QRect(400, 0, 401, 300));
    EXPECT_EQ(p.OrvexV3->geometry(), QRect(0, 300, 801, 301));
    EXPECT_FALSE(p.OrvexV4->isVisible());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const QRect image = p.Views[k]->geometry();
        const QFrame* panel = p.NmPanel[k];
        EXPECT_TRUE(panel->isVisible());
        EXPECT_NE(panel->palette().color(QPalette::Window), v.background)
            << "a name stands out from the show's background";
        EXPECT_EQ(p.Label[k]->text(), v.slides[k]);
        EXPECT_EQ(panel->y() + panel->height(), image.y() + image.height()) << "on the lower edge";
        // The panel leaves 4 pixels on each side of the label, and its left edge is placed so that
        // the label's middle falls on the image's middle. For the second image, at x 400 and 401
        // wide, a label 100 wide puts the panel at 400 + 200 - 50 - 4 = 546.
        EXPECT_EQ(panel->width(), p.Label[k]->width() + 8);
        EXPECT_EQ(panel->x(), image.x() + image.width() / 2 - p.Label[k]->width() / 2 - 4);
        EXPECT_EQ(p.Label[k]->y(), (panel->height() - p.Label[k]->height() - 2) / 2);
    }
    EXPECT_FALSE(p.NmPanel[3]->isVisible());
}

TEST_F(SlideShowPlayerTest, NamePanelsStayHiddenWithoutFileNames) {
    TSlideShowForm2& p = start(values(images(4), 4));
    for (const QFrame* panel : p.NmPanel) EXPECT_FALSE(panel->isVisible());
}

TEST_F(SlideShowPlayerTest, TheShortestTimeStillWaitsForTheNextSlideToDecode) {
    const QStringList slides = {image("a.bmp", 40, 300), image("b.bmp", 40, 300),
                                image("c.bmp", 40, 300)};
    oxim::Engine::instance().setDecodeThrottle(20ms);  // 300 rows: six seconds a picture
    SlideShowValues v = values(slides, 1);
    v.SlideTime = 250;
    TSlideShowForm2& p = start(v);
    // Three ticks of fake time take hardly any real time, so the slow picture is still decoding.
    // The ASSERT checks that premise first: if the picture were finished, an unchanged buffer
    // would prove nothing about waiting.
    for (int tick = 0; tick < 3; ++tick) {
        clock->advance(250);
        ASSERT_FALSE(IM_BufStatus(4) & kDone);
        EXPECT_EQ(p.OrvexV1->Buffer(), 0) << "no change before the next slide has decoded";
        EXPECT_EQ(p.Timer1->interval(), 250);
    }
    oxim::Engine::instance().setDecodeThrottle(0us);
    ASSERT_TRUE(waitDone(4, 1));
    // The end of decoding does not change the slide by itself. One millisecond short of the
    // interval the old image is still there, and the next millisecond brings the tick that changes
    // it.
    clock->advance(249);
    EXPECT_EQ(p.OrvexV1->Buffer(), 0);
    clock->advance(1);
    EXPECT_EQ(p.OrvexV1->Buffer(), 4) << "changed at the first tick after decoding";
    EXPECT_EQ(p.OrvexV1->Filename(), slides[1]);
}

// The ring has one buffer more than the slide has images: 0, 1 and 2 are shown and 3 is spare. The
// first tick puts 3 in position one and frees 0, which loads p4. The second puts 0 in position two
// and frees 1 for p5. The third puts 1 in position three and frees 2, which wraps to p0. The
// fourth comes back to position one with 2.
TEST_F(SlideShowPlayerTest, RotatedPatternChangesOnePositionATickRoundARing) {
    const QStringList slides = images(6);
    SlideShowValues v = values(slides, 3);
    v.SlideRotatedPattern = true;
    TSlideShowForm2& p = start(v);
    EXPECT_EQ(buffered(0, 4), slides.mid(0, 4)) << "three on screen and the spare of the ring";
    const std::vector<std::array<int, 3>> expected = {{3, 1, 2}, {3, 0, 2}, {3, 0, 1}, {2, 0, 1}};
    const QStringList shownAfter[] = {{slides[3], slides[1], slides[2]},
                                      {slides[3], slides[4], slides[2]},
                                      {slides[3], slides[4], slides[5]},
                                      {slides[0], slides[4], slides[5]}};
    for (size_t t = 0; t < expected.size(); ++t) {
        SCOPED_TRACE(t);
        // NextBuffer is read before the tick, while it still names the spare that is about to be
        // shown. The tick moves it on to the buffer that was just freed.
        nextTick(p.NextBuffer, 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.Views[i]->Buffer(), expected[t][i]);
        EXPECT_EQ(shownNames(), shownAfter[t]);
    }
    EXPECT_FALSE(p.OrvexV4->isVisible());
}

TEST_F(SlideShowPlayerTest, AllEntriesBadWithSkipOnEndTheShowWithOneMessage) {
    SlideShowValues v =
        values({badImage("x.jpg"), dir.filePath("missing.bmp"), badImage("y.tif")}, 2);
    v.SlideRemoveBadFiles = true;
    v.SlideTime = 250;
    TSlideShowForm2& p = start(v);
    // Drops the two calls made at the start, so that the last check sees only what the end of the
    // show does.
    calls.clear();
    // The rounds wait on buffers 4 and 5 every time, because with no valid slide to change to, the
    // first bank stays on screen. The limit of 20 keeps a show that does not end from running the
    // test forever.
    for (int round = 0; round < 20 && p.isVisible(); ++round) nextTick(4, 2);
    EXPECT_FALSE(p.isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Slide Show contains no valid images");
    EXPECT_EQ(messages[0].caption, "Slide Show");
    EXPECT_EQ(messages[0].buttons, oxplatform::MessageButtons::Ok);
    EXPECT_FALSE(p.Timer1->isActive());
    EXPECT_TRUE(released()) << "every buffer of the show is given back";
    EXPECT_EQ(calls, (std::vector<std::string>{"frame shown", "builder shown"}));
}

TEST_F(SlideShowPlayerTest, AllEntriesBadWithSkipOffKeepCycling) {
    const QStringList slides = {badImage("x.jpg"), dir.filePath("missing.bmp")};
    TSlideShowForm2& p = start(values(slides, 1));
    for (int round = 0; round < 6; ++round) {
        const int shown = p.OrvexV1->Buffer();
        // Taking the shown buffer from 4 gives the other bank: 0 becomes 4 and 4 becomes 0. With
        // skipping off, the failures are not marked, so both entries stay in the play order and
        // the count stays at 2.
        nextTick(4 - shown, 1);
        EXPECT_EQ(p.OrvexV1->Buffer(), 4 - shown) << "a failed image counts as ready";
    }
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(p.Order.ValidCount, 2);
    EXPECT_EQ(p.Order.PlayOrder, (std::vector<int>{0, 1}));
}

TEST_F(SlideShowPlayerTest, ShuffledPassesKeepSkippedEntriesSkipped) {
    QStringList slides = images(6);
    slides[1] = badImage("bad1.jpg");
    slides[4] = badImage("bad4.jpg");
    SlideShowValues v = values(slides, 1);
    v.randomize = true;
    v.SlideRemoveBadFiles = true;
    // The generator is shared because the random function is copied on its way into the player,
    // and all copies must draw from the same sequence. The fixed seed makes the shuffles
    // repeatable. A range below 2 returns 0 directly, since a distribution from 0 to -1 is not
    // allowed.
    auto generator = std::make_shared<std::mt19937>(11);
    TSlideShowForm2& p = start(v, [generator](int range) {
        return range < 2 ? 0 : std::uniform_int_distribution<int>(0, range - 1)(*generator);
    });
    QStringList shown{p.OrvexV1->Filename()};
    while (shown.size() < 60) {
        const int before = p.OrvexV1->Buffer();
        nextTick(4 - before, 1);
        // A tick that meets a bad file leaves the screen as it is, so a name is noted only when
        // the buffer has changed. Otherwise the same image would be counted twice and the passes
        // would not line up.
        if (p.OrvexV1->Buffer() != before) shown << p.OrvexV1->Filename();
    }
    EXPECT_EQ(p.Order.ValidCount, 4);
    EXPECT_EQ(
        std::count(p.Order.PlayOrder.begin(), p.Order.PlayOrder.end(), oxslides::kUndecodeable), 2);
    const QStringList good = {slides[0], slides[2], slides[3], slides[5]};
    // Past the first passes, the show is passes of the four good entries, each in a new order.
    const QStringList later = shown.mid(12);
    // The entries skipped early shift the start of the later passes by an unknown amount, so the
    // four possible offsets are tried. With the right one, each group of four names, once sorted,
    // is exactly the four good files.
    bool aligned = false;
    for (int offset = 0; offset < 4 && !aligned; ++offset) {
        aligned = true;
        int repeats = 0;
        QStringList previous;
        for (int start = offset; start + 4 <= later.size(); start += 4) {
            QStringList pass = later.mid(start, 4);
            // Compared before sorting, because here the order matters. Four entries have 24
            // orders, so a fair shuffle may now and then repeat the one before, and up to two
            // repeats are accepted.
            if (pass == previous) ++repeats;
            previous = pass;
            std::sort(pass.begin(), pass.end());
            if (pass != good) aligned = false;
        }
        if (aligned) {
            EXPECT_LE(repeats, 2);
        }
    }
    EXPECT_TRUE(aligned) << shown.join(' ').toStdString();
    // Only the next slide is checked before it shows, so the very first image may be a bad one.
    for (const QString& name : shown.mid(1)) EXPECT_TRUE(good.contains(name)) << name.toStdString();
}

TEST_F(SlideShowPlayerTest, SpaceTwiceReturnsToThePlainTitleAndChecksWithinHalfASecond) {
    SlideShowValues v = values(images(4), 2);
    v.SlideTime = 5000;
    TSlideShowForm2& p = start(v);
    // The next slide is ready before the pause begins, so the unchanged buffer in the loop can
    // only come from the pause and not from decoding.
    ASSERT_TRUE(waitDone(4, 2));
    QTest::keyClick(p.OrvexV1, Qt::Key_Space);
    EXPECT_TRUE(p.Paused);
    EXPECT_EQ(p.windowTitle(), kTitle + "   Paused");
    EXPECT_EQ(p.Timer1->interval(), 500);
    const bool phase = p.BlinkOn;
    QStringList captions;
    // Each tick of 500 flips the caption once, so after four the phase is back where it was,
    // neighbouring captions differ and every second one is equal.
    for (int tick = 0; tick < 4; ++tick) {
        clock->advance(500);
        captions << p.windowTitle();
        EXPECT_EQ(p.OrvexV1->Buffer(), 0) << "no change while paused";
    }
    EXPECT_EQ(p.BlinkOn, phase) << "four blinks";
    EXPECT_NE(captions[0], captions[1]);
    EXPECT_EQ(captions[0], captions[2]);
    QTest::keyClick(&p, Qt::Key_Space);
    EXPECT_FALSE(p.Paused);
    EXPECT_EQ(p.windowTitle(), kTitle);
    // Resuming keeps the short interval instead of starting a full slide time. The slide that is
    // ready shows after 500 rather than 5000, and only that change brings the long interval back.
    EXPECT_EQ(p.Timer1->interval(), 500);
    clock->advance(500);
    EXPECT_EQ(p.OrvexV1->Buffer(), 4);
    EXPECT_EQ(p.Timer1->interval(), 5000);
}

TEST_F(SlideShowPlayerTest, OtherKeysAreIgnored) {
    TSlideShowForm2& p = start(values(images(2), 1));
    // Return and Tab are in the list because a dialog normally acts on them itself. None of the
    // keys may close or pause the show or change its timer.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Right})
        QTest::keyClick(p.OrvexV1, key);
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.Paused);
    EXPECT_EQ(p.Timer1->interval(), 1000);
}

TEST_F(SlideShowPlayerTest, AMouseHoldShowsTheFileNameAndRestoresThePauseStateFromBefore) {
    const QStringList slides = images(4);
    TSlideShowForm2& p = start(values(slides, 2));
    ASSERT_TRUE(waitDone(4, 2));
    QTest::keyClick(&p, Qt::Key_Space);
    const QPoint at(30, 40);
    QTest::mousePress(p.OrvexV2, Qt::LeftButton, {}, at);
    EXPECT_TRUE(p.FileNamePanel->isVisible());
    EXPECT_EQ(p.FileNameCaption->text(), slides[1]);
    EXPECT_EQ(p.FileNamePanel->width(), p.FileNameCaption->width() + 16);
    // The press is given in the view's own coordinates, while the panel is placed in the window's,
    // so the view's position is added before the two are compared.
    const QPoint centre = p.OrvexV2->pos() + at;
    EXPECT_EQ(p.FileNamePanel->x(), centre.x() - p.FileNamePanel->width() / 2);
    EXPECT_EQ(p.FileNamePanel->y(), centre.y() - p.FileNamePanel->height() / 2);
    EXPECT_EQ(p.HoldCount, 1);
    QTest::mouseRelease(p.OrvexV2, Qt::LeftButton, {}, at);
    EXPECT_FALSE(p.FileNamePanel->isVisible());
    EXPECT_TRUE(p.Paused) << "paused before the hold, paused after";
    EXPECT_EQ(p.HoldCount, 0);
    clock->advance(500);
    EXPECT_EQ(p.OrvexV1->Buffer(), 0);

    // This press resumes the show, so the second half starts from the opposite state: playing
    // before the hold, playing after. The 2000 that pass during the hold would be enough for a
    // change, as the next slide has long been decoded.
    QTest::keyClick(&p, Qt::Key_Space);
    QTest::mousePress(p.OrvexV1, Qt::RightButton, {}, at);
    EXPECT_TRUE(p.Paused) << "the show halts while a button is held";
    clock->advance(2000);
    EXPECT_EQ(p.OrvexV1->Buffer(), 0);
    QTest::mouseRelease(p.OrvexV1, Qt::RightButton, {}, at);
    EXPECT_FALSE(p.Paused);
    clock->advance(500);
    EXPECT_EQ(p.OrvexV1->Buffer(), 4);
}

TEST_F(SlideShowPlayerTest, MinimizingHidesTheFrameAndTheBuilderAndRestoringShowsThem) {
    TSlideShowForm2& p = start(values(images(4), 2));
    ASSERT_TRUE(waitDone(4, 2));
    calls.clear();
    p.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame hidden", "builder hidden"}));
    // The tick that was already due comes while the window is minimized. It changes nothing and
    // goes over to checking every 500, which is why one step of 500 after restoring is enough for
    // the change.
    clock->advance(1000);
    EXPECT_EQ(p.OrvexV1->Buffer(), 0) << "a minimized show does not advance";
    EXPECT_EQ(p.Timer1->interval(), 500);
    p.setWindowState(Qt::WindowFullScreen);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame hidden", "builder hidden", "frame shown",
                                               "builder shown"}));
    clock->advance(500);
    EXPECT_EQ(p.OrvexV1->Buffer(), 4);
    p.resize(500, 400);
    EXPECT_EQ(calls.size(), 4u) << "other size changes leave them alone";
}

TEST_F(SlideShowPlayerTest, EscapeEndsTheModalRunAndGivesEverythingBack) {
    const QStringList slides = images(8);
    auto fake = std::make_unique<oxtest::FakeSlideClock>();
    oxslides::SlideShowLink link;
    link.showFrame = [this](bool shown) {
        calls.push_back(shown ? "frame shown" : "frame hidden");
    };
    link.showBuilder = [this](bool shown) {
        calls.push_back(shown ? "builder shown" : "builder hidden");
    };
    // This player lives on the stack and not in `player`, since start would show it before the
    // modal run does. Its clock is not kept either, because the test never moves it.
    TSlideShowForm2 p(std::move(link), values(slides, 4), nullptr, {std::move(fake), {}});
    const bool ended = oxtest::runDriven(p, [&] {
        ASSERT_TRUE(waitDone(0, 8));
        EXPECT_EQ(buffered(0, 8), slides);
        // The key goes to a view and not to the window, as it would with the focus on an image,
        // and still has to end the run.
        QTest::keyClick(p.OrvexV3, Qt::Key_Escape);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(released());
    EXPECT_TRUE(p.Order.PlayOrder.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"frame hidden", "builder hidden", "frame shown",
                                               "builder shown"}));
}

TEST_F(SlideShowPlayerTest, TheCloseBoxClosesTheShowLikeEscape) {
    TSlideShowForm2& p = start(values(images(2), 1));
    calls.clear();
    p.close();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(released());
    EXPECT_EQ(calls, (std::vector<std::string>{"frame shown", "builder shown"}));
}

TEST_F(SlideShowPlayerTest, OtherWindowsBuffersNeverMeetThePlayers) {
    const QStringList slides = images(8);
    start(values(slides, 4));
    // The player holds all of 0 to 7 here, with two banks of four. Buffers handed out to others
    // must start at 8, or another window would overwrite a slide. The last check confirms that the
    // eight names are unchanged after all this.
    for (int i = 0; i < 200; ++i) {
        const int unique = IM_GetUniqueBuf();
        EXPECT_GE(unique, 8);
        IM_DefineImage(unique, "");
    }
    oxim::TOrvexV other;
    other.setFilename(image("other.bmp"));
    other.show();
    EXPECT_GE(other.Buffer(), 8);
    EXPECT_EQ(buffered(0, 8), slides);
}

TEST_F(SlideShowPlayerTest, AScreenReaderNamesEachImageByItsFile) {
    const QStringList slides = images(2);
    TSlideShowForm2& p = start(values(slides, 2));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&p);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), kTitle);
    // The name is the file on show and the description is the position, counted from 1 although
    // Views counts from 0.
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(p.Views[i]);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->text(QAccessible::Name), slides[i]);
        EXPECT_EQ(view->text(QAccessible::Description),
                  QStringLiteral("Slide image %1").arg(i + 1));
    }
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(p.Label[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), slides[0]);
}

}  // namespace
