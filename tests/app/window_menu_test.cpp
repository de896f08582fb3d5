// The Window menu of the real frame as a screen reader and a keyboard user meet it: its items
// read through Qt's accessibility interface, its access keys in the open menu, and every entry
// reachable with three hundred windows.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include "frame_fixture.h"
#include "platform/column_menu.h"
#include "platform/select_entry_dialog.h"
#include "qstring_printer.h"
#include "viewer/info_form.h"

namespace {

using oxapp::WindowMenu;
using oxplatform::ColumnMenuWidget;
using oxtest::FrameTest;
using oxviewer::TImageView;

// Tests a window menu on two levels: most cases drive the one in the real frame, and the last
// builds its own menu with no frame around it. open() starts the frame if needed, queues numbered
// images and waits for them to settle, so it has to run before a test uses menu() or windows().
// Items are read through Qt's accessibility tree, while keys go to the frame to open the menu and
// then to the menu's own window. Three fixed items precede the window entries, so the entry for
// windows()[n] is child n + 3.
class WindowMenuTest : public FrameTest {
  protected:
    // Returns the names in the order they were queued, which the tests take as the order of
    // windows() and of the entry numbers: names[0] belongs to entry 1. The check is an EXPECT
    // because Google Test's ASSERT macros do not compile in a function that returns a value.
    QStringList open(int count) {
        if (!frame) start();
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString::fromStdString(image("w" + std::to_string(i) + ".bmp", 4, 3));
        queue(names);
        EXPECT_TRUE(settle());
        return names;
    }
    QMenu* menu() const { return frame->menu("Window"); }
    ColumnMenuWidget* columns() const { return frame->windowMenu()->widget(); }
    // Opens the menu from the menu bar with its access key, as the user does.
    void openFromMenuBar() {
        // Qt matches a menu bar's access keys for the active window, so the frame must be active
        // before Alt+W is sent.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame->windowHandle(), Qt::Key_W, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu()->isVisible(); }));
    }
    // A key pressed while the menu is open reaches it as the window system sends it.
    void press(Qt::Key key) { QTest::keyClick(menu()->windowHandle(), key); }
    // Native text is the form in which the items report their accelerators, so the expected string
    // is built the same way instead of being written out as "Alt+T".
    static QString accessKey(const QString& key) {
        return QKeySequence(QStringLiteral("Alt+") + key).toString(QKeySequence::NativeText);
    }
};

TEST_F(WindowMenuTest, AScreenReaderReadsEveryItemWithItsCaptionCheckMarkAndAccessKey) {
    const QStringList names = open(3);
    // Makes the second window current, so that exactly one entry, "2 ...", is expected to carry
    // the check mark.
    frame->MdiArea()->setActiveSubWindow(windows()[1]);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::PopupMenu);
    EXPECT_EQ(access->text(QAccessible::Name), "Window");
    // Three fixed items and three windows. The assertion also guards the table loop below, which
    // reads children 0 to 5.
    ASSERT_EQ(access->childCount(), 6);
    const struct {
        QString name;
        bool checkable;
        bool checked;
        QString key;
    } expected[] = {
        {"Tile", false, false, accessKey("T")},
        {"Cascade", false, false, accessKey("C")},
        {"Image Info Box", true, false, accessKey("I")},
        {"1 " + names[0], true, false, accessKey("1")},
        {"2 " + names[1], true, true, accessKey("2")},
        {"3 " + names[2], true, false, accessKey("3")},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        QAccessibleInterface* item = access->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), expected[i].name);
        EXPECT_EQ(item->text(QAccessible::Accelerator), expected[i].key);
        // The state flags are one-bit integer fields, so they are turned into bool to compare with
        // the table.
        EXPECT_EQ(bool(item->state().checkable), expected[i].checkable);
        EXPECT_EQ(bool(item->state().checked), expected[i].checked);
        EXPECT_EQ(item->parent(), access);
        // Checks that parent and index lead back to where child(i) came from, since a screen
        // reader walks the tree in both directions.
        EXPECT_EQ(access->indexOfChild(item), i);
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_EQ(item->actionInterface()->keyBindingsForAction(
                      QAccessibleActionInterface::pressAction()),
                  QStringList{expected[i].key});
    }
    // The tree holds together from the menu bar down.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(frame->menuBar());
    QAccessibleInterface* opener = nullptr;
    // Finds the menu bar item by its caption, so the test does not depend on how many menus stand
    // before it.
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->text(QAccessible::Name) == "Window") opener = bar->child(i);
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->child(0), access);
    EXPECT_EQ(access->parent(), opener);
    // Pressing an entry through the interface activates its window.
    access->child(5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Child 5 comes after the three fixed items, so it stands for window index 5 - 3 = 2.
    EXPECT_EQ(frame->CurrentWindow, windows()[2]);
}

TEST_F(WindowMenuTest, TheOpenMenuShowsWhereEachItemIsAndWhichIsHighlighted) {
    open(2);
    openFromMenuBar();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu());
    // Accessible rectangles are in screen coordinates, so the menu's own rectangle is mapped to
    // the screen before the two are compared.
    const QRect menuPlace(menu()->mapToGlobal(QPoint(0, 0)), menu()->size());
    for (int i = 0; i < access->childCount(); ++i) {
        SCOPED_TRACE(i);
        const QRect place = access->child(i)->rect();
        EXPECT_FALSE(place.isEmpty());
        EXPECT_TRUE(menuPlace.contains(place));
        EXPECT_FALSE(access->child(i)->state().invisible);
        // Hit testing must agree with the rectangles: the centre of each item's place leads back
        // to that same item.
        EXPECT_EQ(access->childAt(place.center().x(), place.center().y()), access->child(i));
    }
    press(Qt::Key_Down);
    // The menu opens with nothing highlighted: the first Down goes to child 0 and this one moves
    // on to child 1.
    press(Qt::Key_Down);
    EXPECT_TRUE(access->child(1)->state().focused);
    EXPECT_FALSE(access->child(0)->state().focused);
    EXPECT_EQ(access->focusChild(), access->child(1));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu()->isVisible(); }));
    EXPECT_TRUE(access->child(0)->state().invisible) << "a closed menu's items are out of sight";
}

TEST_F(WindowMenuTest, TheOpenMenuAnswersItsAccessKeys) {
    open(3);
    // Set by the actions' signals and read by the table's checks, both through references to these
    // locals.
    bool tiled = false, cascaded = false;
    QObject::connect(frame->item("Tile1"), &QAction::triggered, [&] { tiled = true; });
    QObject::connect(frame->item("Cascade1"), &QAction::triggered, [&] { cascaded = true; });
    // The order of the last two cases matters: "2" leaves the second window current, so "1" then
    // has to make a real change. With three windows each digit belongs to a single entry and acts
    // at once.
    const struct {
        const char* what;
        Qt::Key key;
        std::function<bool()> done;
    } cases[] = {
        {"T tiles", Qt::Key_T, [&] { return tiled; }},
        {"C cascades", Qt::Key_C, [&] { return cascaded; }},
        {"I opens the info box", Qt::Key_I, [&] { return frame->InfoBox != nullptr; }},
        {"2 activates the second window", Qt::Key_2,
         [&] { return frame->CurrentWindow == windows()[1]; }},
        {"1 activates the first window", Qt::Key_1,
         [&] { return frame->CurrentWindow == windows()[0]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFromMenuBar();
        press(c.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu()->isVisible(); })) << "the menu closes";
        EXPECT_TRUE(c.done());
    }
    // Arrows and Enter: the first item is Tile.
    tiled = false;
    // The T case has already set the flag, which is why it was cleared first; otherwise this step
    // would pass without Enter doing anything.
    openFromMenuBar();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_TRUE(tiled);
}

TEST_F(WindowMenuTest, ADigitSharedByManyEntriesTakesTheHighlightInTurn) {
    // Twelve windows give several numbers that begin with 1, among them 1, 10 and 11, so the key
    // cannot pick one entry by itself.
    open(12);
    openFromMenuBar();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu());
    // Takes the entry's number, the text before the first space: "10 " and a path gives "10". With
    // no highlighted item it gives an empty string, which fails the comparison without
    // dereferencing null.
    auto highlighted = [&] {
        QAccessibleInterface* item = access->focusChild();
        return item ? item->text(QAccessible::Name).section(' ', 0, 0) : QString();
    };
    press(Qt::Key_1);
    EXPECT_EQ(highlighted(), "1");
    press(Qt::Key_1);
    EXPECT_EQ(highlighted(), "10");
    press(Qt::Key_1);
    EXPECT_EQ(highlighted(), "11");
    // Repeated digits only move the highlight; Enter activates. Entry 11 is highlighted here, so
    // the window at index 10 becomes current.
    press(Qt::Key_Return);
    EXPECT_EQ(frame->CurrentWindow, windows()[10]);
}

// With far more entries than the screen holds, the last place is "More Windows...", which
// lists every window and activates the one chosen there. How the columns keep to the screen is
// the column menu's own (tests/platform/column_menu_test.cpp).
TEST(WindowMenuColumnsTest, WithThreeHundredWindowsEveryEntryStaysReachable) {
    QWidget owner;
    QMenu menu("&Window", &owner);
    for (const char* caption : {"&Tile", "&Cascade", "&Image Info Box"}) menu.addAction(caption);
    const oxprefs::DisplayStyle style = oxprefs::CreateDisplayStyle();
    WindowMenu windowMenu(&menu, style);
    const QString folder = "/home/someone/pictures/a folder with a long name/and another one";
    // Tags run from 1001 to 1300, so a tag cannot be mistaken for an entry number or a row. Entry
    // 200 is marked as the current one.
    for (int i = 1; i <= 300; ++i)
        windowMenu.append(folder + "/picture number " + QString::number(i) + ".bmp", 1000 + i,
                          i == 200);
    int chosen = 0;
    windowMenu.entryChosen = [&](int tag) { chosen = tag; };

    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QList<QAction*>& shown = windowMenu.widget()->shown();
    // 3 fixed items and 300 entries make 303, so a smaller count shows that some entries were left
    // out of the menu.
    ASSERT_LT(shown.size(), 303);
    EXPECT_EQ(shown.last()->text(), "&More Windows...");

    // "More Windows..." lists all three hundred; the last one can be chosen there.
    QStringList listed;
    // The hook has to be in place before the M key is pressed, because that key brings up the
    // dialog. It plays the user: it reads the rows, picks one and clicks OK.
    oxplatform::setModalHook([&](QDialog* shownDialog) {
        auto* dialog = static_cast<oxplatform::SelectEntryDialog*>(shownDialog);
        EXPECT_EQ(dialog->windowTitle(), "Select Window");
        for (int i = 0; i < dialog->EntryList->count(); ++i)
            listed << dialog->EntryList->item(i)->text();
        // Rows count from 0, so entry 200 is row 199.
        EXPECT_EQ(dialog->EntryList->currentRow(), 199) << "the current window comes first";
        // A screen reader finds the list by its label and reads its rows.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->EntryList);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), "Select Window");
        EXPECT_EQ(list->childCount(), 300);
        // Row 299 is entry 300, appended with tag 1300, the value expected in chosen below.
        dialog->EntryList->setCurrentRow(299);
        dialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    QTest::keyClick(menu.windowHandle(), Qt::Key_M);
    // The hook holds references to this test's locals, so it is removed before they go out of
    // scope.
    oxplatform::setModalHook(nullptr);
    ASSERT_EQ(listed.size(), 300);
    EXPECT_EQ(listed.last(), "300 " + folder + "/picture number 300.bmp");
    EXPECT_EQ(chosen, 1300);
    EXPECT_FALSE(menu.isVisible());
}

}  // namespace
