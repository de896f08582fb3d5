// The browse panel in the open image dialog, run from the real frame: type-ahead, Enter in the
// file name field, the folder and filter lists, the page scroll bar and its tag, the preview's
// details, errors and caption, the layout, and the display style of the list kinds.
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionSlider>

#include "app/titles.h"
#include "core/engine.h"
#include "open_dialog_fixture.h"
#include "platform/drive_list.h"
#include "platform/filter_list.h"
#include "platform/screen_cursor.h"
#include "prefs/display_style.h"
#include "support/http_server.h"
#include "support/layout_checks.h"

namespace {

using namespace std::chrono_literals;
using oxbrowse::TOpnFile;
using oxtest::OpenDialogTest;

// Adds nothing to the shared fixture; it gives the creation test a suite name of its own.
class BrowsePanelTest : public OpenDialogTest {};

// The files are written with b.bmp first, so the expected order comes from the list's sorting and
// not from the order of creation. notes.txt is there to be left out, because the startup pattern
// does not match it.
TEST_F(BrowsePanelTest, CreationListsTheStartupFolderAndPreviewsItsFirstFile) {
    bmp(pictures, "b.bmp");
    const QString first = bmp(pictures, "a.bmp");
    oxtest::writeFile((pictures + "/notes.txt").toStdString(), {1});
    // The checks run in a callback while the dialog is open. A failed ASSERT in it leaves only the
    // callback, so the check of the result after runDialog still runs.
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        EXPECT_EQ(d.windowTitle(), "Open an Image File");
        EXPECT_EQ(d.FileListBox1->Directory(), pictures);
        EXPECT_EQ(QDir::currentPath(), pictures);
        EXPECT_EQ(d.mainlabel1->text(), pictures);
        EXPECT_EQ(d.FileListBox1->Items(), (QStringList{"a.bmp", "b.bmp"}));
        // The first activation copies the filter's pattern into the list and the field.
        EXPECT_EQ(d.Edit2->text(), oxbrowse::kImagePattern);
        EXPECT_EQ(d.Edit2->selectedText(), oxbrowse::kImagePattern) << "typing replaces it";
        EXPECT_EQ(d.FileListBox1->Mask(), oxbrowse::kImagePattern);
        EXPECT_EQ(selectedNames(d), QStringList{"a.bmp"});
        EXPECT_EQ(d.OrvexV1->Filename(), first);
        // The panel's own buffer pointer and the one the preview decodes into must be the same.
        // The folder test checks this again after a change of folder.
        EXPECT_EQ(d.PreviewBuffer, d.OrvexV1->Buffer());
        EXPECT_EQ(d.OrvexV1->AlignV(), oxim::IM_ALIGNV_TOP);
        EXPECT_TRUE(d.OKButton->isEnabled());
        // The checks above hold without waiting for the decode. Those below read the details and
        // the caption, so they wait until the preview has settled.
        ASSERT_TRUE(previewSettled(d));
        EXPECT_FALSE(oxplatform::busyCursorShown());
        EXPECT_TRUE(d.FileInfoPanel->isVisible());
        EXPECT_EQ(d.SizeLabel->text(), QString::number(QFileInfo(first).size()));
        EXPECT_FALSE(d.CreatedLabel->text().isEmpty());
        // bmp() was given no size here, so this is the helper's default of 12 by 8 pixels. The
        // single-page file in the paging test relies on the same default.
        EXPECT_EQ(d.DimLabel->text(), "12x8");
        EXPECT_EQ(d.PageLbl->text(), "1 of 1");
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + first);
    });
    EXPECT_FALSE(ended);
}

// AB1.TIF, ABC.TIF and B.TIF with B.TIF current.
class TypeAheadTest : public OpenDialogTest {
  protected:
    // The base fixture is set up first, before files are written to its pictures folder. The first
    // two names share "AB" and part at the third character, so one more typed letter decides
    // between them.
    void SetUp() override {
        OpenDialogTest::SetUp();
        for (const char* name : {"AB1.TIF", "ABC.TIF", "B.TIF"}) bmp(pictures, name);
    }
    // Makes a row current and waits for its preview, so that the next check starts from a quiet
    // state. A failed ASSERT here returns only from this helper, and the test that called it goes
    // on.
    static void makeCurrent(TOpnFile& d, int row) {
        clickRow(d, row);
        ASSERT_EQ(d.FileListBox1->ItemIndex(), row);
        ASSERT_TRUE(previewSettled(d));
    }
};

TEST_F(TypeAheadTest, SelectsAloneAndPreviewsTheFirstItemThatBeginsWithTheText) {
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        makeCurrent(d, 2);
        // "ab" fits both AB1.TIF and ABC.TIF whatever the case, and the one nearer the top, row 0,
        // wins. Starting from row 2 shows that the search looks above the current row as well.
        replaceText(d, "ab");
        EXPECT_EQ(selectedNames(d), QStringList{"AB1.TIF"});
        EXPECT_EQ(d.FileListBox1->ItemIndex(), 0);
        EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/AB1.TIF");
        EXPECT_EQ(d.Edit2->text(), "ab") << "the field keeps what was typed";
        // typeInto adds to the field where replaceText replaces it, so the text is now "abc".
        // AB1.TIF no longer fits and the selection moves on to ABC.TIF.
        typeInto(d, "c");
        EXPECT_EQ(selectedNames(d), QStringList{"ABC.TIF"});
        EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/ABC.TIF");
        ASSERT_TRUE(previewSettled(d));
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + pictures + "/ABC.TIF");

        // The first matching item is already current: nothing moves, nothing decodes again.
        typeInto(d, ".");
        // The field now holds "abc.", which ABC.TIF still begins with. These checks come straight
        // after the key with no wait, because a preview that had started again could settle
        // meanwhile and hide the restart.
        EXPECT_EQ(selectedNames(d), QStringList{"ABC.TIF"});
        EXPECT_TRUE(d.Tracker.Finished);
        EXPECT_FALSE(d.Timer1.isActive());

        // "aa" sorts before AB1.TIF, where the scan stops, and AB1.TIF does not begin with it.
        makeCurrent(d, 2);
        // setText puts both letters in at once, since an "a" on its own would already select
        // AB1.TIF. It sends no key events, so a single key release follows it.
        d.Edit2->setText("aa");
        QTest::keyRelease(d.Edit2, Qt::Key_A);
        EXPECT_EQ(selectedNames(d), QStringList{"B.TIF"});
        EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/B.TIF");
        // Text that matches nothing, or names a folder part, leaves everything as it is.
        for (const char* text : {"zz", "sub/ab"}) {
            replaceText(d, text);
            EXPECT_EQ(selectedNames(d), QStringList{"B.TIF"}) << text;
        }
        EXPECT_TRUE(messages.empty());
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, TypeAheadFindsItsItemInAFolderOfMixedCase) {
    for (const char* name : {"b.TIF", "Abb.tif", "ab1.TIF", "ABC.tif", "aBd.Tif"})
        bmp(pictures, name);
    struct Case {
        const char* typed;
        const char* found;
    };
    // Each text differs in case from the name it must find. No case finds the item that the case
    // before it selected, so each one has to move the selection. For "abc" the scan passes ab1.TIF
    // and Abb.tif and stops at ABC.tif.
    const Case cases[] = {{"abc", "ABC.tif"},
                          {"ABB", "Abb.tif"},
                          {"Ab1", "ab1.TIF"},
                          {"abd", "aBd.Tif"},
                          {"B", "b.TIF"}};
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // Ignoring case, the digit in ab1.TIF puts it before the letters, then b, c and d decide
        // at the third character, and b.TIF comes last.
        EXPECT_EQ(d.FileListBox1->Items(),
                  (QStringList{"ab1.TIF", "Abb.tif", "ABC.tif", "aBd.Tif", "b.TIF"}));
        for (const Case& c : cases) {
            replaceText(d, c.typed);
            EXPECT_EQ(selectedNames(d), QStringList{c.found}) << c.typed;
            EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/" + c.found) << c.typed;
        }
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, TypeAheadScrollsOnlyWhenItsItemIsOutOfTheFirstRows) {
    // The numbers are padded to two digits, f00.bmp to f59.bmp, so that sorting by name keeps them
    // in numeric order and the number in a name is also its row.
    for (int i = 0; i < 60; ++i) bmp(pictures, QString("f%1.bmp").arg(i, 2, 10, QChar('0')), 2, 2);
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        auto* list = d.FileListBox1;
        // Row 30 is far below the rows in view at the start, so the list scrolls and puts the
        // found item at the top.
        replaceText(d, "f30");
        EXPECT_EQ(list->ItemIndex(), 30);
        EXPECT_EQ(list->TopIndex(), 30);
        replaceText(d, "f36");  // six rows below the top: no scrolling
        EXPECT_EQ(list->TopIndex(), 30);
        // Seven rows below the top is one too many. With row 30 at the top, rows 30 to 36 are left
        // where they are, and row 37 becomes the new top.
        replaceText(d, "f37");
        EXPECT_EQ(list->TopIndex(), 37);
        replaceText(d, "f10");  // above the top
        EXPECT_EQ(list->TopIndex(), 10);
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, AFullPathPreviewsAtOnceAndLeavesTheList) {
    bmp(pictures, "a.bmp");
    const QString elsewhere = bmp(folder("elsewhere"), "far.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        // A full path goes to the preview without touching the list, which keeps its folder and
        // its selected a.bmp. From here on the preview and the selection name different files.
        replaceText(d, elsewhere);
        EXPECT_EQ(d.OrvexV1->Filename(), elsewhere);
        EXPECT_EQ(d.FileListBox1->Directory(), pictures);
        EXPECT_EQ(selectedNames(d), QStringList{"a.bmp"});
        ASSERT_TRUE(previewSettled(d));
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + elsewhere);
        EXPECT_EQ(d.SizeLabel->text(), QString::number(QFileInfo(elsewhere).size()));
        // A name relative to the current folder is previewed by its full path.
        replaceText(d, "a.bmp");
        // The list had a.bmp selected all along, so no change of selection brings this preview
        // back; the typed name itself has to.
        EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/a.bmp");
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, EnterMovesTheListToPatternsAndFoldersAndBeepsAtWhatIsNotThere) {
    bmp(pictures, "a.bmp");
    const QString gifs = folder("gifs");
    bmp(gifs, "one.GIF");
    bmp(gifs, "two.gif");
    bmp(gifs, "three.bmp");
    bmp(pictures, "c.pcx");
    // One Enter and the state it must leave behind. Typed text that is acted on clears the field;
    // text that names nothing stays there to be corrected, with one beep.
    struct Case {
        QString typed;
        QString folder;  // the list's folder afterwards
        QString mask;    // its pattern afterwards
        QString field;   // the field afterwards
        bool beeps;
    };
    const QString all = oxbrowse::kImagePattern;
    // The cases run in order, each from the folder and pattern the one before it left. The first
    // splits into a folder and a pattern, a pattern alone keeps the folder, and a folder alone
    // keeps the pattern. "  ../gifs  " loses its blanks and is resolved against pictures, the
    // current folder by then. The two names that do not exist change neither folder nor pattern.
    const Case cases[] = {
        {gifs + "/*.GIF", gifs, "*.GIF", "", false},
        {"*.PCX", gifs, "*.PCX", "", false},  // the folder stays, the pattern changes
        {pictures, pictures, "*.PCX", "", false},
        {"  ../gifs  ", gifs, "*.PCX", "", false},
        {QString::fromStdString(dir.file("missing")) + "/x.tif", gifs, "*.PCX",
         QString::fromStdString(dir.file("missing")) + "/x.tif", true},
        {"nothere.tif", gifs, "*.PCX", "nothere.tif", true},
        {pictures + "/*.*", pictures, "*.*", "", false},
    };
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        for (const Case& c : cases) {
            // The beep counter runs on from case to case, so only the difference across this one
            // Enter is compared.
            const int beeps = oxplatform::beepCount();
            replaceText(d, c.typed);
            pressEnter(d.Edit2);
            const std::string label = c.typed.toStdString();
            EXPECT_EQ(d.FileListBox1->Directory(), c.folder) << label;
            EXPECT_EQ(QDir::currentPath(), c.folder) << label;
            EXPECT_EQ(d.mainlabel1->text(), c.folder) << label;
            EXPECT_EQ(d.FileListBox1->Mask(), c.mask) << label;
            EXPECT_EQ(d.Edit2->text(), c.field) << label;
            EXPECT_EQ(oxplatform::beepCount() - beeps, c.beeps ? 1 : 0) << label;
            // None of these texts names an existing file, so Enter must leave the dialog open,
            // whether it moved the list or beeped.
            EXPECT_TRUE(d.isVisible()) << label;
        }
        // This is the state after the last case, pictures with "*.*". Both files are listed, and
        // the change of pattern has replaced the narrower "*.PCX".
        EXPECT_EQ(d.FileListBox1->Items(), (QStringList{"a.bmp", "c.pcx"}));
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(OpenDialogTest, AnEmptyFolderShowsNothingAndItsListKeysChangeNothing) {
    const QString empty = folder("empty");
    const bool ended = runDialog(empty, [&](TOpnFile& d) {
        EXPECT_EQ(d.FileListBox1->count(), 0);
        EXPECT_EQ(d.OrvexV1->Filename(), QString());
        // With no file to preview, the wait is for the timer itself to stop, for at most two
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.Timer1.isActive(); }, 2000));
        EXPECT_FALSE(d.FileInfoPanel->isVisible());
        EXPECT_FALSE(d.OKButton->isEnabled());
        EXPECT_FALSE(d.SelectButton->isEnabled());
        // The field is remembered before Space is pressed in the list. With no row to act on, the
        // key must leave the field, the details and the caption as they were.
        const QString field = d.Edit2->text();
        d.FileListBox1->setFocus();
        QTest::keyClick(d.FileListBox1, Qt::Key_Space);
        EXPECT_EQ(d.Edit2->text(), field);
        EXPECT_FALSE(d.FileInfoPanel->isVisible());
        EXPECT_EQ(d.windowTitle(), "Open an Image File");
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, PickingAFolderListsItAndPreviewsItsFirstFileThroughThePreviewBuffer) {
    bmp(pictures, "a.bmp");
    const QString sub = folder("pictures/sub");
    const QString first = bmp(sub, "inner.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        auto* folders = d.DirectoryListBox;
        // The subfolder is expected in the last row, below the folders that lead to it. The ASSERT
        // confirms this before the row is clicked.
        const int row = folders->count() - 1;
        ASSERT_EQ(folders->pathOf(row), sub);
        // visualItemRect gives viewport coordinates, so the double click is sent to the viewport
        // and not to the list widget.
        const QRect place = folders->visualItemRect(folders->item(row));
        QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, place.center());
        EXPECT_EQ(QDir::currentPath(), sub);
        EXPECT_EQ(d.mainlabel1->text(), sub);
        EXPECT_EQ(selectedNames(d), QStringList{"inner.bmp"});
        // The new folder's first file must be decoded into the buffer the panel already holds; a
        // preview with a buffer of its own would leave PreviewBuffer pointing elsewhere.
        EXPECT_EQ(d.OrvexV1->Buffer(), d.PreviewBuffer);
        EXPECT_EQ(d.OrvexV1->Filename(), first);
        ASSERT_TRUE(previewSettled(d));
        EXPECT_TRUE(d.FileInfoPanel->isVisible());
        // Enter on the folder list opens the highlighted row, here the parent.
        folders->setFocus();
        // After the double click the opened folder is the highlighted row, and the row above it is
        // its parent, pictures.
        folders->setCurrentRow(folders->currentRow() - 1);
        pressEnter(folders);
        EXPECT_EQ(d.FileListBox1->Directory(), pictures);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, PickingAFilterListsItsFilesAndPreviewsTheFirst) {
    bmp(pictures, "a.bmp");
    // This file holds whatever bmp() writes, under a .gif name. The filter goes by the name alone,
    // and "*.GIF" matches it in spite of the lower case.
    const QString gif = bmp(pictures, "b.gif");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        const int gifs = d.FilterComboBox1->findText("GIF (*.GIF)");
        ASSERT_EQ(gifs, 3);
        // setCurrentIndex changes the choice but does not emit activated, which Qt sends only for
        // a choice made by the user. The signal is therefore emitted by hand.
        d.FilterComboBox1->setCurrentIndex(gifs);
        emit d.FilterComboBox1->activated(gifs);
        EXPECT_EQ(d.FileListBox1->Mask(), "*.GIF");
        EXPECT_EQ(d.FileListBox1->Items(), QStringList{"b.gif"});
        EXPECT_EQ(selectedNames(d), QStringList{"b.gif"});
        EXPECT_EQ(d.OrvexV1->Filename(), gif);
        EXPECT_TRUE(previewSettled(d));
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, ATypedAddressIsPreviewedOnlyOnceTheTypingPauses) {
    oxtest::HttpServer server;
    // The served image is 10 by 7 while a.bmp is 12 by 8, so the "10x7" checked later can come
    // only from the server.
    const std::vector<uint8_t> image = oxtest::makeBmp24(10, 7);
    server.serve("/pic.bmp", {200, std::string(image.begin(), image.end())});
    const QString address = QString::fromStdString(server.url("/pic.bmp"));
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        replaceText(d, address);
        EXPECT_EQ(server.requests(), 0) << "nothing is asked while the address is typed";
        EXPECT_NE(d.OrvexV1->Filename(), address);
        // The wait is for the name first. Until the pause in typing ends, a.bmp is still the
        // settled preview, and previewSettled alone could pass on the old picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.OrvexV1->Filename() == address; }, 3000));
        ASSERT_TRUE(previewSettled(d));
        EXPECT_EQ(d.DimLabel->text(), "10x7");
        // Keys that leave the address as it is ask for nothing more: no preview is put off
        // again, and the one shown already asked.
        QTest::keyClick(d.Edit2, Qt::Key_Left);
        EXPECT_FALSE(d.addressPreviewPending());
        EXPECT_EQ(d.OrvexV1->Filename(), address);
        // The whole path list is compared, so a second request for the same address at any time up
        // to here would also fail.
        EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/pic.bmp"});
    });
    EXPECT_FALSE(ended);
}

// The slider of a vertical scroll bar, in its own coordinates.
QRect sliderRect(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.subControls = QStyle::SC_All;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}

TEST_F(OpenDialogTest, ThePageScrollBarShowsForFilesWithPagesAtItsHeightRule) {
    tiff(pictures, "a.tif", 1);
    tiff(pictures, "b.tif", 5);
    tiff(pictures, "c.tif", 200);
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // The arrow and thumb sizes are measured on the real bar, so the expected heights hold for
        // whatever style draws it. If the arrow were zero, that part of the rule would go
        // untested.
        const oxbrowse::ScrollBarMetrics metrics = oxbrowse::scrollBarMetrics(d.PageScroll);
        ASSERT_GT(metrics.arrow, 0);
        struct Case {
            int row;
            bool shown;
            int height;
        };
        // The bar is as high as its thumb, its two arrows and 3 pixels for each page. With a thumb
        // of 20 and arrows of 16, for example, 5 pages give 20 + 15 + 32 = 67. By the same rule
        // 200 pages ask for 600 pixels besides the thumb and arrows, which is where the limit
        // applies.
        const Case cases[] = {
            {0, false, 0},
            {1, true, std::min(metrics.thumb + 3 * 5 + 2 * metrics.arrow, d.OrvexV1->height())},
            {2, true, d.OrvexV1->height()},  // held to the preview's height
        };
        for (const Case& c : cases) {
            clickRow(d, c.row);
            ASSERT_TRUE(previewSettled(d)) << c.row;
            EXPECT_EQ(d.PageScroll->isVisible(), c.shown) << c.row;
            // A hidden bar's place and range mean nothing, so only its being hidden is checked for
            // the single page.
            if (!c.shown) continue;
            EXPECT_EQ(d.PageScroll->height(), c.height) << c.row;
            EXPECT_EQ(d.PageScroll->y(), d.OrvexV1->y()) << "the bar keeps its top";
            EXPECT_EQ(d.PageScroll->x(), d.width() - d.PageScroll->width() - 2);
            EXPECT_EQ(d.PageScroll->width(), 16);
            EXPECT_EQ(d.PageScroll->value(), 1);
            EXPECT_EQ(d.PageScroll->maximum(), d.OrvexV1->Pages());
            // The tag is centred on the bar's height. Both halves are rounded down separately, so
            // the test must do the same sum to agree to the pixel.
            EXPECT_EQ(d.ScrPage->y(),
                      d.PageScroll->y() + d.PageScroll->height() / 2 - d.ScrPage->height() / 2);
            EXPECT_EQ(d.PageScroll->toolTip(), "Select Page");
        }
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, DraggingThePageThumbShowsTheYellowTagAndPagesThePreview) {
    tiff(pictures, "b.tif", 5);
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        QScrollBar* bar = d.PageScroll;
        ASSERT_TRUE(bar->isVisible());
        EXPECT_FALSE(d.ScrPage->isVisible());
        // The drag has to begin on the slider itself, since a press elsewhere on the bar would not
        // pick it up.
        const QPoint grip = sliderRect(bar).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QPoint at = grip;
        int pagesSeen = 0;
        // The drag goes down 2 pixels at a time and stops at the last page. The height rule gives
        // 5 pages only 15 pixels, so 40 steps, 80 pixels in all, are ample and merely keep the
        // loop finite.
        for (int step = 0; step < 40 && bar->sliderPosition() < bar->maximum(); ++step) {
            at.ry() += 2;
            QTest::mouseMove(bar, at);
            // While the slider still stands at page 1 nothing has changed yet, and the tag need
            // not be showing.
            if (bar->sliderPosition() == 1) continue;
            ++pagesSeen;
            const int page = bar->sliderPosition();
            EXPECT_TRUE(d.ScrPage->isVisible());
            EXPECT_EQ(d.PageCaption->text(), "Page " + QString::number(page));
            EXPECT_EQ(d.ScrPage->x() + d.ScrPage->width() + 2, bar->x()) << "left of the bar";
            EXPECT_EQ(d.ScrPage->width(), d.PageCaption->width() + 8);
            // The bar and the texts count pages from 1 and the preview counts from 0, so page 3 on
            // the bar is PageNo 2.
            EXPECT_EQ(d.OrvexV1->PageNo(), page - 1);
            EXPECT_EQ(d.PageLbl->text(), QString::number(page) + " of 5");
        }
        // Without this the test would pass if the drag never moved the slider, because none of the
        // checks in the loop would have run.
        EXPECT_GT(pagesSeen, 0);
        EXPECT_EQ(d.ScrPage->palette().color(QPalette::Window), QColor(Qt::yellow));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        EXPECT_FALSE(d.ScrPage->isVisible());
        ASSERT_TRUE(previewSettled(d));
        // The slider may come to rest on any page, so the text is compared with the bar's value
        // and not with a fixed number.
        EXPECT_EQ(d.PageLbl->text(), QString::number(bar->value()) + " of 5");
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, TypedNamesStartTheirFileAtItsFirstPage) {
    // Both files have 5 pages, so the bar's range does not change between them. Only a deliberate
    // return to the first page can bring its value back to 1.
    tiff(pictures, "p1.tif", 5);
    tiff(pictures, "p2.tif", 5);
    const QString single = bmp(folder("other"), "single.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // Turns the page through the bar, with the preview settled before and after, so that no
        // decoding of the earlier page is still under way when the next file is typed.
        auto pageTo = [&](int page) {
            ASSERT_TRUE(previewSettled(d));
            d.PageScroll->setValue(page);
            ASSERT_EQ(d.OrvexV1->PageNo(), page - 1);
            ASSERT_TRUE(previewSettled(d));
        };
        pageTo(3);
        replaceText(d, "p2");
        EXPECT_EQ(d.OrvexV1->Filename(), pictures + "/p2.tif");
        EXPECT_EQ(d.OrvexV1->PageNo(), 0);
        ASSERT_TRUE(previewSettled(d));
        EXPECT_EQ(d.PageScroll->value(), 1);
        EXPECT_EQ(d.PageLbl->text(), "1 of 5");
        // Page 4 is PageNo 3, which a file of one page does not have. If it were carried over to
        // single.bmp, the decode would fail, so the check that no error shows comes first.
        pageTo(4);
        replaceText(d, single);
        ASSERT_TRUE(previewSettled(d));
        EXPECT_FALSE(d.ErrorMessage->isVisible()) << d.ErrorMessage->text().toStdString();
        EXPECT_EQ(d.DimLabel->text(), "12x8");
        EXPECT_FALSE(d.PageScroll->isVisible());
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, AFileThatCannotBeDecodedShowsTheErrorAndStopsTheTimer) {
    // Eight bytes: the GIF signature and two more, so the data breaks off inside the header that
    // must follow. The size is still shown as 8, though nothing can be decoded.
    oxtest::writeFile((pictures + "/a.gif").toStdString(), {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    bmp(pictures, "b.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // A decode that fails also counts as settled, so this wait ends for broken files too.
        ASSERT_TRUE(previewSettled(d));
        EXPECT_TRUE(d.ErrorMessage->isVisible());
        EXPECT_TRUE(d.ErrorMessage->text().startsWith("Error("))
            << d.ErrorMessage->text().toStdString();
        EXPECT_EQ(d.ErrorMessage->text(), d.Tracker.ErrorText);
        EXPECT_FALSE(d.FileInfoPanel->isVisible());
        EXPECT_EQ(d.SizeLabel->text(), "8");
        // Nothing waiting in the event loop starts it again.
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.Timer1.isActive());
        // Another file hides the error again.
        clickRow(d, 1);
        // This is checked before the new preview has settled: the error goes with the choice of
        // another file and does not wait for its decoding.
        EXPECT_FALSE(d.ErrorMessage->isVisible());
        ASSERT_TRUE(previewSettled(d));
        EXPECT_TRUE(d.FileInfoPanel->isVisible());
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, TheCaptionFollowsTheDecodingOfThePreview) {
    bmp(pictures, "a.bmp");
    // The picture is 1200 rows high so that, once slowed down, its decoding lasts long enough for
    // the caption to be seen.
    const QString slow = bmp(pictures, "slow.bmp", 8, 1200);
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        // The throttle is set on the engine's shared instance, so it waits until a.bmp is done and
        // is taken off again below; left on, it would slow later tests as well.
        oxim::Engine::instance().setDecodeThrottle(20ms);
        clickRow(d, 1);
        QStringList seen;
        (void)QTest::qWaitFor(
            [&] {
                if (seen.isEmpty() || seen.last() != d.windowTitle()) seen << d.windowTitle();
                return d.Tracker.Finished;
            },
            20000);
        oxim::Engine::instance().setDecodeThrottle(0us);
        EXPECT_TRUE(seen.contains("Decoding " + slow)) << seen.join(" | ").toStdString();
        ASSERT_TRUE(previewSettled(d));
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + slow);
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, TheWindowKeepsItsMinimumSizeAndItsPreviewFillsTheRest) {
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // Both sides are below the minimum, so the window must settle on its own smallest size: at
        // least 500 wide, more if the layout needs it, and ending 4 pixels below the details
        // panel.
        d.resize(300, 200);
        QCoreApplication::processEvents();
        EXPECT_EQ(d.width(), std::max(500, d.layout()->minimumSize().width()));
        EXPECT_EQ(d.height(), d.FileInfoPanel->y() + d.FileInfoPanel->height() + 4)
            << "never shorter than the details";
        d.resize(800, 500);
        QCoreApplication::processEvents();
        // The bar's room is kept free although a file of one page hides it. With the bar 16 wide
        // the preview ends at 780 and the bar begins at 782, which leaves 2 pixels between them
        // and 2 at the right edge.
        EXPECT_EQ(d.OrvexV1->width(), 800 - d.OrvexV1->x() - d.PageScroll->width() - 4);
        // The strip below the preview is as high as the bar is wide, plus 2 pixels: 18 for a bar
        // of 16.
        EXPECT_EQ(d.OrvexV1->height(), 500 - d.OrvexV1->y() - d.PageScroll->width() - 2);
        EXPECT_EQ(d.PageScroll->x(), 800 - d.PageScroll->width() - 2);
    });
    EXPECT_FALSE(ended);
}

class OpenDialogFonts : public OpenDialogTest,
                        public ::testing::WithParamInterface<oxtest::FontCase> {};

// At the display style's fonts no text is cut or runs into another, small or enlarged, the
// file names show whole, and enlarging the window grows the lists as well as the preview.
TEST_P(OpenDialogFonts, EveryTextShowsWholeAndEnlargingGrowsTheListsAndThePreview) {
    // The program is started here by hand so that the style is in place before the dialog is
    // opened.
    start();
    program().style = oxtest::displayStyleFor(GetParam());
    const QString longest = "pictures by the lake at dawn.tif";
    // Three pages make the page bar visible, so its room is taken while the texts are measured.
    // The long name sorts after a.bmp and is therefore row 1.
    tiff(pictures, longest, 3);
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        clickRow(d, 1);
        ASSERT_TRUE(previewSettled(d));
        ASSERT_TRUE(d.PageScroll->isVisible());
        SCOPED_TRACE("as it opens");
        oxtest::expectTextsShowWhole(&d);
        // The names show whole, unless the window already takes the screen's width.
        const bool namesWhole = d.FileListBox1->viewport()->width() >=
                                d.FileListBox1->fontMetrics().horizontalAdvance(longest);
        EXPECT_TRUE(namesWhole || d.width() >= d.screen()->availableGeometry().width())
            << d.FileListBox1->viewport()->width() << " for " << longest.toStdString();

        d.resize(d.minimumSize());
        QCoreApplication::processEvents();
        {
            // The braces end this trace before the next one begins. The "as it opens" trace lasts
            // to the end of the callback and is printed with later failures too.
            SCOPED_TRACE("at its smallest");
            oxtest::expectTextsShowWhole(&d);
        }

        // These sizes are taken with the window at its smallest, which gives the later comparison
        // its lowest starting point.
        const QSize files = d.FileListBox1->size(), folders = d.DirectoryListBox->size(),
                    preview = d.OrvexV1->size();
        // The lists and the preview take equal shares of the width, each no less than its
        // contents need: at large fonts the file list's column already stands wider than its
        // share of twice the smallest width, so the window grows to three times that.
        d.resize(std::max(d.width() + 300, 3 * d.width()), d.height() + 200);
        QCoreApplication::processEvents();
        SCOPED_TRACE("enlarged");
        oxtest::expectTextsShowWhole(&d);
        for (const auto& [grown, before] : {std::pair{d.FileListBox1->size(), files},
                                            std::pair{d.DirectoryListBox->size(), folders},
                                            std::pair{d.OrvexV1->size(), preview}}) {
            EXPECT_GT(grown.width(), before.width());
            EXPECT_GT(grown.height(), before.height());
        }
    });
    EXPECT_FALSE(ended);
}

INSTANTIATE_TEST_SUITE_P(Fonts, OpenDialogFonts, ::testing::ValuesIn(oxtest::kFontCases),
                         oxtest::fontCaseName);

TEST_F(OpenDialogTest, ABrokenFileNamesItselfInTheCaptionAndShowsNoPages) {
    const QString pages = tiff(pictures, "a.tif", 4);
    const QString broken = pictures + "/b.gif";
    oxtest::writeFile(broken.toStdString(), {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        ASSERT_TRUE(previewSettled(d));
        // The bar has to be seen first. Its absence after the click then shows that the broken
        // file took it away, and not that it never appeared.
        ASSERT_TRUE(d.PageScroll->isVisible());
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + pages);
        clickRow(d, 1);
        ASSERT_TRUE(previewSettled(d));
        EXPECT_TRUE(d.ErrorMessage->isVisible());
        EXPECT_EQ(d.windowTitle(), oxapp::ProgramTitle() + "      " + broken);
        EXPECT_FALSE(d.PageScroll->isVisible());
        // Back to the good file by type-ahead: its details take the error's place.
        replaceText(d, "a");
        ASSERT_TRUE(previewSettled(d));
        EXPECT_FALSE(d.ErrorMessage->isVisible());
        EXPECT_TRUE(d.FileInfoPanel->isVisible());
        EXPECT_TRUE(d.PageScroll->isVisible());
    });
    EXPECT_FALSE(ended);
}

TEST_F(OpenDialogTest, MinimizingTheWindowHidesTheFrameAndRestoringShowsIt) {
    bmp(pictures, "a.bmp");
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        d.showMinimized();
        // The change of window state reaches the frame through events, so the test waits for it
        // for up to two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isHidden(); }, 2000));
        // Qt counts a minimized window as visible, so this shows that the dialog was minimized and
        // not hidden along with the frame.
        EXPECT_TRUE(d.isVisible());
        d.showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isVisible(); }, 2000));
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(OpenDialogTest, ListKindsTakeTheirOwnStyleSlots) {
    bmp(pictures, "a.bmp");
    start();
    using namespace oxprefs;
    DisplayStyle& style = program().style;
    // Every slot gets a colour of its own, so a list that reads the wrong slot shows a wrong
    // colour. The grey of the plain list boxes is expected nowhere below.
    style.DisplayColors[kComboBoxesSlot] = 0x0000FF;
    style.DisplayColors[kDirectoryListsSlot] = 0x00FF00;
    style.DisplayColors[kEditBoxesSlot] = 0xFF0000;
    style.DisplayColors[kFileListsSlot] = 0x00FFFF;
    style.DisplayColors[kListBoxesSlot] = 0x808080;
    style.DisplayFonts[kFileListsSlot].font.setPixelSize(15);
    const bool ended = runDialog(pictures, [&](TOpnFile& d) {
        // The active group is named outright, so the result does not depend on whether the window
        // has the focus at that moment.
        auto base = [](QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); };
        // Drive lists are coloured as edit boxes, never as combo boxes; no list is a plain list.
        EXPECT_EQ(base(d.DriveComboBox), colorFromValue(0xFF0000));
        EXPECT_EQ(base(d.Edit2), colorFromValue(0xFF0000));
        EXPECT_EQ(base(d.FilterComboBox1), colorFromValue(0x0000FF));
        EXPECT_EQ(base(d.DirectoryListBox), colorFromValue(0x00FF00));
        EXPECT_EQ(base(d.FileListBox1), colorFromValue(0x00FFFF));
        EXPECT_EQ(d.FileListBox1->font().pixelSize(), 15);
    });
    EXPECT_FALSE(ended);
}

}  // namespace
