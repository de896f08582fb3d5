// The main frame: its menu bar, hints in the caption, the colour depth test, the help menu,
// hand-offs received, and the settings written however the program ends.
#include <QDialog>
#include <QMenuBar>
#include <QStatusTipEvent>

#include "app/titles.h"
#include "frame_fixture.h"
#include "platform/help_window.h"
#include "platform/profile_file.h"
#include "platform/screen_depth.h"

namespace {

using oxtest::FrameTest;

// With no image open the View, Zoom and Align menus are hidden but still in the bar, so both the
// full order and the visible part are checked.
TEST_F(FrameTest, TheMenuBarHasItsMenusInOrderAndHidesTheImageMenus) {
    oxapp::TOXView& f = start();
    QStringList captions, visible;
    for (QAction* a : f.menuBar()->actions()) {
        captions << a->text();
        if (a->isVisible()) visible << a->text();
    }
    EXPECT_EQ(captions, (QStringList{"&File", "&Options", "View", "Zoom", "Align", "&Palette",
                                     "&Window", "&Help"}));
    EXPECT_EQ(visible, (QStringList{"&File", "&Options", "&Palette", "&Window", "&Help"}));
    EXPECT_EQ(f.windowTitle(), oxapp::ProgramTitle());
}

// The expected state of one menu item just after start-up, with no image open.
struct ItemCase {
    const char* name;
    const char* caption;
    const char* shortcut;
    // Kept in the action's data, where an item without a number also reads as 0. It carries the
    // item's meaning, such as 500 for a zoom of 500% or -4 for fit to height.
    int tag;
    bool enabled;
    bool checked;
};

TEST_F(FrameTest, ItemsHaveTheirCaptionsShortcutsTagsAndStates) {
    oxapp::TOXView& f = start();
    // A sample with items from most menus, among them some with no shortcut, some that need an
    // open image and so start disabled, and some that start ticked.
    const ItemCase cases[] = {
        {"OpenFile", "&Open ...", "Ctrl+O", 0, true, false},
        {"CloseFileMenuItem", "&Close", "Ctrl+C", 0, false, false},
        {"CloseAllMenuItem", "Close &All", "", 0, false, false},
        {"Delete1", "&Delete", "Ctrl+D", 0, false, false},
        {"Print1", "&Print Image", "", 0, false, false},
        {"PrintImage1", "Print All &Images", "", 0, false, false},
        {"N1", " ", "", 0, false, false},
        {"MenuItem4", "e&Xit", "Ctrl+X", 0, true, false},
        {"ApplytoAll1", "Apply to All", "", 0, true, true},
        {"MirrorVertical", "Mirror &Vertical", "Ctrl+V", 0, true, false},
        {"HighQuality1", "High &Quality", "", 2, true, false},
        {"ShrinktoFit", "Shrink to Fit", "", 0, true, true},
        {"FitHeight", "Fit to Height", "", -4, true, false},
        {"Zoomto500", "Zoom to &500%", "", 500, true, false},
        {"ZoomIn10", "Zoom &In 10%  (plus key)", "", 0, true, false},
        {"HorizontallyCentered", "&Horizontally Centered", "", 0, true, true},
        {"Tile1", "&Tile", "", -1, true, false},
        {"MenuItem3", "&About", "Ctrl+A", 0, true, false},
        {"MoreabouttheOrvex1", "&More about the Orvex'", "", 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = f.item(c.name);
        // Stops here if the name is unknown, as the lines below use the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.caption);
        // An empty text makes an empty key sequence, which equals that of an item without a
        // shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        EXPECT_EQ(a->data().toInt(), c.tag);
        EXPECT_EQ(a->isEnabled(), c.enabled);
        EXPECT_EQ(a->isChecked(), c.checked);
    }
}

TEST_F(FrameTest, AMenuHintShowsInTheCaptionAndTheCaptionComesBack) {
    oxapp::TOXView& f = start();
    QAction* rotate = f.item("RotateRight");
    EXPECT_EQ(rotate->statusTip(), "Rotate the Image Right");
    // Qt sends this event when the pointer moves over a menu item. Sending it directly saves the
    // test from opening menus.
    QStatusTipEvent shown(rotate->statusTip());
    QCoreApplication::sendEvent(&f, &shown);
    EXPECT_EQ(f.windowTitle(), "Rotate the Image Right");
    // A second hint follows with no empty one between, so a frame that saved the caption at each
    // hint would later restore the first hint and not the title.
    QStatusTipEvent other("Apply Changes to All Open Images");
    QCoreApplication::sendEvent(&f, &other);
    EXPECT_EQ(f.windowTitle(), "Apply Changes to All Open Images");
    // The extra parentheses make this a variable. Without them the line would declare a function.
    QStatusTipEvent gone((QString()));
    QCoreApplication::sendEvent(&f, &gone);
    EXPECT_EQ(f.windowTitle(), oxapp::ProgramTitle());
}

TEST_F(FrameTest, PaletteAndDitherAreDisabledAboveEightBitsAndUsableAtEight) {
    // Set before start(), so that the frame sees this depth from its creation on.
    oxplatform::setScreenDepthForTesting(24);
    {
        oxapp::TOXView& f = start();
        EXPECT_FALSE(f.menu("Palette1")->menuAction()->isEnabled());
        EXPECT_FALSE(f.menu("Dither1")->menuAction()->isEnabled());
    }
    // The first frame goes before the depth changes, so that the second one is built entirely at
    // eight bits.
    frame.reset();
    oxplatform::setScreenDepthForTesting(8);
    oxapp::TOXView& f = start();
    EXPECT_TRUE(f.menu("Palette1")->menuAction()->isEnabled());
    EXPECT_TRUE(f.menu("Dither1")->menuAction()->isEnabled());
    // The depth is set for the whole process and not for this frame, so it is put back to 0 for
    // the tests that follow.
    oxplatform::setScreenDepthForTesting(0);
}

TEST_F(FrameTest, AboveEightBitsDitherStaysDisabledAfterTheIntroAndWithImagesOpen) {
    oxplatform::setScreenDepthForTesting(24);
    // A file waits, so that the intro ends at its first tick; the frame is disabled meanwhile.
    program().PendingFiles = QStringList{QString::fromStdString(image("a.bmp"))};
    oxapp::TOXView& f = start(/*runIntro=*/true);
    // Waits for the queued file to open, since the menus must stay disabled with an image open as
    // well.
    ASSERT_TRUE(settle());
    ASSERT_EQ(windows().size(), 1);
    EXPECT_TRUE(f.isEnabled());
    EXPECT_FALSE(f.menu("Dither1")->menuAction()->isEnabled());
    EXPECT_FALSE(f.menu("Palette1")->menuAction()->isEnabled());
    // Every modal run disables and enables the frame again.
    f.setEnabled(false);
    // Enabling a widget also enables children that were not disabled by themselves, so this is
    // where the two menus could wrongly come back.
    f.setEnabled(true);
    EXPECT_FALSE(f.menu("Dither1")->menuAction()->isEnabled());
    EXPECT_FALSE(f.menu("Palette1")->menuAction()->isEnabled());
    oxplatform::setScreenDepthForTesting(0);
}

TEST_F(FrameTest, TheHelpMenuShowsTheHelpFilesTopicsAndIndex) {
    oxapp::TOXView& f = start();
    // Points at the help file in the source tree, as the temporary program folder has none. It is
    // set before the first help command.
    f.HelpFile = QString(OXVIEW_SOURCE_DIR) + "/resources/OXView.hlp";
    struct {
        const char* item;
        const char* topic;
    } cases[] = {{"Help2", "contents"}, {"MoreabouttheOrvex1", "Orvex"}, {"License1", "License"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        f.item(c.item)->trigger();
        // Stops the test if no window was made, as the next line uses it.
        ASSERT_NE(frame->helpWindow(), nullptr);
        EXPECT_EQ(frame->helpWindow()->currentTopic(), c.topic);
    }
    f.item("Index1")->trigger();
    EXPECT_TRUE(frame->helpWindow()->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FrameTest, TheAboutBoxRunsModallyWithTheProgramTitle) {
    oxapp::TOXView& f = start();
    QString caption;
    // Copies the caption while the dialog is up and then accepts it, without which trigger() would
    // not return. If no dialog ran, the caption stays empty and the check fails.
    oxplatform::setModalHook([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        dialog->accept();
    });
    f.item("MenuItem3")->trigger();
    EXPECT_EQ(caption, oxapp::ProgramTitle());
}

TEST_F(FrameTest, HandOffsJoinTheWaitingListUntilTheFrameCloses) {
    oxapp::TOXView& f = start();
    // With the poll stopped the name stays in the list long enough to be checked, and the timer
    // found running further down must have been started by the hand-off.
    f.TestBufferTimer.stop();
    EXPECT_EQ(f.HandOffReceived(7136, "/tmp/a.tif"), 1);
    EXPECT_EQ(f.HandOffReceived(7137, "/tmp/b.tif"), 0) << "another data code is ignored";
    {
        // The braces give the lock back before the frame is used again.
        std::lock_guard lock(program().PendingLock);
        EXPECT_EQ(*program().PendingFiles, QStringList{"/tmp/a.tif"});
    }
    EXPECT_TRUE(f.TestBufferTimer.isActive());
    f.FormClose();
    // The data code is the accepted one, so the 0 comes from the closing alone.
    EXPECT_EQ(f.HandOffReceived(7136, "/tmp/c.tif"), 0) << "a closing frame answers 0";
}

TEST_F(FrameTest, ClosingTheFrameWritesTheSettingsOnce) {
    oxapp::TOXView& f = start();
    // An unusual value, so that finding it in the file shows it was written by this close.
    program().settings.SlideTime = 1234;
    f.showMaximized();
    // Lets the window's change of state arrive before the frame closes and stores it.
    QCoreApplication::processEvents();
    f.close();
    oxplatform::ProfileFile ini(QString::fromStdString(programFolder) + "/OXView.ini");
    ASSERT_TRUE(ini.load());
    const QString section = oxapp::BaseTitle();
    // A missing key reads as empty and fails the comparison.
    EXPECT_EQ(ini.value(section, "SlideTime").value_or(""), "1234");
    EXPECT_EQ(ini.value(section, "WindowState").value_or(""), "1");
    EXPECT_FALSE(ini.value(section, "Left").has_value()) << "no bounds when maximised";
    // A second close (the destructor, the application's end) writes nothing more.
    program().settings.SlideTime = 99;
    // The changed value would show up as 99 in the file if the settings were written again.
    f.FormClose();
    // Loaded again, because the object still holds what it read after the first close.
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value(section, "SlideTime").value_or(""), "1234");
}

TEST_F(FrameTest, AnIdleProgramHasNoTimerRunning) {
    oxapp::TOXView& f = start();
    queue({QString::fromStdString(image("idle.bmp"))});
    // queue() started the timer, and settle() gives up after ten seconds if it does not switch
    // itself off.
    ASSERT_TRUE(settle());
    EXPECT_FALSE(f.TestBufferTimer.isActive());
}

}  // namespace
