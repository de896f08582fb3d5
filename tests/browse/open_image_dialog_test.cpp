// The open image dialog from the frame's "&Open ..." command: OK, Select, Cancel, double-click,
// Enter in the list and in the field (paths and web addresses served on 127.0.0.1), the buttons'
// state, the frame's Window menu, flags and cursor, and the folder kept for the next dialog and
// the next start.
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "open_dialog_fixture.h"
#include "platform/screen_cursor.h"
#include "support/http_server.h"
#include "viewer/image_status.h"
#include "viewer/info_form.h"

namespace {

using oxbrowse::TOpnFile;
using oxtest::OpenDialogTest;
using oxviewer::TImageView;

// Drives the dialog with simulated clicks and key presses, then checks what the frame holds
// afterwards. A test writes its images to temporary folders and hands runDialog a lambda that
// plays the user; the lambda runs while the menu command is still inside the dialog, and the lines
// after it see the frame once the command has returned. `ended` is true only if the dialog closed
// through the lambda's own action. An ASSERT that fails inside a lambda leaves just that lambda,
// so the dialog is still visible, runWindow rejects it and `ended` comes back false.
class OpenImageDialogTest : public OpenDialogTest {
  protected:
    // Keeps the order of windows(), so a comparison with a list checks the opening order as well
    // as the names.
    QStringList windowPaths() const {
        QStringList paths;
        for (TImageView* w : windows()) paths << w->FilePath;
        return paths;
    }
    // What the frame looks like while no dialog runs over it.
    void expectFrameRestored() {
        // The frame's pointer to the dialog must be null again once the run is over; the first
        // test shows that it points to the dialog meanwhile.
        EXPECT_EQ(frame->OpenImageDialog.data(), nullptr);
        EXPECT_FALSE(program().BulkWindowOp);
        EXPECT_FALSE(oxplatform::busyCursorShown());
        EXPECT_TRUE(frame->menu("Window")->menuAction()->isVisible());
        EXPECT_TRUE(frame->item("OpenFile")->isEnabled());
    }
};

// The row clicked last is the current one and the only one previewed, so only its window can take
// over a page from the dialog. The other two selected files must open at their first page although
// they have five pages as well.
TEST_F(OpenImageDialogTest, ThreeFilesAndOkOpenThreeWindowsInListOrderOnlyTheCurrentAtItsPage) {
    const QStringList paths{tiff(pictures, "a.tif", 5), tiff(pictures, "b.tif", 5),
                            tiff(pictures, "c.tif", 5)};
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        EXPECT_EQ(frame->OpenImageDialog.data(), &d);
        EXPECT_FALSE(frame->menu("Window")->menuAction()->isVisible());
        EXPECT_TRUE(frame->isEnabled())
            << "modality, not a disabled frame, keeps the frame from input";
        clickRow(d, 0);
        clickRow(d, 2, Qt::ShiftModifier);  // all three, the last one current
        ASSERT_EQ(selectedNames(d).size(), 3);
        ASSERT_EQ(d.OrvexV1->Filename(), paths[2]);
        // The page control is used only after the preview has settled, since the page count comes
        // from the decoded file.
        ASSERT_TRUE(previewSettled(d));
        // The scroll bar counts pages from 1 and the control from 0: position 3 is PageNo 2, which
        // the opened window later shows as "3 of 5".
        d.PageScroll->setValue(3);
        ASSERT_EQ(d.OrvexV1->PageNo(), 2);
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    EXPECT_TRUE(ended);
    ASSERT_TRUE(settle());
    EXPECT_EQ(windowPaths(), paths);
    // Menu entries carry the window's number before the path, so this also checks that numbering
    // follows list order.
    EXPECT_EQ(windowEntries(), (QStringList{"1 " + paths[0], "2 " + paths[1], "3 " + paths[2]}));
    ASSERT_EQ(windows().size(), 3);
    EXPECT_EQ(windows()[0]->OrvexV1->PageNo(), 0);
    EXPECT_EQ(windows()[1]->OrvexV1->PageNo(), 0);
    EXPECT_EQ(windows()[2]->OrvexV1->PageNo(), 2);
    EXPECT_EQ(windows()[2]->Tracker.PageText, "3 of 5");
    for (TImageView* w : windows()) EXPECT_EQ(w->OrvexV1->Filename(), w->FilePath);
    expectFrameRestored();
    EXPECT_TRUE(messages.empty());
}

// Select opens windows while the dialog goes on running, so the checks on the dialog's folder,
// selection, current row and preview are made inside the lambda, before Cancel. Cancel must then
// leave the two opened windows alone.
TEST_F(OpenImageDialogTest, SelectOpensTheSelectionAndKeepsTheDialogAsItWas) {
    const QStringList paths{bmp(pictures, "a.bmp"), bmp(pictures, "b.bmp"), bmp(pictures, "c.bmp")};
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        clickRow(d, 1);
        clickRow(d, 2, Qt::ControlModifier);
        // Taken before the click, to prove that opening windows does not change what the dialog
        // previews.
        const QString preview = d.OrvexV1->Filename();
        QTest::mouseClick(d.SelectButton, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(windowPaths(), (QStringList{paths[1], paths[2]}));
        EXPECT_EQ(d.FileListBox1->Directory(), pictures);
        EXPECT_EQ(selectedNames(d), (QStringList{"b.bmp", "c.bmp"}));
        EXPECT_EQ(d.FileListBox1->ItemIndex(), 2);
        EXPECT_EQ(d.OrvexV1->Filename(), preview);
        EXPECT_FALSE(program().BulkWindowOp);
        // The windows just opened must not keep the activation: the dialog has to be the active
        // window again to go on taking input.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // The dialog's run goes on: it closes as usual.
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(windows().size(), 2);
    expectFrameRestored();
}

// Files a and b are selected first, so that a double-click which opened the whole selection would
// show up as extra windows. Only c, the row under the pointer, may open.
TEST_F(OpenImageDialogTest, DoubleClickOpensOnlyTheDoubleClickedFile) {
    const QStringList paths{bmp(pictures, "a.bmp"), bmp(pictures, "b.bmp"), bmp(pictures, "c.bmp")};
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        clickRow(d, 0);
        clickRow(d, 1, Qt::ControlModifier);
        ASSERT_EQ(selectedNames(d).size(), 2);
        const QRect place = d.FileListBox1->visualRect(d.FileListBox1->model()->index(2, 0));
        QTest::mouseDClick(d.FileListBox1->viewport(), Qt::LeftButton, {}, place.center());
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(windowPaths(), QStringList{paths[2]});
    EXPECT_EQ(windowEntries(), QStringList{"1 " + paths[2]});
    expectFrameRestored();
}

TEST_F(OpenImageDialogTest, EnterInTheListOpensTheSelectionAndGivesTheNewestWindowTheFocus) {
    const QStringList paths{bmp(pictures, "a.bmp"), bmp(pictures, "b.bmp")};
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        clickRow(d, 0);
        clickRow(d, 1, Qt::ShiftModifier);
        pressEnter(d.FileListBox1);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(windowPaths(), paths);
    // Two windows open in one go; the one created last must end up as the current one, not the
    // first.
    EXPECT_EQ(frame->CurrentWindow, frame->LastWindow);
    expectFrameRestored();
}

// An empty selection is reached by deselecting, because the dialog starts with the folder's only
// file selected, as the enabled OK button shows before any click. Enter in the list then closes
// the dialog without opening a window or showing a message.
TEST_F(OpenImageDialogTest, WithNothingSelectedOkAndSelectAreOffAndEnterInTheListJustCloses) {
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        EXPECT_TRUE(d.OKButton->isEnabled());
        clickRow(d, 0, Qt::ControlModifier);  // the one selected file deselected
        ASSERT_TRUE(selectedNames(d).isEmpty());
        EXPECT_FALSE(d.OKButton->isEnabled());
        EXPECT_FALSE(d.SelectButton->isEnabled());
        EXPECT_TRUE(d.CancelButton->isEnabled());
        pressEnter(d.FileListBox1);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(messages.empty());
    expectFrameRestored();
}

// Covers a full path outside the listed folder and a bare name inside it. Both runs share one
// frame, so the window of the first run is still open and comes first in the second list.
TEST_F(OpenImageDialogTest, ATypedPathOfAnExistingFileOpensItAndCloses) {
    bmp(pictures, "a.bmp");
    const QString far = bmp(folder("far"), "away.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // The spaces around the path must be trimmed: the window's name is compared with the bare
        // path.
        replaceText(d, "  " + far + " ");
        pressEnter(d.Edit2);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(windowPaths(), QStringList{far});
    // Relative to the current folder, the window still gets the whole path.
    const bool again = runDialog(pictures, [&](TOpnFile& d) {
        replaceText(d, "a.bmp");
        pressEnter(d.Edit2);
    });
    EXPECT_TRUE(again);
    EXPECT_EQ(windowPaths(), (QStringList{far, pictures + "/a.bmp"}));
    ASSERT_TRUE(settle());
    expectFrameRestored();
}

TEST_F(OpenImageDialogTest, AnAddressInAnyLetterCaseOpensAWindowNamedByTheTrimmedText) {
    oxtest::HttpServer server;
    const std::vector<uint8_t> image = oxtest::makeBmp24(9, 5);
    server.serve("/img/pic.bmp", {200, std::string(image.begin(), image.end())});
    std::string url = server.url("/img/pic.bmp");
    ASSERT_EQ(url.rfind("http://", 0), 0u);
    const QString typed = "hTTp://" + QString::fromStdString(url.substr(7));
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // The starting preview has to be finished first; otherwise its name could change during
        // the typing and spoil the comparison below.
        ASSERT_TRUE(previewSettled(d));
        const QString previewed = d.OrvexV1->Filename();
        replaceText(d, "  " + typed + "  ");
        // No half-typed name was previewed, and Enter leaves no preview to come.
        EXPECT_EQ(d.OrvexV1->Filename(), previewed);
        pressEnter(d.Edit2);
        EXPECT_FALSE(d.addressPreviewPending());
    });
    EXPECT_TRUE(ended);
    ASSERT_EQ(windows().size(), 1);
    TImageView* w = windows()[0];
    EXPECT_EQ(w->FilePath, typed);
    EXPECT_EQ(w->OrvexV1->Filename(), typed);
    EXPECT_EQ(windowEntries(), QStringList{"1 " + typed});
    ASSERT_TRUE(settle());
    // The mask 12 looks at bits 4 and 8 together, and the result must be 4, so bit 4 is set and
    // bit 8 is clear. A status of 7 passes (7 & 12 = 4), while 12 fails.
    EXPECT_EQ(w->Tracker.LastStatus & 12, 4) << w->Tracker.ErrorText.toStdString();
    EXPECT_EQ(w->Tracker.DimensionsText, "9x5");
    // One request, for the whole address: none for the half-typed names, none for a preview.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/img/pic.bmp"});
}

// The address holds `?` and `*`, which would make a file name a pattern. The beep count is taken
// before the run and must not move, and the server must receive the query unchanged.
TEST_F(OpenImageDialogTest, AnAddressWithAQueryIsStillAnAddress) {
    oxtest::HttpServer server;
    const std::vector<uint8_t> image = oxtest::makeBmp24(3, 3);
    server.serve("/get", {200, std::string(image.begin(), image.end())});
    const QString address = QString::fromStdString(server.url("/get")) + "?name=a*b";
    const int beeps = oxplatform::beepCount();
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        replaceText(d, address);
        pressEnter(d.Edit2);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(windowPaths(), QStringList{address});
    EXPECT_EQ(oxplatform::beepCount(), beeps) << "not taken for a pattern";
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/get?name=a*b"});
}

TEST_F(OpenImageDialogTest, APasswordInAnAddressIsMaskedWhereverTheAddressIsShown) {
    oxtest::HttpServer server;
    const std::vector<uint8_t> image = oxtest::makeBmp24(7, 4);
    oxtest::HttpServer::Response guarded{200, std::string(image.begin(), image.end())};
    // The server is told to expect the Basic credentials for user:secret, so a download that used
    // the masked text would not get the image.
    guarded.authorization = "Basic " + QByteArray("user:secret").toBase64().toStdString();
    server.serve("/a.bmp", guarded);
    const std::string url = server.url("/a.bmp");
    const QString address = "http://user:secret@" + QString::fromStdString(url.substr(7));
    const QString shown = "http://user:****@" + QString::fromStdString(url.substr(7));
    // Both checks are needed: a text might show the masked address and still contain the password
    // elsewhere, or lack the password because it shows no address at all.
    auto expectMasked = [&](const QString& text, const char* where) {
        EXPECT_TRUE(text.contains(shown)) << where << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("secret")) << where << ": " << text.toStdString();
    };
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        replaceText(d, address);
        // The typed address is previewed once typing pauses.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.OrvexV1->Filename() == address; }, 5000));
        ASSERT_TRUE(previewSettled(d));
        expectMasked(d.windowTitle(), "the dialog's caption");
        pressEnter(d.Edit2);
    });
    EXPECT_TRUE(ended);
    ASSERT_TRUE(settle());
    ASSERT_EQ(windows().size(), 1);
    TImageView* w = windows()[0];
    // The download had the password: the server let it through, and the name keeps it.
    EXPECT_EQ(w->Tracker.LastStatus & 12, 4) << w->Tracker.ErrorText.toStdString();
    EXPECT_EQ(w->FilePath, address);
    EXPECT_EQ(w->OrvexV1->Filename(), address);
    expectMasked(w->windowTitle(), "the window's caption");
    expectMasked(frame->windowTitle(), "the frame's caption");
    ASSERT_EQ(windowEntries().size(), 1);
    expectMasked(windowEntries()[0], "the Window menu");
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_NE(frame->InfoBox.data(), nullptr);
    // Points the info box at this window's tracker directly, so that the text checked belongs to
    // the address. The pointer is taken back at the end because the tracker is a member of the
    // window and goes with it.
    program().info.SetInfoTracker(&w->Tracker);
    expectMasked(frame->InfoBox->FileNm->text(), "the info box");
    program().info.SetInfoTracker(nullptr);
}

TEST_F(OpenImageDialogTest, EveryWayOutRestoresTheFrame) {
    bmp(pictures, "a.bmp");
    // Each entry pairs a label for failure messages with a way to close the dialog. The last one
    // leaves with the busy cursor still set, so expectFrameRestored also proves that closing takes
    // that cursor down.
    const std::vector<std::pair<const char*, std::function<void(TOpnFile&)>>> ways = {
        {"Cancel", [](TOpnFile& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); }},
        {"Esc", [](TOpnFile& d) { QTest::keyClick(d.FileListBox1, Qt::Key_Escape); }},
        {"close box", [](TOpnFile& d) { d.close(); }},
        {"at once, busy",
         [](TOpnFile& d) {
             oxplatform::setBusyCursor();
             d.reject();
         }},
    };
    start();
    // All the ways run on the same frame, so anything one of them left behind would also meet the
    // next.
    for (const auto& [name, close] : ways) {
        const bool ended = runDialog(pictures, close);
        EXPECT_TRUE(ended) << name;
        expectFrameRestored();
        EXPECT_TRUE(windows().isEmpty()) << name;
    }
}

TEST_F(OpenImageDialogTest, TheFolderIsRememberedForTheNextDialogAndTheNextStart) {
    bmp(pictures, "a.bmp");
    const QString later = folder("later");
    bmp(later, "l.bmp");
    const bool first = runDialog(pictures, [&](TOpnFile& d) {
        // Enter on a folder path moves the list there and keeps the dialog open. Esc then cancels,
        // so the folder is remembered even when no image was opened.
        replaceText(d, later);
        pressEnter(d.Edit2);
        ASSERT_EQ(d.FileListBox1->Directory(), later);
        QTest::keyClick(d.FileListBox1, Qt::Key_Escape);
    });
    EXPECT_TRUE(first);
    EXPECT_EQ(program().settings.StartupDirectory, later);
    QString startedIn;
    // This hook replaces runDialog for the remaining starts, since runDialog would write
    // StartupDirectory itself and overwrite the very value under test. It stays set for the second
    // start too.
    oxplatform::setModalHook([&](QDialog* shown) {
        startedIn = static_cast<TOpnFile*>(shown)->FileListBox1->Directory();
        static_cast<TOpnFile*>(shown)->reject();
    });
    frame->item("OpenFile")->trigger();
    EXPECT_EQ(startedIn, later);

    // The next start reads it back from the settings file.
    frame->close();
    newRun();
    // Leaves the folder of the first run, so that the new start cannot arrive in `later` merely
    // because the process still stands there.
    QDir::setCurrent(home);
    start();
    EXPECT_EQ(program().settings.StartupDirectory, later);
    // Emptied so that the answer of the earlier dialog cannot satisfy the last check.
    startedIn.clear();
    frame->item("OpenFile")->trigger();
    EXPECT_EQ(startedIn, later);
}

TEST_F(OpenImageDialogTest, TheInfoBoxStepsAsideWhileTheDialogRuns) {
    bmp(pictures, "a.bmp");
    start();
    frame->item("ImageInfoBox1")->trigger();
    ASSERT_TRUE(frame->InfoBox);
    ASSERT_TRUE(frame->InfoBox->isVisible());
    // Starts false and is set only inside the run, so the test also fails if the dialog never
    // shows. The box must be hidden rather than destroyed, and visible again afterwards.
    bool hidden = false;
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        hidden = frame->InfoBox && !frame->InfoBox->isVisible();
        d.reject();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(hidden);
    ASSERT_TRUE(frame->InfoBox);
    EXPECT_TRUE(frame->InfoBox->isVisible());
}

}  // namespace
