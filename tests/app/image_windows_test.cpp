// Image windows in the real frame: opening waiting files, captions while decoding, errors, the
// window limit, the Window menu's numbering and columns, closing, and the Delete command.
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusTipEvent>

#include "app/titles.h"
#include "core/engine.h"
#include "frame_fixture.h"
#include "maintenance/options_form.h"
#include "platform/column_menu.h"
#include "support/scoped_trash.h"

namespace {

using namespace std::chrono_literals;
using oxtest::FrameTest;
using oxviewer::TImageView;

// A fixture for tests that need several small pictures. images() returns the names in the order of
// their numbers, and the tests lean on that order when they compare names[i] with windows()[i] or
// with a menu entry.
class ImageWindowsTest : public FrameTest {
  protected:
    QStringList images(int count, const std::string& stem = "img") {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString::fromStdString(image(stem + std::to_string(i) + ".bmp", 6, 4));
        return names;
    }
};

TEST_F(ImageWindowsTest, WaitingFilesOpenOnlyOnceTheIntroHasEnded) {
    const QStringList names = images(2);
    // The names are put in place before start(), so they are already waiting while the intro runs.
    // Queued afterwards, they would not show that opening holds back until IntroDone.
    program().PendingFiles = names;
    start(/*runIntro=*/true);  // files wait: the intro ends right after its first tick
    ASSERT_TRUE(settle());
    ASSERT_EQ(windows().size(), 2);
    EXPECT_EQ(windows()[0]->FilePath, names[0]);
    EXPECT_EQ(windows()[1]->windowTitle(), names[1]);
    EXPECT_TRUE(program().intro.IntroDone);
    // A name handed over later opens at the next poll.
    const QString later = QString::fromStdString(image("later.bmp"));
    // The call itself has to answer 1 for the one name it is given. The window is looked for after
    // settle(), because opening is left to the poll.
    EXPECT_EQ(frame->HandOffReceived(7136, later.toUtf8()), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(windows().size(), 3);
    EXPECT_EQ(windows()[2]->FilePath, later);
}

TEST_F(ImageWindowsTest, CaptionsGoThroughTheStatusWordsToThePath) {
    start();
    // About 190 reports of rows, 5 ms each: several polls (every 250 ms) see it decoding.
    const QString path = QString::fromStdString(image("slow.bmp", 8, 3000));
    // At 5 ms a report, some 190 reports stretch the decoding to about 950 ms, so about three
    // polls 250 ms apart fall inside it. Unthrottled, the picture could be finished before a poll
    // sees it decoding.
    oxim::Engine::instance().setDecodeThrottle(5ms);
    queue({path});
    QStringList seen;
    (void)QTest::qWaitFor(
        [&] {
            if (!windows().isEmpty()) {
                const QString caption = windows()[0]->windowTitle();
                // Repeats are dropped, so the list keeps one item per change of caption and stays
                // readable when it is printed on failure.
                if (seen.isEmpty() || seen.last() != caption) seen << caption;
            }
            return !windows().isEmpty() && windows()[0]->Tracker.Finished;
        },
        20000);
    // The engine is one instance for the whole process, so the delay would slow later tests too.
    // It is taken off before the ASSERT below, which could leave the test early.
    oxim::Engine::instance().setDecodeThrottle(0us);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(seen.contains("Decoding " + path)) << seen.join(" | ").toStdString();
    EXPECT_EQ(windows()[0]->windowTitle(), path);
}

TEST_F(ImageWindowsTest, AFileThatCannotBeDecodedShowsItsErrorInPlaceOfTheImage) {
    start();
    const std::string path = dir.file("broken.gif");
    // The six letters are a valid GIF signature, but the data stops after the two bytes of the
    // screen width (1, low byte first). The file is therefore recognisable as a GIF and still has
    // nothing to decode.
    oxtest::writeFile(path, {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    queue({QString::fromStdString(path)});
    ASSERT_TRUE(settle());
    TImageView* w = windows()[0];
    EXPECT_TRUE(w->ErrorMessage->isVisible());
    EXPECT_FALSE(w->OrvexV1->isVisible());
    EXPECT_TRUE(w->ErrorMessage->text().startsWith("Error(4) - "))
        << w->ErrorMessage->text().toStdString();
    // A failed window ends with its path as caption, as a successful one does; the error goes to
    // the label alone.
    EXPECT_EQ(w->windowTitle().toStdString(), path);
}

TEST_F(ImageWindowsTest, AHundredWindowsAtMostAndTheRestOpenAsWindowsClose) {
    start();
    queue(images(120));
    ASSERT_TRUE(settle(60000));
    EXPECT_EQ(windows().size(), 100);
    EXPECT_EQ(frame->OpenWindowCount, 100);
    // mid() gives a list of its own, so closing windows does not disturb the loop.
    for (TImageView* w : windows().mid(0, 5)) w->close();
    ASSERT_TRUE(settle(20000));
    EXPECT_EQ(windows().size(), 100);
    {
        std::lock_guard lock(program().PendingLock);
        // Of 120 names 100 opened and 20 waited; the five closed windows let five more in, which
        // leaves 15.
        EXPECT_EQ(program().PendingFiles->size(), 15);
    }
}

TEST_F(ImageWindowsTest, ThirtyWindowsAreNumberedAndTheTwentyFourthStartsAColumn) {
    start();
    const QStringList names = images(30);
    queue(names);
    ASSERT_TRUE(settle());
    const QStringList entries = windowEntries();
    ASSERT_EQ(entries.size(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(entries[i], QString::number(i + 1) + " " + names[i]);
    // Items 0..2 are Tile, Cascade and the info box; entry n is item n + 2.
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(oxplatform::ColumnMenuWidget::startsColumn(n + 2), n == 24) << "entry " << n;
    // The entries' Tags are the windows' buffers, and choosing one activates its window.
    const auto& items = frame->windowMenu()->items();
    // Three fixed items come first, so index 3 + 4 = 7 is the fifth entry, the one numbered 5, and
    // belongs to windows()[4].
    items[3 + 4]->trigger();
    EXPECT_EQ(frame->CurrentWindow, windows()[4]);
}

TEST_F(ImageWindowsTest, ClosingTheFirstOfThreeMovesTheNewestIntoItsPlace) {
    start();
    const QStringList names = images(3);
    queue(names);
    ASSERT_TRUE(settle());
    windows()[0]->close();
    flush();
    // The menu order now differs from the window order: names[2] takes the freed first entry and
    // names[1] keeps its number 2, while windows() still lists names[1] before names[2]. That is
    // why windows()[1] is expected to hold entry 1 below.
    EXPECT_EQ(windowEntries(), (QStringList{"1 " + names[2], "2 " + names[1]}));
    EXPECT_EQ(windows()[1]->MenuEntry->text(), "1 " + names[2])
        << "the window keeps its moved entry";
    // The moved entry must carry the buffer of its new window, since that number is how a choice
    // in the menu finds the window.
    EXPECT_EQ(windows()[1]->MenuEntry->data().toInt(), windows()[1]->OrvexV1->Buffer());
}

TEST_F(ImageWindowsTest, ClosingTheLastWindowHidesTheImageMenusAndRestoresTheCaption) {
    oxapp::TOXView& f = start();
    queue(images(1));
    ASSERT_TRUE(settle());
    // Checked while a window is open, so that the hidden menus and disabled items below are shown
    // to be a change and not their constant state.
    EXPECT_TRUE(f.menu("View1")->menuAction()->isVisible());
    EXPECT_TRUE(f.item("Delete1")->isEnabled());
    f.item("CloseFileMenuItem")->trigger();
    flush();
    EXPECT_TRUE(windows().isEmpty());
    for (const char* name : {"View1", "Zoom1", "Align1"})
        EXPECT_FALSE(f.menu(name)->menuAction()->isVisible()) << name;
    for (const char* name :
         {"CloseFileMenuItem", "CloseAllMenuItem", "Delete1", "Print1", "PrintImage1"})
        EXPECT_FALSE(f.item(name)->isEnabled()) << name;
    EXPECT_EQ(f.windowTitle(), oxapp::ProgramTitle());
    EXPECT_EQ(f.OpenWindowCount, 0);
}

TEST_F(ImageWindowsTest, CloseAllClosesEveryWindow) {
    oxapp::TOXView& f = start();
    queue(images(4));
    ASSERT_TRUE(settle());
    f.item("CloseAllMenuItem")->trigger();
    flush();
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(windowEntries().isEmpty());
}

// One answer to the delete question and its outcome. The name becomes part of the test's name,
// where GoogleTest allows letters, digits and underscores, hence "close_box".
struct DeleteCase {
    const char* name;
    const char* button;  // the button pressed; "": the dialog's close box
    bool deleted;
};

class DeleteCommand : public ImageWindowsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteCommand, OnlyYesMovesTheFileToTheTrashAndClosesTheWindow) {
    oxtest::ScopedTrash trash(QString::fromStdString(dir.file("home")));
    oxapp::TOXView& f = start();
    const QString path = QString::fromStdString(image("victim.bmp"));
    queue({path});
    ASSERT_TRUE(settle());
    QString caption, message;
    // The hook must be set before Delete1 is triggered, because the dialog is modal and is
    // answered from inside that call. It copies the texts into locals so they can be checked once
    // the dialog is gone. The cast requires that the dialog shown is a TOptionsForm.
    oxplatform::setModalHook([&](QDialog* d) {
        auto* dialog = static_cast<oxmaintenance::TOptionsForm*>(d);
        caption = dialog->windowTitle();
        message = dialog->OptionsLabel->text();
        // With an empty name the first character is the terminating zero, so no button is searched
        // for and the dialog is closed instead.
        if (*GetParam().button)
            dialog->findChild<QPushButton*>(GetParam().button)->click();
        else
            dialog->close();
    });
    f.item("Delete1")->trigger();
    flush();
    EXPECT_EQ(caption, "Delete File");
    EXPECT_EQ(message, "Delete file:" + path);
    // For "yes" the file is gone from its path, held by the trash, and no window is left; for the
    // other answers the file and its window both stay.
    EXPECT_EQ(QFile::exists(path), !GetParam().deleted);
    EXPECT_EQ(trash.holds("victim.bmp"), GetParam().deleted) << "it can be restored from there";
    EXPECT_EQ(windows().size(), GetParam().deleted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteCommand,
                         ::testing::Values(DeleteCase{"yes", "yes", true},
                                           DeleteCase{"no", "no", false},
                                           DeleteCase{"cancel", "cancel", false},
                                           DeleteCase{"close_box", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageWindowsTest, AFileThatCannotBeDeletedIsReportedAndKept) {
    oxtest::ScopedTrash trash(QString::fromStdString(dir.file("home")));
    oxapp::TOXView& f = start();
    const std::string folder = dir.file("locked");
    QDir().mkpath(QString::fromStdString(folder));
    const QString path = QString::fromStdString(folder + "/keep.bmp");
    oxtest::writeFile(path.toStdString(), oxtest::makeBmp24(4, 4));
    queue({path});
    ASSERT_TRUE(settle());
    // Without write permission on its folder the file cannot be removed. Root may write
    // anywhere, so the check runs as nobody then (the saved user id brings root back).
    ::chmod(folder.c_str(), 0555);
    // Remembered before the switch, because geteuid() answers 65534 afterwards and the second
    // branch would then not bring root back.
    const bool root = ::geteuid() == 0;
    oxplatform::setModalHook([](QDialog* d) { d->findChild<QPushButton*>("yes")->click(); });
    if (root) {
        // The -1 arguments leave the real and saved ids alone, and the saved 0 is what permits the
        // way back. The switch spans just the trigger, so the rest of the test runs with its usual
        // rights.
        ASSERT_EQ(::setresuid(-1, 65534, -1), 0);
    }
    f.item("Delete1")->trigger();
    if (root) {
        ASSERT_EQ(::setresuid(-1, 0, -1), 0);
    }
    QCoreApplication::processEvents();
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(windows().size(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Cannot delete the file"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ImageWindowsTest, WithSlashMOnlyTheFirstWindowIsToldToMaximiseItself) {
    start();
    program().MaximizeFirstImage = true;
    const QStringList names = images(3);
    // The first name is queued alone, so the cleared flag can be checked before a second window
    // exists.
    queue({names[0]});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(windows()[0]->isMaximized());
    EXPECT_FALSE(program().MaximizeFirstImage) << "the flag is cleared at once";
    // Later windows are not told to; they follow the frame's maximised child as children do.
    queue({names[1], names[2]});
    ASSERT_TRUE(settle());
    EXPECT_FALSE(program().MaximizeFirstImage);
    EXPECT_EQ(windows().size(), 3);
}

TEST_F(ImageWindowsTest, WithAWindowMaximisedTheFrameNamesItsPathOnce) {
    oxapp::TOXView& f = start();
    program().MaximizeFirstImage = true;
    const QStringList names = images(2);
    queue({names[0]});
    ASSERT_TRUE(settle());
    // The whole caption is compared, since Qt adds the title of a maximised child to its main
    // window by itself, and the path would then appear twice.
    const QString caption = oxapp::ProgramTitle() + "    " + names[0];
    EXPECT_EQ(f.windowTitle(), caption);
    // The window's own caption changes as it decodes, and the frame's again as windows
    // become current.
    queue({names[1]});
    ASSERT_TRUE(settle());
    EXPECT_EQ(f.windowTitle(), oxapp::ProgramTitle() + "    " + names[1]);
    f.MdiArea()->setActiveSubWindow(windows()[0]);
    EXPECT_EQ(f.windowTitle(), caption);
    // A menu hint stands alone too, and the caption comes back after it.
    QStatusTipEvent hint("Rotate the Image Right");
    QCoreApplication::sendEvent(&f, &hint);
    EXPECT_EQ(f.windowTitle(), "Rotate the Image Right");
    // The extra parentheses make this an object; without them C++ would read the line as the
    // declaration of a function.
    QStatusTipEvent gone((QString()));
    QCoreApplication::sendEvent(&f, &gone);
    EXPECT_EQ(f.windowTitle(), caption);
}

TEST_F(ImageWindowsTest, TheCurrentWindowStaysWhenADialogTakesTheFocus) {
    start();
    queue(images(2));
    ASSERT_TRUE(settle());
    TImageView* current = frame->CurrentWindow;
    // Without a current window to begin with, the last comparison could hold for two null pointers
    // and prove nothing.
    ASSERT_NE(current, nullptr);
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->CurrentWindow, current);
}

}  // namespace
