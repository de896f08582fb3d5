// The image maintenance window from the frame's "Image &Maintainance ...": what it opens with,
// its commands' state, Refresh, Rename, the Verify options kept from one run of the program to
// the next, the start folder it leaves, the frame around it, and its layout and names for
// screen readers.
#include <QAccessible>
#include <QMenuBar>

#include "app/frame_browse_windows.h"
#include "app/settings.h"
#include "app/titles.h"
#include "file_maint_fixture.h"
#include "platform/drive_list.h"
#include "platform/filter_list.h"
#include "support/layout_checks.h"
#include "viewer/info_form.h"

namespace {

using oxmaintenance::TFileMaint;
using oxtest::DialogScript;
using oxtest::FileMaintTest;

TEST_F(FileMaintTest, OpensMaximizedWithTheStartFolderItsCommandsAndTheFrameMenusItHides) {
    const QStringList files = threeImages();
    // `ended` tells whether the window closed while the function drove it: true here, because
    // Ctrl+X closes it at the end, and false in the tests that leave it open.
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        EXPECT_TRUE(w.isMaximized());
        // The frame points to the window while it is open and to nothing after the run, as checked
        // again below.
        EXPECT_EQ(frame->ImageMaintenanceWindow.data(), &w);
        EXPECT_FALSE(frame->menu("Window")->menuAction()->isVisible());
        EXPECT_EQ(w.FileListBox1->Directory(), pictures);
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"});
        EXPECT_EQ(w.OrvexV1->Filename(), files[0]);
        EXPECT_EQ(w.OrvexV1->AlignV(), oxim::IM_ALIGNV_TOP);
        EXPECT_EQ(w.Timer1.interval(), 500);
        EXPECT_FALSE(w.mainlabel1->isVisible()) << "the folder lists show their own folders";
        EXPECT_EQ(w.Edit2->text(), oxbrowse::kImagePattern) << "the stored text, left as it is";
        EXPECT_TRUE(w.FileListBox1->dragEnabled());
        for (QAction* verify : {w.VerifyCopies, w.VerifyMoves, w.VerifyDeletes, w.VerifyOverwrites})
            EXPECT_TRUE(verify->isChecked()) << verify->text().toStdString();
        const std::pair<QAction*, const char*> shortcuts[] = {
            {w.Copy1, "Ctrl+C"}, {w.Move1, "Ctrl+M"}, {w.Delete1, "Ctrl+D"}, {w.Cancel1, "Ctrl+X"}};
        for (const auto& [item, keys] : shortcuts)
            EXPECT_EQ(item->shortcut(), QKeySequence(keys)) << item->text().toStdString();
        // The file name is set at once, but the image is loaded later, through the timer. The
        // title and the dimensions are therefore read only after the preview has settled.
        ASSERT_TRUE(previewSettled(w));
        EXPECT_EQ(w.windowTitle(), oxapp::ProgramTitle() + "      " + files[0]);
        EXPECT_EQ(w.DimLabel->text(), "10x8");
        // The path of a file typed into the field previews it, again at every key even when
        // the preview shows it already.
        replaceText(w, files[1]);
        // The view takes the new name without waiting, while DimLabel is compared only after the
        // second wait below.
        EXPECT_EQ(w.OrvexV1->Filename(), files[1]);
        ASSERT_TRUE(previewSettled(w));
        // End moves the cursor and leaves the text as it is, so a running timer can only come from
        // the key itself, not from a changed name.
        QTest::keyClick(w.Edit2, Qt::Key_End);
        EXPECT_TRUE(w.Timer1.isActive()) << "loaded again";
        ASSERT_TRUE(previewSettled(w));
        // The widths tell the images apart: 10 is a.bmp, 11 is b.bmp and 12 is c.bmp.
        EXPECT_EQ(w.DimLabel->text(), "11x8");
        // Ctrl+X is the window's Exit.
        QTest::keyClick(w.FileListBox1, Qt::Key_X, Qt::ControlModifier);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(frame->ImageMaintenanceWindow.data(), nullptr);
    EXPECT_TRUE(frame->menu("Window")->menuAction()->isVisible());
    EXPECT_TRUE(frame->item("OpenFile")->isEnabled());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileMaintTest, TheCommandsAreUsableExactlyWhileAFileIsSelected) {
    threeImages();
    // Checks both ways to each command, button and menu item, so that they cannot drift apart.
    // Refresh and Exit need no file and have to stay enabled in either state.
    auto expectUsable = [](TFileMaint& w, bool usable) {
        for (QPushButton* b : {w.CopyBtn, w.MvBtn, w.DelBtn, w.RenameBtn})
            EXPECT_EQ(b->isEnabled(), usable) << b->text().toStdString();
        for (QAction* item : {w.Copy1, w.Move1, w.Delete1})
            EXPECT_EQ(item->isEnabled(), usable) << item->text().toStdString();
        EXPECT_TRUE(w.BitBtn1->isEnabled());
        EXPECT_TRUE(w.CancelButton->isEnabled());
    };
    const QString empty = folder("empty");
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        expectUsable(w, true);
        // Opening the window selected row 0, so a Ctrl click toggles it off and leaves nothing
        // selected.
        clickRow(w, 0, Qt::ControlModifier);  // the one selected file, deselected
        ASSERT_TRUE(selectedNames(w).isEmpty());
        expectUsable(w, false);
        // Delete and its key, with nothing selected, do nothing (no question is answered).
        QTest::keyClick(w.FileListBox1, Qt::Key_Delete);
        // Called directly, because a click on the disabled button would not reach the handler. The
        // handler itself has to cope with an empty selection; the count of 3 shows that no file
        // left the list.
        w.DelBtnClick();
        EXPECT_EQ(w.FileListBox1->count(), 3);
        clickRow(w, 1);
        expectUsable(w, true);
        // An empty folder has no file to select, so the commands go off and the preview loses its
        // name. Going back selects a file again without a click, which turns them on.
        ASSERT_TRUE(w.DirectoryListBox->setDirectory(empty));
        expectUsable(w, false);
        EXPECT_TRUE(w.OrvexV1->Filename().isEmpty());
        ASSERT_TRUE(w.DirectoryListBox->setDirectory(pictures));
        expectUsable(w, true);
    });
    EXPECT_FALSE(ended);
}

TEST_F(FileMaintTest, RefreshKeepsTheSameFileCurrentWhenItStillExists) {
    const QStringList files = threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        clickRow(w, 1);
        clickRow(w, 2, Qt::ControlModifier);
        clickRow(w, 1, Qt::ControlModifier);  // b current but not selected, c selected
        // Now b and c are both selected and b is the current item. This tells the two apart:
        // Refresh has to keep the current one and drop the other selection.
        clickRow(w, 1, Qt::ControlModifier);  // b current and selected again
        bmp(pictures, "ab.bmp");
        w.BitBtn1->click();
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "ab.bmp", "b.bmp", "c.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"b.bmp"}) << "the only one selected";
        // The new ab.bmp sorts before b.bmp, so the same file moves from row 1 to row 2. Keeping
        // the row number instead of the name would select ab.bmp.
        EXPECT_EQ(w.FileListBox1->ItemIndex(), 2);
        EXPECT_EQ(w.OrvexV1->Filename(), files[1]);

        // The current file gone: the list as read again, its first file selected.
        QFile::remove(files[1]);
        // With b.bmp deleted there is no name to find again, so the selection falls back to row 0
        // and the preview follows it to a.bmp.
        w.BitBtn1->click();
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "ab.bmp", "c.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"});
        EXPECT_EQ(w.OrvexV1->Filename(), files[0]);

        // A single entry: the list is only read again.
        const QString alone = folder("alone");
        bmp(alone, "x.bmp");
        ASSERT_TRUE(w.DirectoryListBox->setDirectory(alone));
        // Added after the list was read, so the list still holds one entry when Refresh is
        // pressed. Afterwards it has two, and x.bmp is still the selected one.
        bmp(alone, "y.bmp");
        w.BitBtn1->click();
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"x.bmp", "y.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"x.bmp"});
    });
    EXPECT_FALSE(ended);
}

TEST_F(FileMaintTest, RenameGivesTheFileAndItsEntryTheNewNameAndNeverReplacesAnother) {
    const QStringList files = threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        ASSERT_TRUE(previewSettled(w));
        {
            // The block ends the script, and with it the hook, before the next script sets its
            // own.
            DialogScript script;
            script.then(DialogScript::rename("d.bmp"));
            // The dialog runs and is answered inside this click, so what it showed can be checked
            // on the next line.
            w.RenameBtn->click();
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_EQ(script.shown()[0].caption, "Rename File");
            EXPECT_EQ(script.shown()[0].message, "a.bmp") << "the name without its folder";
        }
        EXPECT_FALSE(QFile::exists(files[0]));
        EXPECT_TRUE(QFile::exists(pictures + "/d.bmp"));
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"b.bmp", "c.bmp", "d.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"d.bmp"});
        // The entry is sorted in under its new name: a.bmp was row 0, and d.bmp comes after c.bmp
        // at row 2. Selection, current row and preview all have to follow it there.
        EXPECT_EQ(w.FileListBox1->ItemIndex(), 2);
        EXPECT_EQ(w.OrvexV1->Filename(), pictures + "/d.bmp");

        // A name that is taken: nothing changes, and the user is told.
        {
            DialogScript script;
            script.then(DialogScript::rename("b.bmp"));
            w.RenameBtnClick();
        }
        EXPECT_TRUE(QFile::exists(pictures + "/d.bmp"));
        EXPECT_EQ(contents(files[1]).size(), QFileInfo(files[1]).size());
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"b.bmp", "c.bmp", "d.bmp"}));
        // The refusal arrives in `messages` and not as another dialog; a second dialog would fail
        // the script, which has one step.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], ("Cannot rename the file \"" + pictures + "/d.bmp\" to \"b.bmp\": " +
                                "a file named \"b.bmp\" already exists.")
                                   .toStdString());

        // Cancel changes nothing.
        {
            DialogScript script;
            // This BitBtn1 belongs to the rename dialog. The window has a button of the same name,
            // which is Refresh.
            script.then(DialogScript::press("BitBtn1"));
            w.RenameBtnClick();
        }
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"b.bmp", "c.bmp", "d.bmp"}));
        // Still the one message from the taken name, since the list is not emptied between the
        // steps.
        EXPECT_EQ(messages.size(), 1u);
    });
    EXPECT_FALSE(ended);
}

TEST_F(FileMaintTest, TheVerifyOptionsComeBackAfterARestart) {
    threeImages();
    bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        // One option of each kind is changed and the other two are left on, so that the file has
        // to keep the four apart.
        setVerify(w.VerifyCopies, false);
        setVerify(w.VerifyOverwrites, false);
        w.CancelButton->click();
    });
    ASSERT_TRUE(ended);
    const QString settingsFile = program().SettingsFile;
    // Read while the frame still exists, so the values have to be in the file before the program
    // ends and writes its settings.
    const QString written = QString::fromUtf8(contents(settingsFile));
    EXPECT_TRUE(written.contains("VerifyCopies=False\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("VerifyMoves=True\n"));
    EXPECT_TRUE(written.contains("VerifyDeletes=True\n"));
    EXPECT_TRUE(written.contains("VerifyOverwrites=False\n"));

    // The program ends (writing every setting) and starts again from the same file.
    frame.reset();
    start();
    // The second start has to read the file that the first one wrote, or the checks below would
    // say nothing about a restart.
    ASSERT_EQ(program().SettingsFile, settingsFile);
    ended = runMaintenance(pictures, [&](TFileMaint& w) {
        EXPECT_FALSE(w.VerifyCopies->isChecked());
        EXPECT_TRUE(w.VerifyMoves->isChecked());
        EXPECT_TRUE(w.VerifyDeletes->isChecked());
        EXPECT_FALSE(w.VerifyOverwrites->isChecked());
        // The menu toggles them back.
        w.VerifyCopies->trigger();
        // The check after the run finds this value in the file although the window was not closed
        // by its own Exit.
        EXPECT_TRUE(w.VerifyCopies->isChecked());
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(QString::fromUtf8(contents(settingsFile)).contains("VerifyCopies=True\n"));
}

TEST_F(FileMaintTest, ClosingStoresTheSourceFolderAsTheNextStartFolder) {
    threeImages();
    const QString other = folder("other");
    bmp(other, "x.bmp");
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        // The two lists are put on different folders first. If both showed the same one, the test
        // could not tell whose folder is stored on closing.
        chooseDestination(w, target);
        ASSERT_TRUE(w.DirectoryListBox->setDirectory(other));
        // Changing the source list changes the current folder of the whole process, not just the
        // list. Closing then stores that same folder.
        EXPECT_EQ(QDir::currentPath(), other) << "the source list's folder is the current one";
        w.Cancel1->trigger();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(program().settings.StartupDirectory, other) << "the source's, not the destination's";
    // The next browse window starts there.
    const bool again = runMaintenance(program().settings.StartupDirectory, [&](TFileMaint& w) {
        EXPECT_EQ(w.FileListBox1->Directory(), other);
    });
    EXPECT_FALSE(again);
}

TEST_F(FileMaintTest, TheDestinationListLeavesTheCurrentFolderToTheSource) {
    threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        chooseDestination(w, target);
        // The destination list must not move the process's current folder, because names without a
        // path are resolved against the source folder, as the pattern below shows.
        EXPECT_EQ(QDir::currentPath(), pictures);
        // A relative pattern typed into the field still means the source folder.
        replaceText(w, "*.bmp");
        pressEnter(w.Edit2);
        EXPECT_EQ(w.FileListBox1->Directory(), pictures);
        // Enter turns the typed text into the list's mask and leaves its folder alone.
        EXPECT_EQ(w.FileListBox1->Mask(), "*.bmp");
        EXPECT_EQ(w.DriveComboBoxR->Drive(), w.DriveComboBox->Drive());
    });
    EXPECT_FALSE(ended);
}

TEST_F(FileMaintTest, TheFrameTakesTheWindowsStateAndTheInfoBoxComesBack) {
    threeImages();
    // Started here and not left to runMaintenance, because the frame and its info box have to be
    // set up before the window opens.
    start();
    frame->showNormal();
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    // The box must really be showing now, or finding it hidden while the window is open would
    // prove nothing.
    ASSERT_TRUE(frame->InfoBox->isVisible());
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        EXPECT_FALSE(frame->InfoBox->isVisible());
        EXPECT_FALSE(frame->isMaximized()) << "showing the window sets back the frame's state";
        EXPECT_TRUE(w.isMaximized());
        // Minimized, the window hides the frame; closing it leaves the frame shown.
        w.showMinimized();
        // A change of window state reaches the frame through events, so the test waits for it, up
        // to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isHidden(); }, 5000));
        w.reject();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(frame->isVisible());
    // Qt counts a minimized window as visible, so both this check and the one above hold: the
    // frame is shown again, but minimized.
    EXPECT_TRUE(frame->windowState().testFlag(Qt::WindowMinimized))
        << "the frame takes the state the window had when it closed";
    ASSERT_TRUE(frame->InfoBox);
    EXPECT_TRUE(frame->InfoBox->isVisible());
}

TEST_F(FileMaintTest, ScreenReadersFindEveryControlByName) {
    threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        // A control without an accessible interface gives "(none)", so the comparison fails with a
        // readable text instead of a null pointer being followed.
        auto nameOf = [](QObject* o) {
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(o);
            return access ? access->text(QAccessible::Name) : QString("(none)");
        };
        const std::pair<QObject*, const char*> named[] = {
            {w.CopyBtn, "Copy"},
            {w.MvBtn, "Move"},
            {w.RenameBtn, "Rename"},
            {w.DelBtn, "Delete"},
            {w.BitBtn1, "Refresh"},
            {w.CancelButton, "Exit"},
            {w.FileListBox1, "Source"},
            {w.DirectoryListBoxR, "Destination"},
            {w.DirectoryListBox, "Source folder"},
            {w.Edit2, "File name"},
        };
        for (const auto& [control, name] : named) EXPECT_EQ(nameOf(control), name) << name;
        // A combo box reads out its entry, and what it is for.
        const std::pair<QObject*, const char*> described[] = {
            {w.DriveComboBox, "Source drive"},
            {w.DriveComboBoxR, "Destination drive"},
            {w.FilterComboBox1, "File types"},
        };
        // For a combo box the purpose is in the description and the chosen entry in the value, so
        // the two are checked apart.
        for (const auto& [control, what] : described) {
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(access, nullptr);
            EXPECT_EQ(access->text(QAccessible::Description), what);
            EXPECT_FALSE(access->text(QAccessible::Value).isEmpty()) << what;
        }
        // The keyboard reaches the controls row by row.
        QStringList chain;
        // The chain is a ring that also holds hidden widgets and ones Tab does not stop at, which
        // are left out. The walk ends on coming back to Edit2; the limit of 40 names stops it if
        // the ring should miss that field.
        for (QWidget* f = w.Edit2->nextInFocusChain(); f != w.Edit2 && chain.size() < 40;
             f = f->nextInFocusChain())
            if (f->focusPolicy() & Qt::TabFocus && f->isVisible()) chain << f->objectName();
        // Only the first twelve stops are compared, so controls further on may change without
        // failing the test.
        EXPECT_EQ(chain.mid(0, 12),
                  (QStringList{"FileListBox1", "CopyBtn", "MvBtn", "RenameBtn", "DelBtn",
                               "DirectoryListBoxR", "DirectoryListBox", "BitBtn1", "DriveComboBox",
                               "CancelButton", "DriveComboBoxR", "FilterComboBox1"}));
        // The menus, as a screen reader walks the menu bar.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.FlMaintMenu);
        ASSERT_NE(bar, nullptr);
        QStringList menus;
        for (int i = 0; i < bar->childCount(); ++i) menus << bar->child(i)->text(QAccessible::Name);
        EXPECT_EQ(menus, (QStringList{"File", "Options"}));
        // Index 1 is the Options menu, as the list of names just above shows.
        QAccessibleInterface* verify =
            QAccessible::queryAccessibleInterface(w.FlMaintMenu->actions()[1]->menu());
        ASSERT_NE(verify, nullptr);
        ASSERT_EQ(verify->childCount(), 4);
        EXPECT_EQ(verify->child(0)->text(QAccessible::Name), "Verify Copies");
        // A screen reader has to learn that the item can be checked as well as that it is checked
        // now.
        EXPECT_TRUE(verify->child(0)->state().checkable);
        EXPECT_TRUE(verify->child(0)->state().checked);
    });
    EXPECT_FALSE(ended);
}

// Joins the window fixture to a font case as the test parameter, so each case runs with its own
// window.
class FileMaintFonts : public FileMaintTest,
                       public ::testing::WithParamInterface<oxtest::FontCase> {};

TEST_P(FileMaintFonts, EveryTextShowsWholeAndNothingOverlaps) {
    threeImages();
    start();
    // Set after start() has made the program and before the window is built, so that the window
    // comes up in the fonts of this case.
    program().style = oxtest::displayStyleFor(GetParam());
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        ASSERT_TRUE(previewSettled(w));
        oxtest::expectTextsShowWhole(&w);
        // Not maximized, the window keeps its floor.
        w.showNormal();
        // Asks for far less than the window allows. Its width must stop at 500 or more, and the
        // texts must still fit at that smallest size.
        w.resize(100, 100);
        QCoreApplication::processEvents();
        EXPECT_GE(w.width(), 500);
        oxtest::expectTextsShowWhole(&w);
    });
    EXPECT_FALSE(ended);
}

// Makes one test for each entry of kFontCases, so a failure names the font case it belongs to.
INSTANTIATE_TEST_SUITE_P(Fonts, FileMaintFonts, ::testing::ValuesIn(oxtest::kFontCases),
                         oxtest::fontCaseName);

}  // namespace
