// The slide show builder on real folders: creation, the four move buttons, folder records as
// the file list moves, entries drawn as names or full paths, patterns that list chosen files
// again, the options and their check marks, closing, and what screen readers read.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "builder_fixture.h"
#include "platform/filter_list.h"
#include "platform/screen_cursor.h"

namespace {

using oxslides::OpenSlideValues;
using oxslides::SlideShowSettings;
using oxtest::BuilderTest;

// Two folders with known contents, five files in pictures and two in scans. The tests spell out
// these names and counts, so a file added here changes many expected lists; a test that needs
// another file writes it before it calls make(), so that the first listing already has it.
class SlideBuilderTest : public BuilderTest {
  protected:
    void SetUp() override {
        BuilderTest::SetUp();
        pictures = folder("Pictures");
        scans = folder("Old Scans");
        // Written out of alphabetical order, so that a list reading a to e shows sorting and not
        // the order of creation.
        bmps(pictures, {"e.bmp", "a.bmp", "c.bmp", "b.bmp", "d.bmp"});
        bmps(scans, {"Page1.bmp", "Page2.bmp"});
    }
    QString pictures, scans;
};

TEST_F(SlideBuilderTest, OpensInTheCurrentFolderWithTheFirstFilePreviewedAndNothingToSave) {
    startupFolder = scans;  // the builder does not go there
    // These four values come back below as the preview's Scale(), AlignH(), AlignV() and
    // Attributes().
    viewDefaults = {-1, oxim::IM_ALIGNH_RIGHT, oxim::IM_ALIGNV_BOTTOM, 5};
    auto& b = make(pictures);
    EXPECT_EQ(files().Directory(), pictures);
    EXPECT_EQ(fileItems(), (QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
    EXPECT_EQ(selectedFiles(), QStringList{"a.bmp"});
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/a.bmp");
    EXPECT_EQ(slides().count(), 0);
    ASSERT_TRUE(b.CurrentFolder);
    // A folder record's text ends in a slash while Directory() gives the path without one. Code
    // that compares the two has to allow for that.
    EXPECT_EQ(b.CurrentFolder->Folder, pictures + "/");
    EXPECT_FALSE(b.SaveSlideShow1->isEnabled());
    EXPECT_FALSE(b.OKButton->isEnabled());
    EXPECT_EQ(b.Timer1.interval(), 250);
    EXPECT_FALSE(oxplatform::busyCursorShown());
    // Both lists show whole rows only.
    EXPECT_TRUE(b.FileListBox1->IntegralHeight());
    ASSERT_TRUE(slides().IntegralHeight());
    // The height without the frame on both sides must divide evenly by the row height: with a
    // frame of 1 and rows of 16, a height of 162 passes (2 + 10 * 16) and 165 would show a cut
    // row.
    EXPECT_EQ((slides().height() - 2 * slides().frameWidth()) % slides().rowHeight(), 0);
    // The preview keeps the user's settings, the vertical alignment too.
    EXPECT_EQ(b.OrvexV1->Scale(), -1);
    EXPECT_EQ(b.OrvexV1->AlignH(), oxim::IM_ALIGNH_RIGHT);
    EXPECT_EQ(b.OrvexV1->AlignV(), oxim::IM_ALIGNV_BOTTOM);
    EXPECT_EQ(b.OrvexV1->Attributes(), 5);
    // Right after creation the title may still be empty or may already name the file, so both are
    // accepted here. The exact title is checked once the timer has stopped.
    EXPECT_TRUE(b.windowTitle().isEmpty() || b.windowTitle().endsWith("a.bmp"));
    // The title and the details are complete when Timer1 has stopped, so the checks below come
    // after this wait. It gives up after ten seconds, and the ASSERT then ends the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.Timer1.isActive(); }, 10000));
    EXPECT_EQ(b.windowTitle(), "OXView test      " + pictures + "/a.bmp");
    // Size and date stand in the details panel; there is no page line.
    EXPECT_TRUE(b.FileInfoPanel->isAncestorOf(b.SizeLabel));
    EXPECT_TRUE(b.FileInfoPanel->isAncestorOf(b.CreatedLabel));
    EXPECT_TRUE(b.FileInfoPanel->isVisible());
    EXPECT_FALSE(b.PageLbl->isVisible());
    EXPECT_EQ(b.DimLabel->text(), "12x8");
}

// Covers one whole move: the files leave the left list and join the slides, the save and OK
// controls become enabled, and the selection and the preview go to the first file that remains.
TEST_F(SlideBuilderTest, CopySelectedMovesTheSelectionInListOrderAndSelectsTheNewFirstFile) {
    auto& b = make(pictures);
    // d.bmp is named before b.bmp, so the order b, d among the slides can come only from the file
    // list and not from the order of selecting.
    selectFiles({"d.bmp", "b.bmp"});
    press(b.SelSldButton);
    EXPECT_EQ(slidePaths(), (QStringList{pictures + "/b.bmp", pictures + "/d.bmp"}));
    EXPECT_EQ(slideTexts(), (QStringList{"b.bmp", "d.bmp"}));
    EXPECT_EQ(fileItems(), (QStringList{"a.bmp", "c.bmp", "e.bmp"}));
    EXPECT_TRUE(b.SaveSlideShow1->isEnabled());
    EXPECT_TRUE(b.OKButton->isEnabled());
    EXPECT_EQ(selectedFiles(), QStringList{"a.bmp"});
    EXPECT_EQ(files().ItemIndex(), 0);
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/a.bmp");
    // With nothing selected the button does nothing.
    files().DeselectAll();
    press(b.SelSldButton);
    EXPECT_EQ(slides().count(), 2);
}

// With every file moved there is nothing left to select on the file side, so the selection and the
// preview go over to slide 0.
TEST_F(SlideBuilderTest, CopyAllMovesEveryFileAndSelectsAndPreviewsTheFirstSlide) {
    auto& b = make(pictures);
    press(b.SelAllButton);
    EXPECT_EQ(slideTexts(), (QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
    EXPECT_EQ(files().count(), 0);
    // MoveAll has to be down again when the button's work is done; the test of Remove All checks
    // the same flag after its own press.
    EXPECT_FALSE(b.MoveAll);
    EXPECT_EQ(slides().ItemIndex(), 0);
    EXPECT_TRUE(slides().Selected(0));
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/a.bmp");
    EXPECT_TRUE(b.Timer1.isActive());
    // Clicking a slide previews it.
    clickRow(slides(), 3);
    // Rows count from 0, so row 3 is the fourth slide, d.bmp.
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/d.bmp");
}

TEST_F(SlideBuilderTest, AnotherFolderShowsEarlierEntriesAsFullPathsAndHidesItsChosenFiles) {
    auto& b = make(pictures);
    selectFiles({"a.bmp"});
    press(b.SelSldButton);
    moveTo(scans);
    EXPECT_EQ(b.CurrentFolder->Folder, scans + "/");
    selectFiles({"Page2.bmp"});
    press(b.SelSldButton);
    // Folder texts keep their letter case.
    EXPECT_EQ(slideTexts(), (QStringList{pictures + "/a.bmp", "Page2.bmp"}));
    EXPECT_EQ(b.Folders.count(), 2);
    moveTo(pictures);
    EXPECT_EQ(fileItems(), (QStringList{"b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
    EXPECT_EQ(slideTexts(), (QStringList{"a.bmp", scans + "/Page2.bmp"}));
    moveTo(scans);
    EXPECT_EQ(fileItems(), QStringList{"Page1.bmp"});
    // One record a folder, in the order the folders were first shown.
    EXPECT_EQ(b.Folders.count(), 2);
    EXPECT_EQ(b.Folders.FirstFolder()->Folder, pictures + "/");
    EXPECT_EQ(b.Folders.LastFolder()->Folder, scans + "/");
    // A slide entry points to the folder record itself, so this compares addresses. Two records
    // with equal text would fail here.
    EXPECT_EQ(slides().entry(0).Folder, b.Folders.FirstFolder());
}

// The accessible children must give the text that is drawn, so a.bmp is read with its full path
// while scans is the folder shown.
TEST_F(SlideBuilderTest, AScreenReaderReadsEachSlideAsItIsShown) {
    auto& b = make(pictures);
    selectFiles({"a.bmp"});
    press(b.SelSldButton);
    moveTo(scans);
    press(b.SelAllButton);
    // The list's accessible interface has one child per slide, in row order, which lets the loop
    // below collect the rows as a screen reader would meet them.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(b.SelSldListBox);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), "Select");
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) read << list->child(i)->text(QAccessible::Name);
    EXPECT_EQ(read, (QStringList{pictures + "/a.bmp", "Page1.bmp", "Page2.bmp"}));
    // The arrows are read by what they do.
    const std::pair<QPushButton*, QString> buttons[] = {{b.SelSldButton, "Copy Selected"},
                                                        {b.SelAllButton, "Copy All"},
                                                        {b.DeSelAllButton, "Remove All"},
                                                        {b.DeSelSldButton, "Remove Selected"}};
    for (const auto& [button, name] : buttons) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name);
    }
    // The name read aloud therefore cannot depend on the tooltip: this button was read as "Copy
    // All" just above and has no tooltip.
    EXPECT_TRUE(b.SelAllButton->toolTip().isEmpty()) << "its hint is not shown";
    EXPECT_EQ(b.SelSldButton->toolTip(), "Copy Selected");
}

// Removes one slide of the shown folder and one of another folder in a single press. d.bmp returns
// between c.bmp and e.bmp, while Page1.bmp must not turn up in the listing of pictures, where no
// such file exists.
TEST_F(SlideBuilderTest, RemovingPutsOnlyTheShownFoldersFilesBackAtTheirSortedPlace) {
    auto& b = make(pictures);
    selectFiles({"b.bmp", "d.bmp"});
    press(b.SelSldButton);
    moveTo(scans);
    selectFiles({"Page1.bmp"});
    press(b.SelSldButton);
    moveTo(pictures);
    ASSERT_EQ(slideTexts(), (QStringList{"b.bmp", "d.bmp", scans + "/Page1.bmp"}));
    selectSlides({1, 2});
    press(b.DeSelSldButton);
    EXPECT_EQ(fileItems(), (QStringList{"a.bmp", "c.bmp", "d.bmp", "e.bmp"}));
    EXPECT_EQ(slideTexts(), QStringList{"b.bmp"});
    // One slide is left, and it takes the selection and the preview although the file list is not
    // empty.
    EXPECT_EQ(slides().ItemIndex(), 0);
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/b.bmp");
    EXPECT_TRUE(b.SaveSlideShow1->isEnabled());
    // Page1.bmp is back when its folder is listed again.
    moveTo(scans);
    EXPECT_EQ(fileItems(), (QStringList{"Page1.bmp", "Page2.bmp"}));
}

// Slides from two folders are dropped at once, but only the files of scans, the folder shown, go
// straight back into the list. The two from pictures reappear when that folder is next listed,
// which the count of 5 at the end shows.
TEST_F(SlideBuilderTest, RemoveAllEmptiesTheListDisablesTheShowAndRestoresTheShownFiles) {
    auto& b = make(pictures);
    selectFiles({"a.bmp", "e.bmp"});
    press(b.SelSldButton);
    moveTo(scans);
    press(b.SelAllButton);
    ASSERT_EQ(files().count(), 0);
    press(b.DeSelAllButton);
    EXPECT_EQ(slides().count(), 0);
    EXPECT_FALSE(b.MoveAll);
    EXPECT_FALSE(b.SaveSlideShow1->isEnabled());
    EXPECT_FALSE(b.OKButton->isEnabled());
    EXPECT_EQ(fileItems(), (QStringList{"Page1.bmp", "Page2.bmp"}));
    EXPECT_EQ(selectedFiles(), QStringList{"Page1.bmp"});
    EXPECT_EQ(b.OrvexV1->Filename(), scans + "/Page1.bmp");
    moveTo(pictures);
    EXPECT_EQ(files().count(), 5);
}

// Changing the folder hides files that are already slides, but changing the pattern lists them
// again. That difference is what lets the same file become a slide twice.
TEST_F(SlideBuilderTest, AnotherPatternListsChosenFilesAgainSoThatAFileCanBeAddedTwice) {
    bmp(pictures, "z.gif");  // not a GIF inside, which does not matter to the lists
    auto& b = make(pictures);
    selectFiles({"c.bmp"});
    press(b.SelSldButton);
    // Without this the later check would prove nothing: c.bmp has to be gone before the new
    // pattern can bring it back.
    ASSERT_FALSE(fileItems().contains("c.bmp"));
    b.FileListBox1->setMask("*.BMP");
    EXPECT_TRUE(fileItems().contains("c.bmp"));
    selectFiles({"c.bmp"});
    press(b.SelSldButton);
    EXPECT_EQ(slideTexts(), (QStringList{"c.bmp", "c.bmp"}));
    // Taking both out lists the file once; a pattern that does not take a file keeps it out.
    press(b.DeSelAllButton);
    // Two slides of one file were removed, yet the list may hold that file once. Putting a file
    // back therefore has to look whether it is already listed.
    EXPECT_EQ(fileItems().count("c.bmp"), 1);
    selectFiles({"c.bmp"});
    press(b.SelSldButton);
    // c.bmp is a slide at this point and does not match *.GIF. Removing it must respect the
    // pattern in force, so z.gif stays alone in the list.
    b.FileListBox1->setMask("*.GIF");
    ASSERT_EQ(fileItems(), QStringList{"z.gif"});
    press(b.DeSelAllButton);
    EXPECT_EQ(fileItems(), QStringList{"z.gif"});
}

TEST_F(SlideBuilderTest, PickingAFilterEntryListsItsFilesAndPreviewsTheFirst) {
    bmp(pictures, "y.gif");
    auto& b = make(pictures);
    selectFiles({"a.bmp"});
    press(b.SelSldButton);
    // findText() gives -1 when no entry has this text, hence the check before the index is used.
    const int gif = b.FilterComboBox1->findText("GIF (*.GIF)");
    ASSERT_GE(gif, 0);
    b.FilterComboBox1->setCurrentIndex(gif);
    // A combo box sends activated() for a choice made by the user, not for setCurrentIndex(), so
    // the test sends the signal itself. Without it the index would change but the builder would
    // not be told of a pick.
    b.FilterComboBox1->activated(gif);
    EXPECT_EQ(fileItems(), QStringList{"y.gif"});
    EXPECT_EQ(b.OrvexV1->Filename(), pictures + "/y.gif");
    // The pattern of all image types lists a.bmp again: the folder did not change.
    b.FilterComboBox1->setCurrentIndex(0);
    b.FilterComboBox1->activated(0);
    EXPECT_TRUE(fileItems().contains("a.bmp"));
}

TEST_F(SlideBuilderTest, CreationTakesTheCheckMarksFromTheSettings) {
    struct Case {
        const char* name;
        SlideShowSettings settings;
        int imagesChecked;  // 0: none
        int timeChecked;    // index of the checked time item, -1: none
    };
    // The last two numbers of each row are the marks expected: 3000 ms belongs to time item 3, 250
    // ms to item 0 and 10000 ms to item 10. In the last row neither 7 images nor 2500 ms has an
    // item, so no mark is set in either group.
    const Case cases[] = {
        {"two images, three seconds, all on", {2, true, true, 3000, true, true, true}, 2, 3},
        {"one image, shortest, all off", {1, false, false, 250, false, false, false}, 1, 0},
        {"four images, ten seconds", {4, false, true, 10000, false, true, false}, 4, 10},
        {"a time no item has, images out of range",
         {7, true, false, 2500, true, false, true},
         0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSlideValues v;
        v.settings = c.settings;
        auto& b = make(pictures, v);
        // n is a number of images from 1 to 4 and the array starts at 0, hence n - 1. An expected
        // value of 0 matches no n, which is how "none" is checked.
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(b.ImagesPerSlide[n - 1]->isChecked(), n == c.imagesChecked) << n;
        for (int i = 0; i < oxslides::TOpenSlide::kTimeItems; ++i)
            EXPECT_EQ(b.Time[i]->isChecked(), i == c.timeChecked) << i;
        EXPECT_EQ(b.ShowFileNames1->isChecked(), c.settings.ShowFileNames);
        EXPECT_EQ(b.ShowTitleBar1->isChecked(), c.settings.ShowTitleBar);
        EXPECT_EQ(b.RemoveBadFiles->isChecked(), c.settings.SlideRemoveBadFiles);
        EXPECT_EQ(b.RotatedPattern1->isChecked(), c.settings.SlideRotatedPattern);
        EXPECT_EQ(b.RandomizeSlideShow1->isChecked(), c.settings.SlideRandomize);
        // Values that no menu item offers are kept as they came: 7 images and 2500 ms are neither
        // clamped nor replaced by the nearest item.
        EXPECT_EQ(b.Settings(), c.settings);
    }
}

TEST_F(SlideBuilderTest, TheOptionsMenuSetsTheSettingsAndItsCheckMarks) {
    auto& b = make(pictures);
    // Collected in menu order, so the comparison covers the order of the items as well as their
    // texts, including the "&" and the space at the end of the first caption.
    const QStringList captions = [&] {
        QStringList out;
        for (QAction* item : b.Options1->actions()) out << item->text();
        return out;
    }();
    EXPECT_EQ(captions,
              (QStringList{"&Number Images per Slide ", "Show File Names", "Show Title Bar",
                           "Minimum Time Between Slides", "Skip Undecodeable Images",
                           "Rotated Pattern", "Randomize Slide Show"}));
    EXPECT_EQ(b.SaveSlideShow1->shortcut(), QKeySequence("Ctrl+S"));

    // The time items: their Tag is the time; "0 seconds" is the shortest, not none.
    const std::pair<int, int> times[] = {{0, 250}, {1, 1000}, {5, 5000}, {10, 10000}};
    for (const auto& [item, time] : times) {
        SCOPED_TRACE(time);
        b.Time[item]->trigger();
        EXPECT_EQ(b.Settings().SlideTime, time);
        // Looks at every time item after each choice, so a mark left behind on the item chosen
        // before is noticed too.
        for (int i = 0; i < oxslides::TOpenSlide::kTimeItems; ++i)
            EXPECT_EQ(b.Time[i]->isChecked(), i == item);
    }
    EXPECT_EQ(b.Time[0]->text(), "0 seconds");
    EXPECT_EQ(b.Time[1]->text(), "1 second");
    EXPECT_EQ(b.Time[10]->text(), "10 seconds");
    b.Time[10]->trigger();  // the checked item chosen again stays checked
    // Triggering a checkable action outside an exclusive group flips its mark, so a second choice
    // of the same item could clear it. The time in force must stay marked.
    EXPECT_TRUE(b.Time[10]->isChecked());

    // Going from 3 down to 1 and then up to 4 moves the mark in both directions.
    for (int n : {3, 1, 4}) {
        b.ImagesPerSlide[n - 1]->trigger();
        EXPECT_EQ(b.Settings().SlideShowSlides, n);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(b.ImagesPerSlide[i - 1]->isChecked(), i == n);
    }

    // The settings before the clicks are kept and each one is compared with its opposite, so the
    // test holds whatever the starting values are.
    const SlideShowSettings before = b.Settings();
    for (QAction* item : {b.ShowFileNames1, b.ShowTitleBar1, b.RemoveBadFiles, b.RotatedPattern1})
        item->trigger();
    EXPECT_EQ(b.Settings().ShowFileNames, !before.ShowFileNames);
    EXPECT_EQ(b.Settings().ShowTitleBar, !before.ShowTitleBar);
    EXPECT_EQ(b.Settings().SlideRemoveBadFiles, !before.SlideRemoveBadFiles);
    EXPECT_EQ(b.Settings().SlideRotatedPattern, !before.SlideRotatedPattern);
    EXPECT_TRUE(b.ShowFileNames1->isChecked() == b.Settings().ShowFileNames);
    EXPECT_TRUE(b.RotatedPattern1->isChecked() == b.Settings().SlideRotatedPattern);
    // "Randomize Slide Show" changes its check mark only; the setting follows when the builder
    // closes.
    b.RandomizeSlideShow1->trigger();
    EXPECT_TRUE(b.RandomizeSlideShow1->isChecked());
    EXPECT_FALSE(b.Settings().SlideRandomize);
}

// The randomize mark reaches the settings only on closing, so the sequence matters: mark, close,
// read the settings, then build the next builder from them. The slides do not travel this way, and
// the new list starts empty.
TEST_F(SlideBuilderTest, ClosingKeepsTheRandomizeMarkForTheNextBuilderAndStoresTheFolder) {
    auto& b = make(pictures);
    moveTo(scans);
    b.RandomizeSlideShow1->trigger();
    QTest::keyClick(&b, Qt::Key_Escape);
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(b.Settings().SlideRandomize);
    EXPECT_FALSE(b.Timer1.isActive());
    // The settings are copied out while the first builder still exists, because reset() destroys
    // it and b must not be used afterwards.
    OpenSlideValues next;
    next.settings = b.Settings();
    builder.reset();
    EXPECT_EQ(storedFolder, scans);
    auto& again = make(pictures, next);
    EXPECT_TRUE(again.RandomizeSlideShow1->isChecked());
    EXPECT_EQ(slides().count(), 0) << "the slide list is not kept";
    press(again.Cancel);
    EXPECT_FALSE(again.isVisible());
}

TEST_F(SlideBuilderTest, AFullPathWiderThanTheListIsCutOffWithoutScrollingSideways) {
    const QString deep = folder("a folder whose name is long enough to be cut off by the list");
    bmp(deep, "wide.bmp");
    auto& b = make(deep);
    press(b.SelAllButton);
    // With another folder shown the slide is drawn as its full path, which is the long text this
    // test needs.
    moveTo(pictures);
    b.resize(b.minimumSize());
    // Lets the new size reach the layout before the row is measured.
    QCoreApplication::processEvents();
    const QRect row = slides().visualRect(slides().model()->index(0, 0));
    // Makes sure the case is real: if the text fitted into the viewport, the checks below would
    // pass without any cutting off.
    EXPECT_GT(slides().fontMetrics().horizontalAdvance(slideTexts()[0]),
              slides().viewport()->width());
    EXPECT_LE(row.right(), slides().viewport()->width());
    EXPECT_FALSE(slides().horizontalScrollBar()->isVisible());
    // A maximum of 0 means there is nowhere to scroll to; a hidden bar alone would still allow
    // sideways scrolling by keys or code.
    EXPECT_EQ(slides().horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(slides().model()->index(0, 0).data(Qt::ToolTipRole).toString(), deep + "/wide.bmp");
}

TEST_F(SlideBuilderTest, MultiPageFilesShowNoPageScrollBar) {
    oxtest::writeFile((pictures + "/pages.tif").toStdString(), oxtest::makeTiffPages(3));
    auto& b = make(pictures);
    selectFiles({"pages.tif"});
    ASSERT_EQ(b.OrvexV1->Filename(), pictures + "/pages.tif");
    // The page count is read after both the tracker has finished and the timer has stopped, since
    // loading goes on after the selection returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.Tracker.Finished && !b.Timer1.isActive(); }, 10000));
    EXPECT_EQ(b.OrvexV1->Pages(), 3);
    EXPECT_FALSE(b.PageScroll->isVisible());
    EXPECT_TRUE(b.FileInfoPanel->isVisible());
}

TEST_F(SlideBuilderTest, ABrokenFileHidesSizeAndDateWithTheDetails) {
    // The first two bytes are the BMP signature, but four bytes are far too few for a bitmap
    // header, so decoding has to fail.
    oxtest::writeFile((pictures + "/broken.bmp").toStdString(), {'B', 'M', 1, 2});
    auto& b = make(pictures);
    selectFiles({"broken.bmp"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.Tracker.Finished && !b.Timer1.isActive(); }, 10000));
    EXPECT_TRUE(b.ErrorMessage->isVisible());
    EXPECT_FALSE(b.FileInfoPanel->isVisible());
    // The label lies inside the details panel, and a Qt widget is not visible while its parent is
    // hidden.
    EXPECT_FALSE(b.SizeLabel->isVisible());
}

}  // namespace
