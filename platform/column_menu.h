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
// interfaces of column_menu_access.h.
//
// An item's caption says its access key in one of two ways: a command's caption marks it with
// "&" ("&Tile"); an entry with a plain caption (setPlainCaption: a window's "12 /path/a&b.tif")
// is shown as it is, and its access key is its first character, the first digit of its number.
//
// UI thread only.
#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QKeyEvent;
class QWidgetAction;

namespace oxplatform {

class ColumnMenuWidget;

// Marks `item` as an entry whose caption is plain text rather than a caption with "&".
void setPlainCaption(QAction* item);
bool hasPlainCaption(const QAction* item);
// A caption with "&" as it is read out: without the "&" that marks its access key.
QString withoutAccessMark(const QString& caption);
// The item's caption as it is read out and listed.
QString readableCaption(const QAction* item);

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

class ColumnMenu : public QObject {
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
    ColumnMenuWidget* widget();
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

// Menu items laid out in columns, painted and driven like a menu's own items.
class ColumnMenuWidget : public QWidget {
    Q_OBJECT
  public:
    // Shows its items inside `menu`.
    explicit ColumnMenuWidget(QMenu* menu);

    // True for the item that starts a new column: every 27th, so that a column holds 26.
    static bool startsColumn(int index) { return index > 0 && index % 26 == 0; }

    // Lays out `items` in order; when they do not all fit in `room` (the screen's available
    // size), `more` takes the last place shown.
    void layOut(const QList<QAction*>& items, QAction* more, QSize room);
    QSize sizeHint() const override;

    QMenu* menu() const { return menu_; }
    // Every item laid out, shown or not.
    const QList<QAction*>& items() const { return items_; }
    // The items shown, in order; the last is the "more" item when not every item fits.
    const QList<QAction*>& shown() const { return shown_; }
    QRect itemRect(int index) const;
    int itemAt(const QPoint& point) const;
    // The highlighted item, -1 for none.
    int current() const { return current_; }
    // The caption as painted: a command's own, or an entry's text with its first character as
    // its access key.
    QString paintedCaption(int index) const;
    // The key that chooses the item in the open menu (0 for none).
    QChar accessKey(int index) const;
    // Runs the item as a click does: the menu and the menus it hangs from close, then the item's
    // command runs.
    void choose(int index);
    // The open menu's keys; true when the key was the menu's.
    bool handleKey(QKeyEvent* event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    static QString paintedCaptionOf(const QAction* item);
    QSize itemSize(const QAction* item) const;
    void setCurrent(int index);
    void moveCurrent(int step);
    bool moveAcross(int direction);
    bool chooseByKey(QChar key);

    QPointer<QMenu> menu_;
    QList<QAction*> items_;
    QList<QAction*> shown_;
    QList<QRect> rects_;
    QSize size_;
    int maxItemWidth_ = 0;
    int current_ = -1;
};

}  // namespace oxplatform
