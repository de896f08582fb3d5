// The drive, folder, file and filter lists on real temporary folders, driven offscreen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "platform/drive_list.h"
#include "platform/file_list.h"
#include "platform/filter_list.h"
#include "platform/folder_list.h"
#include "platform/message_seam.h"
#include "support/test_images.h"

namespace {

using oxplatform::DriveList;
using oxplatform::FileList;
using oxplatform::FilterList;
using oxplatform::FolderList;

// Gives each test a fresh folder with three bitmaps and a text file, and a window to hold the
// lists. FolderList can move the current folder of the whole process, so the old one is saved
// first and restored in TearDown, before the temporary folder is deleted. The lists are local to
// the tests and die before the window, so the window never deletes them as its children.
class ListWidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = QDir::currentPath();
        root = QString::fromStdString(dir.path().string());
        // The capital C tells the sort orders apart: ignoring case it comes last of the bitmaps,
        // while by character code it would come first. The text file shows whether the mask
        // filters.
        for (const char* name : {"b.bmp", "a.bmp", "C.bmp", "notes.txt"}) touch(name);
        window.resize(400, 300);
    }
    void TearDown() override { QDir::setCurrent(home); }
    void touch(const QString& name) { oxtest::writeFile((root + "/" + name).toStdString(), {0}); }
    // Creates missing parents as well, and an existing folder is no error, so nested names such as
    // "Sub/inner" work in one call.
    QString folder(const QString& name) {
        const QString path = root + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    // Clicks row `row` of a list, with `modifiers` held.
    static void clickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers = {}) {
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. The row has to be scrolled into view, or the point lies outside the
        // visible part.
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, place.center());
    }

    oxtest::TempDir dir;
    QString home, root;
    QWidget window;
};

TEST_F(ListWidgetsTest, FileListRereadsOnAnotherFolderOrMaskAndWritesTheMaskIntoItsField) {
    FileList list(&window);
    QLineEdit edit(&window);
    list.setFileEdit(&edit);
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.setMask("*.BMP");
    list.setDirectory(root);
    // One change for the mask and one for the folder: each setter reads the list again by itself.
    // The upper-case mask still finds the lower-case names.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.Directory(), root);
    EXPECT_EQ(list.Items(), (QStringList{"a.bmp", "b.bmp", "C.bmp"}));
    // After a re-read the first item is current and nothing is selected: no current file.
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.FileName(), QString());
    EXPECT_EQ(edit.text(), "*.BMP");
    // The same folder or mask again reads nothing.
    list.setMask("*.BMP");
    // A slash at the end does not make it another folder, so the count stays at 2.
    list.setDirectory(root + "/");
    EXPECT_EQ(changes, 2);
    list.setMask("*.TXT");
    EXPECT_EQ(list.Items(), QStringList{"notes.txt"});
    EXPECT_EQ(changes, 3);
}

TEST_F(ListWidgetsTest, FileListRaisesClickAndChangeForTheUserOnly) {
    window.show();
    FileList list(&window);
    list.resize(200, 120);
    list.show();
    QLineEdit edit(&window);
    list.setFileEdit(&edit);
    list.setMask("*.BMP");
    list.setDirectory(root);
    // Each event records the text of the field at that moment, which shows both the order of the
    // events and whether the field was updated before or after them.
    QStringList events;
    list.OnClick = [&] { events << "click:" + edit.text(); };
    list.OnChange = [&] { events << "change:" + edit.text(); };

    // Code changes raise nothing.
    list.setSelected(2, true);
    list.setItemIndex(2);
    list.DeselectAll();
    EXPECT_TRUE(events.isEmpty());

    // The field still shows the mask when the click is told and already shows b.bmp when the
    // change is told. Handlers of OnClick therefore see the old name.
    clickRow(&list, 1);
    // The click comes first; the change follows once the field holds the new name.
    EXPECT_EQ(events, (QStringList{"click:*.BMP", "change:b.bmp"}));
    EXPECT_EQ(list.FileName(), root + "/b.bmp");

    events.clear();
    // Ctrl adds row 2 to the selection and makes it current, so the field moves from b.bmp to
    // C.bmp while row 1 stays selected.
    clickRow(&list, 2, Qt::ControlModifier);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_TRUE(list.Selected(1) && list.Selected(2));
    EXPECT_EQ(events, (QStringList{"click:b.bmp", "change:C.bmp"}));

    // The current item deselected: no current file, and the field shows the mask.
    events.clear();
    clickRow(&list, 2, Qt::ControlModifier);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_FALSE(list.Selected(2));
    EXPECT_EQ(list.FileName(), QString());
    EXPECT_EQ(events, QStringList{"click:C.bmp"}) << "the current item did not move";

    events.clear();
    list.setFocus();
    // The keyboard raises the same pair as the mouse: the click comes while the field still holds
    // C.bmp, then the change comes with b.bmp once the current row has moved from 2 to 1.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(events, (QStringList{"click:C.bmp", "change:b.bmp"}));
}

TEST_F(ListWidgetsTest, FileListTakesItemsOutAndPutsNamesBackInSortOrderQuietly) {
    FileList list(&window);
    list.setDirectory(root);
    list.setMask("*.BMP");
    int events = 0;
    list.OnChange = list.OnClick = [&] { ++events; };
    list.setItemIndex(2);
    // Being current is not enough for FileName, which stays empty until the current item is
    // selected too.
    list.setSelected(2, true);  // C.bmp
    // Taking out row 0 moves C.bmp from row 2 to row 1, and the current index has to move with it.
    list.removeItem(0);
    EXPECT_EQ(list.Items(), (QStringList{"b.bmp", "C.bmp"}));
    EXPECT_EQ(list.FileName(), root + "/C.bmp") << "the current item stays on its file";
    EXPECT_EQ(list.insertItem("a.bmp"), 0);
    // The result is the row where the name landed. Ignoring case, Bz.bmp sorts after b.bmp and
    // before C.bmp, which gives row 2 of a, b, Bz, C; d.bmp then goes to the end at row 4.
    EXPECT_EQ(list.insertItem("Bz.bmp"), 2);
    EXPECT_EQ(list.insertItem("d.bmp"), 4);
    EXPECT_EQ(list.Items(), (QStringList{"a.bmp", "b.bmp", "Bz.bmp", "C.bmp", "d.bmp"}));
    EXPECT_EQ(list.FileName(), root + "/C.bmp");
    EXPECT_EQ(list.SelCount(), 1);
    list.removeItem(9);  // no such row
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(events, 0);
    // A re-read lists the folder as it is.
    list.Update();
    EXPECT_EQ(list.Items(), (QStringList{"a.bmp", "b.bmp", "C.bmp"}));
}

TEST_F(ListWidgetsTest, FileListKeepsWholeRowsAndScrollsARowToTheTop) {
    // The numbers are padded to two digits, f00 to f39. With the three other bitmaps that makes 43
    // rows, enough for row 20 to be scrolled to the top.
    for (int i = 0; i < 40; ++i) touch(QString("f%1.bmp").arg(i, 2, 10, QChar('0')));
    window.show();
    FileList list(&window);
    list.setItemHeight(16);
    list.resize(150, 171);
    list.setIntegralHeight(true);
    list.setMask("*.BMP");
    list.setDirectory(root);
    list.show();
    // The height is rounded down to whole rows inside the frame. With a frame of 1, a height of
    // 171 leaves 169, ten rows of 16 take 160, and the list becomes 162 high. The later resize to
    // 100 shows that the rule holds for each new size and not just once.
    EXPECT_EQ((list.height() - 2 * list.frameWidth()) % 16, 0);
    EXPECT_LE(list.height(), 171);
    list.resize(150, 100);
    EXPECT_EQ((list.height() - 2 * list.frameWidth()) % 16, 0);
    EXPECT_EQ(list.TopIndex(), 0);
    list.setTopIndex(20);
    EXPECT_EQ(list.TopIndex(), 20);
}

TEST_F(ListWidgetsTest, FileListTakesOutAndRenamesItemsInPlaceKeepingTheirSelection) {
    FileList list(&window);
    list.setMask("*.BMP");
    list.setDirectory(root);
    ASSERT_EQ(list.Items(), (QStringList{"a.bmp", "b.bmp", "C.bmp"}));
    list.setSelected(0, true);
    list.setSelected(2, true);
    list.setItemIndex(2);
    // a.bmp becomes zz.bmp: it moves to the end with its selection and as the current item.
    list.renameItem(2, "zz.bmp");
    // This rename changes the order: a.bmp leaves row 0, b.bmp moves up into it unselected, and
    // d.bmp lands in row 1 with the selection that a.bmp had. The current item stays zz.bmp in row
    // 2.
    list.renameItem(0, "d.bmp");
    EXPECT_EQ(list.Items(), (QStringList{"b.bmp", "d.bmp", "zz.bmp"}));
    EXPECT_FALSE(list.Selected(0));
    EXPECT_TRUE(list.Selected(1));
    EXPECT_TRUE(list.Selected(2));
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.FileName(), root + "/zz.bmp");
    // Removing the selected d.bmp lowers the selection count to one, and zz.bmp moves up to row 1
    // still selected.
    list.removeItem(1);
    EXPECT_EQ(list.Items(), (QStringList{"b.bmp", "zz.bmp"}));
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_TRUE(list.Selected(1));
    list.removeItem(5);  // no such item
    EXPECT_EQ(list.count(), 2);
}

TEST_F(ListWidgetsTest, FileListDragsItsSelectedFilesForThisProgramOnly) {
    FileList list(&window);
    list.setMask("*.BMP");
    list.setDirectory(root);
    list.setSelected(0, true);
    list.setSelected(2, true);
    // The caller owns the drag data here, hence the unique_ptr. The paths are absolute and follow
    // the order of the rows.
    const std::unique_ptr<oxplatform::FileDrag> drag(list.dragData());
    EXPECT_EQ(drag->source, &list);
    EXPECT_EQ(drag->paths, (QStringList{root + "/a.bmp", root + "/C.bmp"}));
    EXPECT_EQ(oxplatform::FileDrag::of(drag.get()), drag.get());
    QMimeData other;
    other.setText(root + "/a.bmp");
    // Plain data holding the path of a real file is still refused: the drag is recognised by its
    // kind, not by its text.
    EXPECT_EQ(oxplatform::FileDrag::of(&other), nullptr);
    EXPECT_FALSE(list.Dragging());
    // Every press is told with the keys held, before the list acts on it.
    Qt::KeyboardModifiers pressed;
    // No selection count can be -1, so the value would show that the handler was never called. The
    // handler must see 2 selected items, and the list has 3 once the Ctrl click has taken effect.
    int selectedAtPress = -1;
    list.OnMouseDown = [&](Qt::KeyboardModifiers keys) {
        pressed = keys;
        selectedAtPress = list.SelCount();
    };
    window.show();
    list.show();
    clickRow(&list, 1, Qt::ControlModifier);
    EXPECT_EQ(pressed, Qt::ControlModifier);
    EXPECT_EQ(selectedAtPress, 2);
    EXPECT_EQ(list.SelCount(), 3);
}

TEST_F(ListWidgetsTest, FolderListKeepsWholeRows) {
    for (int i = 0; i < 30; ++i) folder(QString("f%1").arg(i));
    window.show();
    FolderList folders(&window);
    ASSERT_TRUE(folders.setDirectory(root));
    folders.resize(150, 171);
    folders.setIntegralHeight(true);
    folders.show();
    // The row height is measured here because this test does not set one, which is why the folder
    // is opened first. The assertion below also keeps the remainder from dividing by zero.
    const int row = folders.sizeHintForRow(0);
    ASSERT_GT(row, 0);
    for (int height : {171, 100, 57}) {
        folders.resize(150, height);
        EXPECT_EQ((folders.height() - 2 * folders.frameWidth()) % row, 0) << height;
        EXPECT_LE(folders.height(), height);
    }
}

TEST_F(ListWidgetsTest, AFolderListThatOnlyNamesAFolderLeavesTheCurrentFolderAlone) {
    const QString sub = folder("Sub");
    folder("Sub/inner");
    FolderList folders(&window);
    folders.setChangesCurrentFolder(false);
    // Puts the process into a known folder, so that any move by the list would show in the checks
    // that follow.
    QDir::setCurrent(root);
    ASSERT_TRUE(folders.setDirectory(sub));
    EXPECT_EQ(folders.Directory(), sub);
    EXPECT_EQ(QDir::currentPath(), root);
    ASSERT_TRUE(folders.setDirectory(sub + "/inner"));
    EXPECT_EQ(QDir::currentPath(), root);
    // A file and a missing name are both refused with false, and the list keeps the folder it had.
    EXPECT_FALSE(folders.setDirectory(root + "/a.bmp"));
    EXPECT_FALSE(folders.setDirectory(root + "/missing"));
    EXPECT_EQ(folders.Directory(), sub + "/inner");
}

TEST_F(ListWidgetsTest, FolderListMovesTheCurrentFolderAndEverythingBoundToIt) {
    const QString sub = folder("Sub");
    folder("Sub/zeta");
    folder("Sub/Alpha");
    // Must not appear among the rows compared below.
    folder("Sub/.hidden");
    FolderList folders(&window);
    FileList files(&window);
    QLabel label(&window);
    files.setMask("*.BMP");
    folders.setFileList(&files);
    folders.setDirLabel(&label);
    int changes = 0;
    folders.OnChange = [&] {
        ++changes;
        // The bound controls have followed by the time the change is told.
        EXPECT_EQ(files.Directory(), folders.Directory());
    };
    ASSERT_TRUE(folders.setDirectory(sub));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QDir::currentPath(), sub);
    EXPECT_EQ(label.text(), sub);
    // The path from the root down, the current folder highlighted, then its subfolders.
    QStringList rows;
    for (int i = 0; i < folders.count(); ++i) rows << folders.item(i)->text();
    QStringList expected{"/"};
    // For a folder /tmp/x/Sub the rows are "/", "tmp", "x", "Sub", "Alpha", "zeta". Splitting
    // would yield an empty piece before the leading slash, so empty parts are skipped and "/" is
    // put in by hand.
    expected << sub.split('/', Qt::SkipEmptyParts) << "Alpha"
             << "zeta";
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(folders.pathOf(folders.currentRow()), sub);

    // Relative names follow the current folder; "." goes nowhere.
    ASSERT_TRUE(folders.setDirectory("zeta"));
    EXPECT_EQ(folders.Directory(), sub + "/zeta");
    // Succeeds without counting as a change: Sub and zeta made two, the step back to Sub makes the
    // third, and the refused names below add none.
    EXPECT_TRUE(folders.setDirectory("."));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(folders.setDirectory(".."));
    EXPECT_EQ(folders.Directory(), sub);
    EXPECT_EQ(files.Items(), QStringList());

    // Not folders: nothing changes.
    EXPECT_FALSE(folders.setDirectory(root + "/a.bmp"));
    EXPECT_FALSE(folders.setDirectory(root + "/missing"));
    EXPECT_EQ(QDir::currentPath(), sub);
    EXPECT_EQ(changes, 3);
}

TEST_F(ListWidgetsTest, AFolderThatMayNotBeEnteredIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const QString locked = folder("locked");
    // Mode 0600 lets the owner list the names but not enter, since the search bit is missing. The
    // list must refuse the folder even though it exists and is a folder.
    ASSERT_EQ(::chmod(locked.toUtf8().constData(), 0600), 0);
    FolderList folders(&window);
    ASSERT_TRUE(folders.setDirectory(root));
    EXPECT_FALSE(folders.setDirectory(locked));
    EXPECT_EQ(folders.Directory(), root);
    ::chmod(locked.toUtf8().constData(), 0700);
}

TEST_F(ListWidgetsTest, FolderListOpensTheHighlightedRowOnDoubleClickOrEnterOnly) {
    folder("one");
    folder("two");
    window.show();
    FolderList folders(&window);
    folders.resize(200, 200);
    folders.show();
    ASSERT_TRUE(folders.setDirectory(root));
    // "two" sorts after "one", so it is the last row whatever the length of the path above it.
    const int two = folders.count() - 1;
    // A click only highlights.
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {},
                      folders.visualItemRect(folders.item(two)).center());
    EXPECT_EQ(folders.Directory(), root);
    QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {},
                       folders.visualItemRect(folders.item(two)).center());
    EXPECT_EQ(folders.Directory(), root + "/two");
    folders.setFocus();
    // After "two" is opened its own row is current, and the row above it is its parent. Moving
    // there only highlights it; Enter is what opens it.
    QTest::keyClick(&folders, Qt::Key_Up);  // the parent row
    EXPECT_EQ(folders.Directory(), root + "/two");
    QTest::keyClick(&folders, Qt::Key_Return);
    EXPECT_EQ(folders.Directory(), root);
}

TEST_F(ListWidgetsTest, FolderListIsLeftWhenTheFocusGoesToAnotherControl) {
    window.show();
    // Qt gives the keyboard focus only within an active window, so without this wait the focus
    // events might never come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    FolderList folders(&window);
    QLineEdit other(&window);
    folders.show();
    other.show();
    int exits = 0;
    folders.OnExit = [&] { ++exits; };
    folders.setFocus();
    other.setFocus();
    EXPECT_EQ(exits, 1);
}

TEST_F(ListWidgetsTest, DrivesAreRealVolumesWithTheRootFirst) {
    const QList<oxplatform::Drive> drives = oxplatform::readyDrives();
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_EQ(drives.first().root, "/");
    for (const oxplatform::Drive& d : drives) {
        EXPECT_TRUE(QFileInfo(d.root).isDir()) << d.root.toStdString();
        // Both the mount point itself and anything below it are ruled out. The slash added for the
        // second check keeps a name such as "/devices" from counting as part of "/dev".
        for (const char* system : {"/proc", "/sys", "/dev"})
            EXPECT_FALSE(d.root == system || d.root.startsWith(QString(system) + "/"))
                << d.root.toStdString();
    }
}

TEST_F(ListWidgetsTest, DriveListShowsTheFoldersVolumeAndPickingOneMovesTheFolderList) {
    FolderList folders(&window);
    DriveList drives(&window);
    drives.setDirList(&folders);
    ASSERT_TRUE(folders.setDirectory(root));
    // The volume holding the folder: the longest mount point above it.
    QString holder = "/";
    // A longer matching mount point replaces a shorter one: with "/" and "/home" mounted, /home/x
    // belongs to "/home". The slash keeps "/home2" from matching. The root is the starting value
    // because "/" with another slash added would match nothing.
    for (const oxplatform::Drive& d : oxplatform::readyDrives())
        if ((root == d.root || root.startsWith(d.root + "/")) && d.root.size() > holder.size())
            holder = d.root;
    EXPECT_EQ(drives.Drive(), holder);
    drives.setCurrentIndex(0);
    // Setting the index from code does not emit activated, so the signal is sent by hand to stand
    // for the user's pick. Entry 0 is the root volume.
    emit drives.activated(0);
    EXPECT_EQ(folders.Directory(), "/");
    EXPECT_EQ(QDir::currentPath(), "/");
}

TEST_F(ListWidgetsTest, FilterListGivesThePickedMasksToItsFileListBetweenClickAndChange) {
    FilterList filters(&window);
    FileList files(&window);
    files.setDirectory(root);
    // Names and masks alternate, so this makes three entries. The last name has no mask after it
    // and gets "*.*".
    filters.setFilter("Bitmaps|*.BMP|Texts|*.TXT|Everything");
    filters.setFileList(&files);
    ASSERT_EQ(filters.count(), 3);
    EXPECT_EQ(filters.itemText(1), "Texts");
    EXPECT_EQ(filters.Mask(), "*.BMP");
    EXPECT_EQ(filters.maskAt(2), "*.*");
    // Setting the entry from code leaves the file list alone.
    filters.setCurrentIndex(1);
    EXPECT_EQ(files.Mask(), "*.*");
    QStringList events;
    filters.OnClick = [&] { events << "click:" + files.Mask(); };
    filters.OnChange = [&] { events << "change:" + files.Mask(); };
    // The click handler still sees the old mask and the change handler the new one, so the file
    // list is updated between the two.
    emit filters.activated(1);
    EXPECT_EQ(events, (QStringList{"click:*.*", "change:*.TXT"}));
    EXPECT_EQ(files.Items(), QStringList{"notes.txt"});
}

// The exact strings are checked because they differ from the class names, for example
// "DirectoryList" for FolderList. A property that is not set would read as an empty string and
// fail.
TEST_F(ListWidgetsTest, EachListDeclaresItsOwnKind) {
    FileList files(&window);
    FolderList folders(&window);
    DriveList drives(&window);
    FilterList filters(&window);
    EXPECT_EQ(files.property("oxKind").toString(), "FileList");
    EXPECT_EQ(folders.property("oxKind").toString(), "DirectoryList");
    EXPECT_EQ(drives.property("oxKind").toString(), "DriveCombo");
    EXPECT_EQ(filters.property("oxKind").toString(), "FilterCombo");
}

}  // namespace
