// A menu whose items are laid out in columns of 26. QMenu cannot break a column at a chosen item,
// so menus that must (the frame's Window menu, the print layout's Insert Image) show their items
// through a widget of our own held in a QWidgetAction; the items stay QActions (their captions,
// Tags in data(), check marks), which is what the windows and tests use.
//
// The columns stay within the screen: a column also breaks where it would run off the bottom,
// long captions are shortened in the middle, and when the columns would run off the side the
// last place holds an item ("&More Windows...") that opens the list of every entry
// (SelectEntryDialog). The open menu answers its keys as any menu does: arrows, Enter, and each
// item's access key. Screen readers see the items as the menu's own through the accessible
// interfaces of column_menu_access.h. The items' widget and their captions' rules are
// column_menu_widget.h's.
//
// UI thread only.
#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <functional>

#include "platform/column_menu_access.h"
#include "platform/column_menu_widget.h"

class QAction;
class QWidgetAction;

namespace oxplatform {

// The last place of a menu whose columns would run off the side of the screen, and the list of
// every entry that it opens.
struct ColumnMenuMore {
    QString caption;  // with its access key: "&More Windows..."
    QString name;     // the item's object name: "MoreWindows"
    // The list's caption, also the name its rows go by ("Select Window"); its label is the same
    // with an access key.
    QString listTitle;
    // The list holds the items from this one on: the entries, not the commands before them.
    qsizetype firstListed = 0;
    // Gives the list the program's display style.
    std::function<void(QWidget*)> styleList;
};

class ColumnMenu : public QObject, public ColumnMenuColumns {
    Q_OBJECT
  public:
    // Takes over `menu`, which from now on shows `items` in its columns and nothing else.
    ColumnMenu(QMenu* menu, const QList<QAction*>& items, ColumnMenuMore more);

    QMenu* menu() const { return menu_; }
    // Every item in menu order, shown or not.
    const QList<QAction*>& items() const { return items_; }
    // The menu shows `items` from now on: at once when it is open (it never shows an item that
    // has gone), otherwise when it next opens.
    void setItems(const QList<QAction*>& items);
    // The widget that shows the items, laid out for the items as they are now.
    ColumnMenuWidget* widget() override;
    // The item that takes the last place when not every item fits.
    QAction* moreItem() const { return moreItem_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layOut();
    void listEveryEntry();

    QMenu* menu_;
    QList<QAction*> items_;
    ColumnMenuMore more_;
    QAction* moreItem_;
    QWidgetAction* holder_;
    ColumnMenuWidget* widget_;
    bool stale_ = false;
};

}  // namespace oxplatform
