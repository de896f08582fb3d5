// The maintenance window's copies, moves and deletes, from its buttons, its menu, the Delete
// key and drops on the destination list: the questions each asks, the answers Yes, No, All and
// Cancel, the overwrite question, where the focus goes afterwards, and failures reported in one
// message with their entries kept.
#include <QFile>
#include <QProgressDialog>

#include "app/frame_browse_windows.h"
#include "file_maint_fixture.h"
#include "platform/file_transfer.h"

namespace {

using oxmaintenance::TFileMaint;
using oxtest::DialogScript;
using oxtest::FileMaintTest;

class TransferFilesTest : public FileMaintTest {
  protected:
    // Runs the window on the source folder with the destination chosen and every file selected.
    bool runAllSelected(const std::function<void(TFileMaint&)>& drive) {
        // The result is handed on to the tests, which expect false: none of them closes the window
        // from its drive. The destination is set before the rows are selected, so drive starts
        // with the selection just made.
        return runMaintenance(pictures, [&](TFileMaint& w) {
            chooseDestination(w, target);
            selectRows(w, {0, 1, 2});
            drive(w);
        });
    }
};

TEST_F(TransferFilesTest, AllInTheFirstQuestionCopiesEveryFileWithoutAskingAgain) {
    const QStringList files = threeImages();
    const bool ended = runAllSelected([&](TFileMaint& w) {
        // The script has to exist before the click: the questions are modal, so click() returns
        // when they have all been answered. One answer is queued for three files, and a single
        // dialog shown proves that All covered the other two.
        DialogScript script;
        script.then(DialogScript::press("All"));
        w.CopyBtn->click();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].caption, "Copy File: ");
        EXPECT_EQ(script.shown()[0].message, questionOf("Copy File: ", files[0], target));
        EXPECT_EQ(script.shown()[0].first, files[0]) << "the dialog shows the file";
        EXPECT_TRUE(script.shown()[0].allEnabled);
        EXPECT_EQ(namesIn(target), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        // Names alone would not show a bad copy, so each file is compared byte for byte with its
        // source, which a copy must leave in place.
        for (const QString& file : files)
            EXPECT_EQ(contents(target + "/" + QFileInfo(file).fileName()), contents(file));
        // The copies are deselected; the current entry is selected again and previewed.
        EXPECT_EQ(w.FileListBox1->count(), 3);
        EXPECT_EQ(selectedNames(w), QStringList{"c.bmp"});
        // Row 2 was the last one selected and so the current one. Its selection is a new one, made
        // after the run, which is why a.bmp and b.bmp are not selected with it.
        EXPECT_EQ(w.FileListBox1->ItemIndex(), 2);
        EXPECT_EQ(w.OrvexV1->Filename(), files[2]);
        EXPECT_TRUE(w.CopyBtn->isEnabled());
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TransferFilesTest, NoSkipsAFileAndTheNextIsAskedAgainAllOnlyWhileMoreFollow) {
    const QStringList files = threeImages();
    const bool ended = runAllSelected([&](TFileMaint& w) {
        DialogScript script;
        // The answers are used in file order: a.bmp is moved, b.bmp skipped, c.bmp moved. A "no"
        // must not end the run, or the third question would be missing from the count.
        script.then(DialogScript::press("yes"))
            .then(DialogScript::press("no"))
            .then(DialogScript::press("yes"));
        w.Move1->trigger();
        ASSERT_EQ(script.shown().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(script.shown()[i].caption, "Move File: ");
            EXPECT_EQ(script.shown()[i].message, questionOf("Move File: ", files[i], target));
            // True for a.bmp and b.bmp, which have files after them, and false for c.bmp: with i
            // at 2 nothing is left for All to apply to.
            EXPECT_EQ(script.shown()[i].allEnabled, i < 2) << i;
        }
        EXPECT_EQ(namesIn(target), (QStringList{"a.bmp", "c.bmp"}));
        EXPECT_EQ(namesIn(pictures), QStringList{"b.bmp"});
        // b stays as it was, selected; it is also where the focus lands.
        EXPECT_EQ(w.FileListBox1->Items(), QStringList{"b.bmp"});
        EXPECT_EQ(selectedNames(w), QStringList{"b.bmp"});
        EXPECT_EQ(w.OrvexV1->Filename(), files[1]);

        // One file: All is not offered.
        DialogScript single;
        // A new script for a second run, this time from the button instead of the menu entry.
        // b.bmp is the one file left, so the first question is also the last.
        single.then(DialogScript::press("no"));
        w.MvBtn->click();
        ASSERT_EQ(single.shown().size(), 1u);
        EXPECT_FALSE(single.shown()[0].allEnabled);
        EXPECT_EQ(namesIn(pictures), QStringList{"b.bmp"});
    });
    EXPECT_FALSE(ended);
}

TEST_F(TransferFilesTest, CancelStopsTheRunKeepingWhatWasDoneAndTheRestOfTheSelection) {
    const QStringList files = threeImages();
    // Closing the question by its close box must do the same as its Cancel button, so both go
    // through the same checks.
    for (const char* closing : {"cancel", "close box"}) {
        SCOPED_TRACE(closing);
        // Made anew in each round, since the round deletes it. The name sorts before a.bmp, so
        // rows 0, 1 and 2 are 0.bmp, a.bmp and b.bmp, and c.bmp is in the list but not selected.
        const QString first = bmp(pictures, "0.bmp");
        const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
            ASSERT_EQ(w.FileListBox1->Items()[0], "0.bmp");
            selectRows(w, {0, 1, 2});
            DialogScript script;
            // The "yes" deletes 0.bmp and the second answer stops the run at a.bmp. b.bmp is not
            // asked about at all, which is why two dialogs are expected for three selected files.
            script.then(DialogScript::press("yes"))
                .then(std::string(closing) == "cancel" ? DialogScript::press("cancel")
                                                       : DialogScript::closeBox());
            w.DelBtn->click();
            EXPECT_EQ(script.shown().size(), 2u);
            EXPECT_FALSE(QFile::exists(first));
            EXPECT_TRUE(trash->holds("0.bmp")) << "deleted files go to the trash";
            EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
            EXPECT_EQ(selectedNames(w), (QStringList{"a.bmp", "b.bmp"})) << "untouched";
            EXPECT_TRUE(w.DelBtn->isEnabled());
        });
        EXPECT_FALSE(ended);
        // The trash is emptied between the rounds, or the 0.bmp of the first would satisfy the
        // check of the second.
        QDir(trash->dataHome() + "/Trash").removeRecursively();
    }
    // Outside the loop, so it holds for both ways of stopping: the files asked about last or not
    // at all are still on the disk.
    for (const QString& file : files) EXPECT_TRUE(QFile::exists(file));
}

TEST_F(TransferFilesTest, DeletingTheCurrentEntryPreviewsTheOneAfterItOrBeforeItAtTheEnd) {
    const QStringList files = threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        clickRow(w, 1);
        ASSERT_TRUE(previewSettled(w));
        DialogScript script;
        script.then(DialogScript::press("yes"));
        QTest::keyClick(w.FileListBox1, Qt::Key_Delete);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].caption, "Delete File: ");
        EXPECT_EQ(script.shown()[0].message, questionOf("Delete File: ", files[1]));
        EXPECT_TRUE(trash->holds("b.bmp"));
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "c.bmp"}));
        // The index stays 1 although the entry is another one: with b.bmp gone, c.bmp moves up
        // from row 2 into its place.
        EXPECT_EQ(w.FileListBox1->ItemIndex(), 1);
        EXPECT_EQ(selectedNames(w), QStringList{"c.bmp"});
        EXPECT_EQ(w.OrvexV1->Filename(), files[2]);
        // The name in the preview changes at once, but the timer is still running when the delete
        // returns. The dimensions are therefore read after the preview has settled.
        EXPECT_TRUE(w.Timer1.isActive());
        ASSERT_TRUE(previewSettled(w));
        EXPECT_EQ(w.DimLabel->text(), "12x8");

        // Without questions, the last entry: the one before it becomes current.
        setVerify(w.VerifyDeletes, false);
        // c.bmp is now at row 1, the end of the list. Nothing moves up into its place, so the
        // focus goes back to row 0, a.bmp.
        w.Delete1->trigger();
        EXPECT_EQ(w.FileListBox1->Items(), QStringList{"a.bmp"});
        EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"});
        EXPECT_EQ(w.OrvexV1->Filename(), files[0]);
        // And the last file of all: nothing is left to select, nothing to do.
        w.DelBtnClick();
        EXPECT_EQ(w.FileListBox1->count(), 0);
        EXPECT_FALSE(w.DelBtn->isEnabled());
        EXPECT_TRUE(w.OrvexV1->Filename().isEmpty());
        EXPECT_FALSE(w.FileInfoPanel->isVisible()) << "no details of a file that has gone";
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(namesIn(pictures).isEmpty());
}

TEST_F(TransferFilesTest, CopyingOrMovingIntoTheSourceFolderOnlyBeeps) {
    threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        chooseDestination(w, pictures);
        // The count runs on through the whole program, so the test compares with its value before
        // the clicks: one beep for the copy and one for the move make beeps + 2.
        const int beeps = oxplatform::beepCount();
        w.CopyBtnClick();
        w.MvBtnClick();
        EXPECT_EQ(oxplatform::beepCount(), beeps + 2);
        EXPECT_EQ(w.FileListBox1->count(), 3);
        // The test has selected nothing itself: a.bmp is what the window selected on opening, and
        // the two refused runs leave it so.
        EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"});
        // A folder that differs only in letter case is another folder.
        const QString upper = folder("PICTURES");
        chooseDestination(w, upper);
        setVerify(w.VerifyCopies, false);
        w.CopyBtnClick();
        EXPECT_EQ(namesIn(upper), QStringList{"a.bmp"});
        // Still the two beeps from before, so the copy into the other folder was not refused.
        EXPECT_EQ(oxplatform::beepCount(), beeps + 2);
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TransferFilesTest, AnExistingDestinationIsAskedAboutWhileVerifyOverwritesIsChecked) {
    const QStringList files = threeImages();
    // A 30 by 30 picture under the name of a source file. Its contents differ from those of the
    // source, so comparing the two tells a replaced file from a kept one.
    const QString existing = bmp(target, "a.bmp", 30, 30);
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        chooseDestination(w, target);
        // With the question about the copy itself off, each dialog a script sees below belongs to
        // the overwrite.
        setVerify(w.VerifyCopies, false);
        {
            DialogScript script;
            script.then(DialogScript::press("no"));
            w.CopyBtnClick();
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_EQ(script.shown()[0].caption, "Confirm Overwrite");
            EXPECT_EQ(script.shown()[0].first, files[0]);
            EXPECT_EQ(script.shown()[0].second, existing);
            EXPECT_NE(contents(existing), contents(files[0])) << "No keeps it";
            EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"}) << "and the entry as it was";
        }
        {
            DialogScript script;
            // Two dialogs for one file: the rename button of the overwrite question brings up the
            // rename dialog. The target has no a2.bmp, so the new name raises no further question.
            script.then(DialogScript::press("RenameBtn")).then(DialogScript::rename("a2.bmp"));
            w.CopyBtnClick();
            EXPECT_EQ(script.shown().size(), 2u);
            EXPECT_EQ(contents(target + "/a2.bmp"), contents(files[0]));
        }
        {
            DialogScript script;
            script.then(DialogScript::press("yes"));
            // a.bmp is still selected after the copy under another name, so the same call meets
            // the same existing file again.
            w.CopyBtnClick();
            EXPECT_EQ(contents(existing), contents(files[0]));
        }
        // Not verified: replaced without a question.
        bmp(target, "a.bmp", 30, 30);
        // The answer "yes" above made both files equal, so the 30 by 30 picture had to be put back
        // first; otherwise the last comparison would hold even if nothing were copied.
        setVerify(w.VerifyOverwrites, false);
        w.CopyBtnClick();
        EXPECT_EQ(contents(existing), contents(files[0]));
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TransferFilesTest, AFailedDeleteIsReportedByNameAndReasonAndItsEntryKept) {
    const QStringList files = threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        selectRows(w, {0, 1});
        setVerify(w.VerifyDeletes, false);
        // Another program removes a.bmp meanwhile.
        ASSERT_TRUE(QFile::remove(files[0]));
        // The list still has the entry for a.bmp, whose file is gone. That delete fails first, and
        // b.bmp after it must still go to the trash: a failure does not end the run.
        w.DelBtn->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  ("Cannot delete the file \"" + files[0] + "\": No such file or directory.")
                      .toStdString());
        EXPECT_TRUE(trash->holds("b.bmp"));
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "c.bmp"}));
        EXPECT_EQ(selectedNames(w), QStringList{"a.bmp"}) << "the entry as it was";
    });
    EXPECT_FALSE(ended);
}

TEST_F(TransferFilesTest, FailedCopiesAndMovesAreReportedInOneMessageAndKeepTheirEntries) {
    const QStringList files = threeImages();
    // a cannot replace a read-only file of its name; b copies; c, read-only, is copied but not
    // removed by a move.
    const QString locked = bmp(target, "a.bmp", 30, 30);
    // Both files are made read-only for different ends: this one stands in the way as a
    // destination, the other is a source that a move can read but is not to remove.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    QFile::setPermissions(files[2], QFileDevice::ReadOwner);
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        chooseDestination(w, target);
        setVerify(w.VerifyCopies, false);
        setVerify(w.VerifyMoves, false);
        setVerify(w.VerifyOverwrites, false);
        selectRows(w, {0, 1});
        w.CopyBtnClick();
        ASSERT_EQ(messages.size(), 1u);
        // The message names the source and the full destination path, then the reason. b.bmp was
        // copied in the same run and is not mentioned.
        EXPECT_EQ(messages[0], ("Cannot copy the file \"" + files[0] + "\" to \"" + target +
                                "/a.bmp\": the file it would replace is read-only.")
                                   .toStdString());
        EXPECT_EQ(selectedNames(w), (QStringList{"a.bmp", "b.bmp"}))
            << "a kept its selection; b lost it and, current, got it back at the end";
        EXPECT_EQ(contents(target + "/b.bmp"), contents(files[1]));

        // Cleared so that the count after the move covers that run alone. Without it the message
        // about the copy would be counted too.
        messages.clear();
        selectRows(w, {0, 2});
        w.MvBtnClick();
        ASSERT_EQ(messages.size(), 1u) << "every failure of a run in one message";
        // One line for each failed file, in the order of the list and joined by a line break, with
        // no break at the end. The two reasons differ because a.bmp was not copied at all and
        // c.bmp was.
        const QString expected =
            "Cannot move the file \"" + files[0] + "\" to \"" + target +
            "/a.bmp\": the file it would replace is read-only.\nCannot move the file \"" +
            files[2] + "\" to \"" + target +
            "/c.bmp\": it is read-only, so it was copied but not removed.";
        EXPECT_EQ(messages[0], expected.toStdString());
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        // A move that got as far as the copy still counts as failed: c.bmp keeps its entry and its
        // selection, and the file is then in both folders.
        EXPECT_EQ(selectedNames(w), (QStringList{"a.bmp", "c.bmp"}));
        EXPECT_TRUE(QFile::exists(files[2]));
        EXPECT_EQ(contents(target + "/c.bmp"), contents(files[2]));
    });
    EXPECT_FALSE(ended);
}

TEST_F(TransferFilesTest, DroppingCopiesWithCtrlHeldAtThePressAndMovesWithout) {
    const QStringList files = threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        // The list is opened on the parent of the target, so that the target is a row the pointer
        // can be held over. The window starts without it as its destination.
        ASSERT_TRUE(w.DirectoryListBoxR->setDirectory(QFileInfo(target).path()));
        const int row = destinationRow(w, target);
        ASSERT_GT(row, 0);
        const QPoint over = centreOfRow(w, row);
        setVerify(w.VerifyCopies, false);
        setVerify(w.VerifyMoves, false);

        clickRow(w, 0);
        clickRow(w, 1, Qt::ControlModifier);  // Ctrl at the press: a copy
        ASSERT_EQ(selectedNames(w), (QStringList{"a.bmp", "b.bmp"}));
        // The data is taken after the clicks, and neither dragOver nor drop is given a modifier
        // key. The copy can therefore come from nothing but the Ctrl held at the press.
        const std::unique_ptr<QMimeData> copied(w.FileListBox1->dragData());
        const auto hovering = dragOver(w, copied.get(), over);
        EXPECT_TRUE(hovering.accepted);
        EXPECT_EQ(hovering.action, Qt::CopyAction);
        EXPECT_EQ(w.DirectoryListBoxR->currentRow(), row) << "the folder under the pointer";
        // Hovering alone already makes the folder the destination; the drop below then copies into
        // it.
        EXPECT_EQ(w.DestinationFolder(), target);
        const auto dropped = drop(w, copied.get(), over);
        EXPECT_TRUE(dropped.accepted);
        EXPECT_EQ(dropped.action, Qt::CopyAction);
        EXPECT_EQ(namesIn(target), (QStringList{"a.bmp", "b.bmp"}));
        EXPECT_EQ(namesIn(pictures), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));

        // A click without Ctrl also drops the earlier selection, so c.bmp is the one file that
        // moves, and a.bmp and b.bmp stay in the source.
        clickRow(w, 2);  // no Ctrl: a move
        const std::unique_ptr<QMimeData> moved(w.FileListBox1->dragData());
        EXPECT_EQ(dragOver(w, moved.get(), over).action, Qt::MoveAction);
        EXPECT_EQ(drop(w, moved.get(), over).action, Qt::MoveAction);
        EXPECT_EQ(namesIn(target), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        EXPECT_EQ(namesIn(pictures), (QStringList{"a.bmp", "b.bmp"}));
        EXPECT_EQ(w.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp"}));
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TransferFilesTest, OnlyTheWindowsOwnFileListIsTakenByTheDestination) {
    threeImages();
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        ASSERT_TRUE(w.DirectoryListBoxR->setDirectory(QFileInfo(target).path()));
        const int row = destinationRow(w, target);
        const int before = w.DirectoryListBoxR->currentRow();
        QMimeData text;
        text.setText(pictures + "/a.bmp");
        // A second list of the same class, on the same folder and with its first entry selected.
        // Its data differs from that of the window's list in where it comes from, so a check of
        // the kind of data alone would let it in.
        oxplatform::FileList elsewhere;
        elsewhere.setDirectory(pictures);
        elsewhere.setSelected(0, true);
        const std::unique_ptr<QMimeData> foreign(elsewhere.dragData());
        for (const QMimeData* data :
             {static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(foreign.get())}) {
            EXPECT_FALSE(dragOver(w, data, centreOfRow(w, row)).accepted);
            EXPECT_FALSE(drop(w, data, centreOfRow(w, row)).accepted);
        }
        // A refused drag must not even move the highlight to the row under the pointer, since that
        // row is the destination.
        EXPECT_EQ(w.DirectoryListBoxR->currentRow(), before);
        EXPECT_TRUE(namesIn(target).isEmpty());
    });
    EXPECT_FALSE(ended);
}

TEST_F(TransferFilesTest, DraggingOverTheEdgeLinesScrollsTheFolders) {
    threeImages();
    // sub100 to sub219: 120 folders make the list longer than its view, and three digits in each
    // name keep them in number order when sorted as text.
    for (int i = 0; i < 120; ++i) folder("target/sub" + std::to_string(100 + i));
    const bool ended = runMaintenance(pictures, [&](TFileMaint& w) {
        ASSERT_TRUE(w.DirectoryListBoxR->setDirectory(target));
        auto* list = w.DirectoryListBoxR;
        auto topRow = [&] { return list->indexAt(list->viewport()->rect().topLeft()).row(); };
        auto bottomRow = [&] {
            return list->indexAt(QPoint(0, list->viewport()->rect().bottom())).row();
        };
        // Row 20 at the top leaves lines hidden above as well as below, so the list has room to
        // scroll either way.
        list->scrollToItem(list->item(20), QAbstractItemView::PositionAtTop);
        const int top = topRow();
        ASSERT_GT(top, 0);
        const std::unique_ptr<QMimeData> data(w.FileListBox1->dragData());
        // The drag comes in between the edges, then moves to the top line, then the bottom one.
        send<QDragEnterEvent>(w, data.get(), centreOfRow(w, top + 5));
        // Each call sends one move event, so each check below sees the effect of a single step.
        auto moveTo = [&](int row) { send<QDragMoveEvent>(w, data.get(), centreOfRow(w, row)); };
        moveTo(top);
        EXPECT_EQ(list->currentRow(), top);
        // The row pointed at becomes current and the view then goes up one line: with row 20 at
        // the top, 20 is current and 19 is the new top line.
        EXPECT_EQ(topRow(), top - 1) << "up by one line";
        // Read after the step up, which moved the rows: the value from before would now be below
        // the view.
        const int bottom = bottomRow();
        ASSERT_LT(bottom, list->count() - 1);
        moveTo(bottom);
        EXPECT_EQ(list->currentRow(), bottom);
        EXPECT_EQ(bottomRow(), bottom + 1) << "and down by one";
        // The view now ends at bottom + 1, so this row is four lines above its last and must not
        // scroll it.
        moveTo(bottom - 3);
        EXPECT_EQ(bottomRow(), bottom + 1) << "not between the edges";
        // The first entry at the top: nothing to scroll to.
        list->scrollToTop();
        moveTo(0);
        EXPECT_EQ(topRow(), 0);
        EXPECT_EQ(list->currentRow(), 0);
    });
    EXPECT_FALSE(ended);
}

TEST_F(TransferFilesTest, CancellingACopyInProgressStopsTheRunLeavingNothingHalfDone) {
    start();
    // A file that takes a while to copy, however fast the disk: 2 GiB that take no room.
    const QString big = pictures + "/a.tif";
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The shift is done in 64 bits, because 2 << 30 does not fit a 32-bit int.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    bmp(pictures, "b.bmp");
    // The window is made by hand here, not through runMaintenance, so its source folder is given
    // by the settings.
    program().settings.StartupDirectory = pictures;
    // The window made as the frame makes it, but with its progress shown at once.
    TFileMaint::FrameLink link;
    link.panel = oxapp::browseFrameLink(*frame, program());
    link.frameWindowState = [] { return Qt::WindowStates(); };
    link.setFrameWindowState = [](Qt::WindowStates) {};
    link.showWindowMenu = [](bool) {};
    link.enableOpenFile = [] {};
    // The options start at their defaults and the writer below drops what it is given, so the
    // boxes this test changes are not stored anywhere.
    link.readVerifyOptions = [] { return oxmaintenance::VerifyOptions{}; };
    link.writeVerifyOptions = [](const oxmaintenance::VerifyOptions&) {};
    TFileMaint w(link, frame.get(), 0);
    w.show();
    chooseDestination(w, target);
    setVerify(w.VerifyCopies, false);
    selectRows(w, {1, 0});  // a.tif current and in the preview
    ASSERT_EQ(w.OrvexV1->Filename(), big);
    QString caption;
    // The hook has to be in place before the copy starts, as CopyBtnClick does not return while
    // the copy runs. It presses the one button of the progress dialog, which cancels, as soon as
    // the dialog is shown.
    oxplatform::setModalHook([&](QDialog* shown) {
        auto* progress = qobject_cast<QProgressDialog*>(shown);
        ASSERT_NE(progress, nullptr);
        caption = progress->windowTitle();
        progress->findChild<QPushButton*>()->click();
    });
    w.CopyBtnClick();
    // The hook refers to caption, a local of this test, so it is removed before that goes out of
    // scope.
    oxplatform::setModalHook(nullptr);
    EXPECT_EQ(caption, "Copy File: ");
    EXPECT_TRUE(namesIn(target).isEmpty()) << "no partial copy, and b.bmp not copied";
    // The source must come through a cancelled copy at its full size.
    EXPECT_EQ(QFileInfo(big).size(), qint64(2) << 30);
    EXPECT_EQ(selectedNames(w), (QStringList{"a.tif", "b.bmp"})) << "both as they were";
    EXPECT_EQ(w.OrvexV1->Filename(), big) << "the preview shows the current file again";
    EXPECT_TRUE(messages.empty()) << "a cancel is no failure";
}

}  // namespace
