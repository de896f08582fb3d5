// The column menu on its own: its columns laid out for screens of several sizes, the open
// menu's keys and mouse in a submenu that hangs from another menu, what a screen reader reads,
// and the list of every entry that its last place opens.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/column_menu.h"
#include "platform/message_seam.h"
#include "platform/select_entry_dialog.h"

namespace {

using oxplatform::ColumnMenu;
using oxplatform::ColumnMenuWidget;

// What the menu's own frame takes of the screen around the columns, as the widget reckons it.
constexpr int kMenuFrame = 16;

// Makes one action per caption, in order. The actions belong to `owner`, so they last until it is
// destroyed and nobody deletes them one by one. `plain` marks the caption as literal text, in
// which a "&" names no access key; the entries are made this way and the commands are not.
QList<QAction*> actions(QObject* owner, const QStringList& captions, bool plain) {
    QList<QAction*> out;
    for (const QString& caption : captions) {
        auto* a = new QAction(caption, owner);
        if (plain) oxplatform::setPlainCaption(a);
        out.append(a);
    }
    return out;
}

// Puts the number in front and fills it into the "%1" of `text` as well, so numbered(30, "item
// %1") runs from "1 item 1" to "30 item 30". The leading digit is what the key tests press.
QStringList numbered(int count, const QString& text) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << QString::number(i) + " " + text.arg(i);
    return out;
}

// Whatever the screen, the columns hold together: the items shown are the first ones in order
// (then the "more" item when not all are), each below the one before or at the top of the next
// column, no column holds more than 26 and every 27th item heads a column.
void expectColumnsHoldTogether(const ColumnMenuWidget& columns, const QList<QAction*>& items,
                               const QAction* more) {
    const QList<QAction*>& shown = columns.shown();
    // The size alone does not settle it: of five items, the first four and the "more" item also
    // make five places, so the "more" item must be absent too.
    const bool all = shown.size() == items.size() && !shown.contains(more);
    if (!all) {
        // A failed ASSERT returns from this helper only and the calling test goes on. Here it
        // keeps last() from being called on an empty list.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), more);
    }
    // When not all items are shown, the last place belongs to the "more" item and has no
    // counterpart in `items`, so it is left out of the comparison.
    const qsizetype firstShown = all ? shown.size() : shown.size() - 1;
    for (qsizetype i = 0; i < firstShown; ++i) EXPECT_EQ(shown[i], items[i]) << "item " << i;
    int inColumn = 1;
    for (int i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect before = columns.itemRect(i - 1), here = columns.itemRect(i);
        // QRect::bottom() is top + height - 1, so the next item begins at bottom() + 1 with
        // neither gap nor overlap.
        const bool below = here.left() == before.left() && here.top() == before.bottom() + 1;
        const bool headsColumn = here.top() == 0 && here.left() > before.left();
        // Exactly one of the two must hold. An item with a gap above it or one placed elsewhere
        // gives false for both and fails here.
        EXPECT_TRUE(below != headsColumn);
        // This break goes by index and not by height. With room for ten items to a column, index
        // 26 must still head one, however few the column before it holds.
        if (ColumnMenuWidget::startsColumn(i)) EXPECT_TRUE(headsColumn);
        inColumn = headsColumn ? 1 : inColumn + 1;
        EXPECT_LE(inColumn, 26);
        EXPECT_TRUE(columns.rect().contains(here));
    }
}

TEST(ColumnMenuLayoutTest, TheColumnsBreakEvery26AndWhereTheScreenEnds) {
    QMenu menu;
    QObject owner;
    QAction more("&More Windows...");
    ColumnMenuWidget columns(&menu);
    // One item, and one with no caption, measure an item's height and what it takes beside
    // its caption.
    columns.layOut(actions(&owner, {QString()}, false), &more, QSize(2000, 2000));
    // The second case builds its screen height from this number, so the test does not depend on
    // the font or the style in use.
    const int itemHeight = columns.itemRect(0).height();
    const int bareWidth = columns.itemRect(0).width();
    // With a height of zero the room for ten items would have no meaning, so the test ends here.
    ASSERT_GT(itemHeight, 0);

    // The 200 letters make the caption far wider than a third of any screen in the table, so it
    // has to be cut. numbered() fills in the "%1".
    const QString longName = "/home/someone/pictures/" + QString(200, u'x') + "/%1.bmp";
    const struct {
        const char* what;
        QStringList captions;
        // The whole screen, the menu's frame included: a height of kMenuFrame + 10 * itemHeight
        // leaves room for exactly ten items.
        QSize room;
        bool allShown;
        int firstColumn;  // items in the first column
        // False for the screen 40 wide, where the single place offered is itself wider than the
        // room and the size checks below would fail.
        bool fits;        // the columns stay within the room
    } cases[] = {
        {"thirty items on a large screen: 26 to a column", numbered(30, "item %1"),
         QSize(1600, 1200), true, 26, true},
        {"a screen too low for 26: the column breaks at its bottom", numbered(30, "item %1"),
         QSize(1600, kMenuFrame + 10 * itemHeight), true, 10, true},
        {"captions wider than a third of the screen are cut to that", numbered(5, longName),
         QSize(900, 900), true, 5, true},
        {"more than the screen holds: the first items, then the list in the last place",
         numbered(300, longName), QSize(800, 600), false, 26, true},
        {"a screen narrower than any item: only the list is offered", numbered(5, "item %1"),
         QSize(40, 600), false, 1, false},
        {"no items", {}, QSize(800, 600), true, 0, true},
    };
    // One widget is laid out again for each case, so a layout must fully replace the one before.
    // The actions of earlier cases live on in `owner` until the test ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QAction*> items = actions(&owner, c.captions, true);
        columns.layOut(items, &more, c.room);
        EXPECT_EQ(columns.items(), items);
        // In the narrow case one place is shown for five items, and in the crowded one far fewer
        // than 300, so the sizes differ wherever `allShown` is false.
        EXPECT_EQ(columns.shown().size() == items.size(), c.allShown);
        expectColumnsHoldTogether(columns, items, &more);
        int firstColumn = 0;
        // Counts the items at the left edge. The size check ends the loop when there are no items
        // or when all of them stand in one column, as with the five long names.
        while (firstColumn < columns.shown().size() && columns.itemRect(firstColumn).left() == 0)
            ++firstColumn;
        EXPECT_EQ(firstColumn, c.firstColumn);
        if (c.fits) {
            EXPECT_LE(columns.width(), c.room.width() - kMenuFrame);
            EXPECT_LE(columns.height(), c.room.height() - kMenuFrame);
            // The limit of a third of the screen applies to the caption. What an item takes beside
            // its caption comes on top, which is why `bareWidth` was measured first.
            for (int i = 0; i < columns.shown().size(); ++i)
                EXPECT_LE(columns.itemRect(i).width(), bareWidth + c.room.width() / 3) << i;
        }
        if (c.allShown) EXPECT_EQ(columns.sizeHint(), columns.size());
    }
}

// A submenu of column items hanging from a menu, as Insert Image hangs from File.
class ColumnSubmenuTest : public ::testing::Test {
  protected:
    // Builds 32 items: the commands at indexes 0 and 1, then entries 1 to 30 at indexes 2 to 31,
    // so entry n stands at index n + 1. Columns of 26 put indexes 0 to 25 in the first and 26 to
    // 31 in the second. The index numbers in the tests below depend on this.
    void SetUp() override {
        sub = top.addMenu("&Insert Image");
        top.addAction("&Remove Image");
        items = actions(&owner, {"&Tile", "Ca&scade"}, false) +
                actions(&owner, numbered(30, "/pictures/a&b %1.tif"), true);
        for (QAction* item : items) {
            item->setCheckable(true);
            // Records which action ran and in what order, so a test can tell the right item from a
            // wrong one or from a second run.
            QObject::connect(item, &QAction::triggered, [this, item] { ran.append(item); });
        }
        // The screen reader test expects index 1 disabled and index 4, which is entry 3, checked.
        // The key test sets the state of index 1 itself where it matters.
        items[1]->setEnabled(false);
        items[4]->setChecked(true);
        // The 2 equals the number of commands that stand before the entries; the fixture with
        // three commands further down passes 3. The empty last value means that no styling
        // function is given.
        columnMenu = new ColumnMenu(sub, items, {"&More...", "More", "Select", 2, {}});
    }
    ColumnMenuWidget* columns() { return columnMenu->widget(); }
    // Opens the submenu from the menu it hangs from with its access key, as the user does.
    void openSubmenu() {
        // popup() returns at once, where exec() would wait for the menu to close and the test
        // could send no keys.
        top.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        QTest::keyClick(top.windowHandle(), Qt::Key_I);
        // A submenu may open a little after the key, so the test waits for it; a key pressed too
        // early would go to a menu that is not there yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    }
    void press(Qt::Key key) { QTest::keyClick(sub->windowHandle(), key); }
    // Puts the fixture back between cases. `ran` must be emptied, since each case compares the
    // whole list with the single item it expects.
    void closeAll() {
        sub->hide();
        top.hide();
        ran.clear();
    }

    // Members are destroyed in reverse order, so `owner`, declared first, goes last and its
    // actions outlive the menu that shows them.
    QObject owner;
    QMenu top{"&File"};
    QMenu* sub = nullptr;
    QList<QAction*> items;
    ColumnMenu* columnMenu = nullptr;
    QList<QAction*> ran;
};

TEST_F(ColumnSubmenuTest, TheOpenSubmenuAnswersItsKeysAndTheMouse) {
    using Keys = QList<Qt::Key>;
    // The cases run in order on one menu and what they change stays changed: after the second case
    // item 1 remains disabled for the rest. A case that relies on its state should set it in
    // `first`.
    const struct {
        const char* what;
        // Runs once the submenu is open and before any key is sent; it may be empty.
        std::function<void()> first;
        // Twelve presses of 1 pass through entry 1 and entries 10 to 19, eleven stops, and the
        // twelfth is back on entry 1 at index 2. Three Downs reach index 2 as well, so the
        // disabled item at index 1 takes the highlight in passing. From there Right lands on 28,
        // which is 26 + 2, the same row of the second column.
        Keys keys;
        int runs;  // the item that runs, -1 for none
        // Whether the submenu is still open afterwards. It can be closed although nothing ran, as
        // after Left in the first column.
        bool open;
    } cases[] = {
        {"a command's key is the letter after its \"&\"",
         [&] { items[1]->setEnabled(true); },
         {Qt::Key_S},
         1,
         false},
        {"a disabled command does not run",
         [&] { items[1]->setEnabled(false); },
         {Qt::Key_S},
         -1,
         true},
        {"a \"&\" in an entry's plain caption marks no key", {}, {Qt::Key_B}, -1, true},
        // "1" and "10" to "19": eleven entries share the digit.
        {"a digit shared by entries takes the highlight in turn, round again to the first",
         {},
         Keys(12, Qt::Key_1) << Qt::Key_Return,
         2,
         false},
        {"Down moves on, Space runs",
         {},
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space},
         2,
         false},
        {"Up from no highlight goes to the last item", {}, {Qt::Key_Up, Qt::Key_Return}, 31, false},
        {"End and Home", {}, {Qt::Key_End, Qt::Key_Home, Qt::Key_Return}, 0, false},
        {"Right goes to the item beside in the next column",
         {},
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return},
         28,
         false},
        {"Left goes back",
         {},
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return},
         2,
         false},
        {"Left in the first column closes the submenu only",
         {},
         {Qt::Key_Down, Qt::Key_Left},
         -1,
         false},
        {"a click runs the item under the mouse",
         [&] {
             // The move comes first so that the highlight can be checked apart from the click: the
             // item under the mouse becomes the current one before any button is pressed.
             QTest::mouseMove(columns(), columns()->itemRect(5).center());
             EXPECT_EQ(columns()->current(), 5);
             QTest::mouseClick(columns(), Qt::LeftButton, {}, columns()->itemRect(5).center());
         },
         {},
         5,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openSubmenu();
        // Calling an empty std::function throws, and several cases leave it empty.
        if (c.first) c.first();
        for (Qt::Key key : c.keys) press(key);
        if (c.runs >= 0)
            EXPECT_EQ(ran, QList<QAction*>{items[c.runs]});
        else
            EXPECT_TRUE(ran.isEmpty());
        // Waits for the state instead of reading it once, because a menu may close only after
        // further events have been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible() == c.open; }));
        // Holds for Left too: it closes the submenu, runs nothing and must leave the menu above it
        // open.
        EXPECT_EQ(top.isVisible(), c.runs < 0) << "a command that runs closes every menu";
        closeAll();
    }
}

// The submenu is never opened here, so its items must be readable while it is closed. The test
// goes through the items, then up to the menu's opener, then to the columns widget, and last swaps
// the items under the same interface.
TEST_F(ColumnSubmenuTest, AScreenReaderReadsTheSubmenusItemsWhereverItLooks) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(sub);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::PopupMenu);
    EXPECT_EQ(access->text(QAccessible::Name), "Insert Image");
    // The two commands and the thirty entries; they all fit in this menu, so no "more" item is
    // counted.
    ASSERT_EQ(access->childCount(), 32);
    // Builds the expected text through QKeySequence, because the native spelling of a shortcut
    // differs between platforms and languages.
    const auto alt = [](const char* key) {
        return QKeySequence(QStringLiteral("Alt+") + key).toString(QKeySequence::NativeText);
    };
    // In a command the "&" is dropped from the name and gives the key, so "Ca&scade" reads
    // "Cascade" with S. In an entry the "&" stays in the name and the key is the first digit, so
    // entries 3 and 30 both answer to 3.
    const struct {
        int index;
        QString name;
        QString key;
        bool disabled, checked;
    } expected[] = {
        {0, "Tile", alt("T"), false, false},
        {1, "Cascade", alt("S"), true, false},
        {4, "3 /pictures/a&b 3.tif", alt("3"), false, true},
        {31, "30 /pictures/a&b 30.tif", alt("3"), false, false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        QAccessibleInterface* item = access->child(e.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), e.name);
        EXPECT_EQ(item->text(QAccessible::Accelerator), e.key);
        // The state's flags are one-bit integer fields; the cast lets them compare and print as
        // bool.
        EXPECT_EQ(bool(item->state().disabled), e.disabled);
        EXPECT_EQ(bool(item->state().checked), e.checked);
        // Parent and index must lead back to where the item was found, since a screen reader walks
        // the tree in both directions.
        EXPECT_EQ(item->parent(), access);
        EXPECT_EQ(access->indexOfChild(item), e.index);
    }
    // The tree holds together from the menu it hangs from down.
    QAccessibleInterface* opener = access->parent();
    // The parent is the item in the menu above, not that menu itself, and the submenu is its first
    // child.
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->text(QAccessible::Name), "Insert Image");
    EXPECT_EQ(opener->child(0), access);
    // The columns widget reads as the same menu with the same items.
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(columns());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->role(), QAccessible::PopupMenu);
    ASSERT_EQ(widget->childCount(), 32);
    // Compares the pointers: both ways into the menu must hand out the same interface object, not
    // two that merely read alike.
    EXPECT_EQ(widget->child(31), access->child(31));
    // Items that come afterwards are read at once, and pressing one runs it; a disabled one
    // does not run.
    columnMenu->setItems(items.mid(0, 3));
    ASSERT_EQ(access->childCount(), 3);
    // The disabled item is pressed first, while `ran` is still empty, so a wrong run shows by
    // itself. Index 2 is entry 1, the last of the three items kept.
    access->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(ran.isEmpty());
    access->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ran, QList<QAction*>{items[2]});
}

// A menu with more entries than the screen holds: the last place opens the list of them all.
class ColumnMenuListTest : public ::testing::Test {
  protected:
    // Three commands and 300 entries make 303 items. Entry n stands at index n + 2 here and at row
    // n - 1 of the list, and carries the tag 1000 + n: entry 11 is index 13, row 10 and tag 1011.
    void SetUp() override {
        for (const char* caption : {"&Tile", "&Cascade", "&Image Info Box"})
            items.append(menu.addAction(caption));
        for (int i = 1; i <= 300; ++i) {
            auto* entry = new QAction(QString::number(i) + " " + folder + "/picture number " +
                                          QString::number(i) + ".bmp",
                                      &menu);
            oxplatform::setPlainCaption(entry);
            entry->setCheckable(true);
            // Checks one entry, number 200, which the list should then open on at row 199.
            entry->setChecked(i == 200);
            entry->setData(1000 + i);
            // The tag is read when the action runs, not when it is connected, so an entry given
            // another tag later would report the new one.
            QObject::connect(entry, &QAction::triggered,
                             [this, entry] { ran.push_back(entry->data().toInt()); });
            items.append(entry);
        }
        columnMenu = new ColumnMenu(&menu, items,
                                    {"&More Windows...", "MoreWindows", "Select Window", 3,
                                     [this](QWidget* list) { styled.append(list); }});
    }
    // The hook refers to local variables of the test that set it, so it must not stay installed
    // after that test.
    void TearDown() override { oxplatform::setModalHook(nullptr); }
    void openMenu() {
        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }

    const QString folder = "/home/someone/pictures/a folder with a long name/and another one";
    // Must be declared before `menu`, its child. The menu is then destroyed first and leaves its
    // parent; the other way round the parent would try to delete a member that was never allocated
    // with new.
    QWidget owner;
    QMenu menu{"&Window", &owner};
    QList<QAction*> items;
    ColumnMenu* columnMenu = nullptr;
    // The widgets handed to the styling function. Only their number is used, since a list may be
    // gone once its dialog has closed.
    QList<QWidget*> styled;
    // Qt 6.4 compares two empty lists through memcmp with a null pointer, which the sanitizers
    // stop at; the Tags that ran are kept in a vector.
    std::vector<int> ran;
};

TEST_F(ColumnMenuListTest, TheColumnsStayOnTheScreenAndTheLastPlaceLeadsToTheRest) {
    openMenu();
    const QRect screen = menu.screen()->availableGeometry();
    EXPECT_LE(menu.width(), screen.width());
    EXPECT_LE(menu.height(), screen.height());
    ColumnMenuWidget* columns = columnMenu->widget();
    const QList<QAction*>& shown = columns->shown();
    // More than 30 places make sure that index 26 exists for the column check below, and fewer
    // than 303 that some items really were left out.
    ASSERT_GT(shown.size(), 30);
    ASSERT_LT(shown.size(), 303);
    EXPECT_EQ(shown.last(), columnMenu->moreItem());
    EXPECT_EQ(shown.last()->objectName(), "MoreWindows");
    expectColumnsHoldTogether(*columns, items, columnMenu->moreItem());
    // The 24th entry still starts a column.
    EXPECT_EQ(columns->itemRect(26).top(), 0);
    // Three commands and 23 entries fill indexes 0 to 25, so the 24th entry is index 26 and must
    // stand in a column further right.
    EXPECT_GT(columns->itemRect(26).left(), columns->itemRect(25).left());
    // A screen reader reads the last place as the menu's last item.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&menu);
    // The reader counts the places shown, not the 303 items, and the "more" item is one of them.
    ASSERT_EQ(access->childCount(), shown.size());
    EXPECT_EQ(access->child(access->childCount() - 1)->text(QAccessible::Name), "More Windows...");
}

TEST_F(ColumnMenuListTest, TheListHoldsEveryEntryAndRunsTheOneChosen) {
    // The order matters: the third case leaves entry 11 with a changed tag, and the last deletes
    // entry 300, after which the menu holds 299 entries and the check for 300 rows could not pass
    // again.
    const struct {
        const char* what;
        std::function<void(oxplatform::SelectEntryDialog*)> answer;
        std::vector<int> runs;
    } cases[] = {
        {"OK on a row runs its entry",
         [](oxplatform::SelectEntryDialog* dialog) {
             // Row 299 is entry 300, hence tag 1300. Running a checkable action also checks it, so
             // from the next case on entries 200 and 300 are both checked and the list must still
             // open on the first of them.
             dialog->EntryList->setCurrentRow(299);
             dialog->Buttons->button(QDialogButtonBox::Ok)->click();
         },
         {1300}},
        {"Cancel runs nothing",
         [](oxplatform::SelectEntryDialog* dialog) {
             dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
         },
         {}},
        {"an entry that stands for another since the list opened does not run",
         [&](oxplatform::SelectEntryDialog* dialog) {
             // Row 10 is entry 11, listed under tag 1011. Its action now carries 1300, so the row
             // chosen and the action no longer mean the same thing.
             items[3 + 10]->setData(1300);
             dialog->EntryList->setCurrentRow(10);
             dialog->Buttons->button(QDialogButtonBox::Ok)->click();
         },
         {}},
        {"an entry that has gone since the list opened does not run",
         [&](oxplatform::SelectEntryDialog* dialog) {
             columnMenu->setItems(items.mid(0, items.size() - 1));
             // The action is deleted only after the menu has been given the shorter list, and
             // takeLast() removes it from `items` too, so neither list keeps a pointer to it.
             delete items.takeLast();
             dialog->EntryList->setCurrentRow(299);
             dialog->Buttons->button(QDialogButtonBox::Ok)->click();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        styled.clear();
        QStringList listed;
        // These start with values that no list can give, so a dialog that never opened fails the
        // checks below instead of passing by chance.
        int current = -1;
        QAccessible::Role listRole = QAccessible::NoRole;
        QString listName;
        int listRows = -1;
        // Stands in for the user: it notes what the dialog shows and then answers it. Everything
        // noted is copied into locals, because the dialog is not there to ask afterwards.
        oxplatform::setModalHook([&](QDialog* shownDialog) {
            auto* dialog = qobject_cast<oxplatform::SelectEntryDialog*>(shownDialog);
            if (!dialog) {
                ADD_FAILURE() << "another dialog";
                // The unexpected dialog is closed as well as reported, so the test does not stay
                // in it waiting for an answer.
                shownDialog->reject();
                return;
            }
            EXPECT_EQ(dialog->windowTitle(), "Select Window");
            for (int i = 0; i < dialog->EntryList->count(); ++i)
                listed << dialog->EntryList->item(i)->text();
            // Must be read before the answer, which may select another row.
            current = dialog->EntryList->currentRow();
            if (QAccessibleInterface* list =
                    QAccessible::queryAccessibleInterface(dialog->EntryList)) {
                listRole = list->role();
                listName = list->text(QAccessible::Name);
                listRows = list->childCount();
            }
            c.answer(dialog);
        });
        openMenu();
        // M is the access key of "&More Windows...", and no command or entry shares it. The checks
        // follow without a wait, so the dialog has to be opened and answered before this call
        // returns.
        QTest::keyClick(menu.windowHandle(), Qt::Key_M);
        EXPECT_FALSE(menu.isVisible());
        ASSERT_EQ(listed.size(), 300) << "the entries, not the commands before them";
        EXPECT_EQ(listed.first(), "1 " + folder + "/picture number 1.bmp");
        EXPECT_EQ(current, 199) << "the checked entry comes first";
        // A screen reader finds the list by its name and reads its rows.
        EXPECT_EQ(listRole, QAccessible::List);
        EXPECT_EQ(listName, "Select Window");
        EXPECT_EQ(listRows, 300);
        EXPECT_EQ(styled.size(), 1) << "the list takes the program's display style";
        EXPECT_EQ(ran, c.runs);
    }
}

}  // namespace
