// The frame's Window menu: three fixed items, then one entry per image window, numbered from 1
// and broken into columns where the item's index is a multiple of 26 (the first break falls on
// the 24th window entry). QMenu cannot break a column at a chosen item, so the menu shows its
// items through a widget of our own that lays them out in those columns; the items stay
// QActions (their captions, Tags in data(), check marks), which is what the frame and tests use.
//
// The columns stay within the screen: a column also breaks where it would run off the bottom,
// long captions are shortened in the middle, and when the columns would run off the side the
// last place holds "&More Windows..." instead, which lists every entry (SelectWindowDialog).
// The open menu answers its keys as any menu does: arrows, Enter, and each item's access key
// (the letter after "&" of a fixed item, the first digit of a window's number). Screen readers
// see the items as the menu's own through the accessible interfaces of window_menu_access.h.
//
// UI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidgetAction;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxapp {

class ColumnMenuWidget;

class WindowMenu : public QObject {
    Q_OBJECT
  public:
    // Takes over `menu`, whose actions so far are the fixed items. The list of every entry is
    // styled with `style`, which must outlive the menu.
    WindowMenu(QMenu* menu, const oxprefs::DisplayStyle& style);

    // All items in menu order, the fixed ones first.
    const QList<QAction*>& items() const { return items_; }
    // True for an item that starts a new column.
    static bool startsColumn(int index) { return index > 0 && index % 26 == 0; }
    // True for the entries of image windows, whose captions are plain text ("1 path") rather
    // than captions with an access key marked by "&".
    bool isEntry(const QAction* item) const;

    // Appends an entry "n path" with the Tag `tag`; answers it.
    QAction* append(const QString& path, int tag, bool checked);
    // Removes the entry of `tag` the way the frame numbers its windows: the last entry moves
    // into its place under its number. Answers the entry that now holds the moved window's
    // caption (nullptr when there was no entry with the Tag or it was the last one).
    QAction* remove(int tag);

    // The widget that shows the items, laid out for the items as they are now.
    ColumnMenuWidget* widget();

    // Called with the entry's Tag when an entry is chosen, from the menu or from the list of
    // every entry.
    std::function<void(int tag)> entryChosen;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    void itemsChanged();
    void moreWindows();

    QMenu* menu_;
    const oxprefs::DisplayStyle& style_;
    QWidgetAction* holder_ = nullptr;
    bool stale_ = false;
    QList<QAction*> items_;
    QAction* more_ = nullptr;
};

// Menu items laid out in columns, painted and driven like a menu's own items.
class ColumnMenuWidget : public QWidget {
    Q_OBJECT
  public:
    // `items` are laid out in order; when they do not all fit in `room` (the screen's
    // available size), `more` takes the last place shown.
    ColumnMenuWidget(const QList<QAction*>& items, QAction* more, const WindowMenu& owner,
                     QMenu* menu, QSize room);
    QSize sizeHint() const override;

    // The items shown, in order; the last is `more` when not every item fits.
    const QList<QAction*>& shown() const { return shown_; }
    QRect itemRect(int index) const;
    int itemAt(const QPoint& point) const;
    // The highlighted item, -1 for none.
    int current() const { return current_; }
    // The caption as painted: the item's own, or an entry's text with its number's first digit
    // as its access key.
    QString paintedCaption(int index) const;
    // The key that chooses the item in the open menu (0 for none).
    QChar accessKey(int index) const;
    // Runs the item as a click does: the menu closes, then the item's command runs.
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
    void layoutItems(const QList<QAction*>& items, QAction* more, QSize room);
    QSize itemSize(int index) const;
    void setCurrent(int index);
    void moveCurrent(int step);
    bool moveAcross(int direction);
    bool chooseByKey(QChar key);

    const WindowMenu& owner_;
    QPointer<QMenu> menu_;
    QList<QAction*> shown_;
    QList<QRect> rects_;
    QSize size_;
    int maxItemWidth_ = 0;
    int current_ = -1;
};

}  // namespace oxapp
